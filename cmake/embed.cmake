# icon_embed_files(TARGET FILES file...): a static library that holds the bytes of each file,
# found at run time by file name through resources::Find (resources/embedded.h).
set(ICON_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_files.cmake)

function(icon_embed_files target)
  cmake_parse_arguments(arg "" "" "FILES" ${ARGN})
  set(inputs)
  foreach(file IN LISTS arg_FILES)
    get_filename_component(absolute ${file} ABSOLUTE)
    list(APPEND inputs ${absolute})
  endforeach()
  # A list cannot pass through the command line whole; "|" never occurs in our file names.
  string(REPLACE ";" "|" joined "${inputs}")
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_data.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DINPUTS=${joined} -P ${ICON_EMBED_SCRIPT}
    DEPENDS ${inputs} ${ICON_EMBED_SCRIPT}
    COMMENT "Embedding ${target}"
    VERBATIM)
  add_library(${target} STATIC ${output})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE icon_warnings)
endfunction()
