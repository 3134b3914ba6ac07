# Files that name the installed programs by their absolute paths (the desktop entry, the
# thumbnailer entry), made when they are installed: `cmake --install --prefix` and CPack choose
# the prefix only then. In TEMPLATE, @ICON_BINDIR@ is the installed bin folder.
#
# icon_install_with_prefix(TEMPLATE DESTINATION COMPONENT [UNDER_USR_ONLY REASON])
# UNDER_USR_ONLY: installed only where the prefix lies under /usr; elsewhere REASON is printed.
function(icon_install_with_prefix template destination component)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "UNDER_USR_ONLY" "")
  get_filename_component(name ${template} NAME)
  string(REGEX REPLACE "\\.in$" "" name "${name}")
  set(work ${CMAKE_CURRENT_BINARY_DIR}/installed)
  set(code "
    set(ICON_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    set(install_it TRUE)
    if(NOT \"${arg_UNDER_USR_ONLY}\" STREQUAL \"\" AND NOT CMAKE_INSTALL_PREFIX MATCHES \"^/usr(/|$)\")
      set(install_it FALSE)
      message(STATUS \"Not installing ${name}: ${arg_UNDER_USR_ONLY}\")
    endif()
    if(install_it)
      # One folder for each destination, so that installs running side by side do not meet.
      string(MD5 where \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
      configure_file(\"${template}\" \"${work}/\${where}/${name}\" @ONLY)
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\" TYPE FILE
           FILES \"${work}/\${where}/${name}\")
    endif()
  ")
  install(CODE "${code}" COMPONENT ${component})
endfunction()
