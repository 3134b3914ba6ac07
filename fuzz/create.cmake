icon_add_fuzzer(create_fuzz create_fuzz.cpp create icon_imaging icon_extract)
