# The thumbnail path over whole files in memory; its seeds are the extractor's (fuzz/corpus/thumbnail
# holds copies of them, so that each corpus grows on its own).
icon_add_fuzzer(thumbnail_fuzz thumbnail_fuzz.cpp thumbnail icon_imaging icon_extract)
