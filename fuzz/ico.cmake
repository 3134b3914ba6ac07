icon_add_fuzzer(ico_fuzz ico_fuzz.cpp ico icon_imaging)
