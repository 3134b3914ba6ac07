icon_add_fuzzer(bmp_fuzz bmp_fuzz.cpp bmp icon_imaging)
