# The icon extractor over whole files in memory. Its seeds come from the test writers:
#   make_extract_seeds fuzz/corpus/extract
icon_add_fuzzer(extract_fuzz extract_fuzz.cpp extract icon_extract)

find_package(PNG REQUIRED)
add_executable(make_extract_seeds make_extract_seeds.cpp)
target_link_libraries(make_extract_seeds PRIVATE icon_extract PNG::PNG icon_warnings)
