# icon_install_manual_page(PAGE COMPONENT): a manual page installed as man finds it in packages,
# compressed with gzip -9n (no name, no time: the same bytes each build).
include(GNUInstallDirs)

function(icon_install_manual_page page component)
  get_filename_component(name ${page} NAME)
  get_filename_component(section_suffix ${page} LAST_EXT)
  string(SUBSTRING "${section_suffix}" 1 -1 section)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${compressed} COMMAND gzip -9n -c ${page} > ${compressed} DEPENDS ${page} VERBATIM)
  add_custom_target(manual_${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()
