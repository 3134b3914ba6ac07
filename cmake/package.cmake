# The Debian package (cpack, see the README): the program, the command line and their files
# under /usr, Depends from the libraries the binaries link (dpkg-shlibdeps) and Qt's display
# plugins, which are loaded only at run time.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE RENAME copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian keeps changelogs compressed, as gzip -9n makes them (no name, no time: the same bytes each build).
set(changelog_gz ${PROJECT_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/package
                   COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/package/changelog > ${changelog_gz}
                   DEPENDS ${PROJECT_SOURCE_DIR}/package/changelog VERBATIM)
add_custom_target(icon_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME icotarvix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The ICOTarvix developers <maintainers@users.noreply.c-seed-ef0bc878.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "icon utility: takes icons out of programs, converts icons and bitmaps")
# The summary above is the first line; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A small icon utility with a Simplified-Chinese user interface. It pulls the
icons out of Windows programs, libraries and icon files, shows them one at a
time and saves the one shown as an .ico file; it converts batches of .ico
files into 32 x 32 pictures and batches of .bmp pictures into icons.

The command line icotarvix-cli does the same without windows, and a
thumbnailer shows the icons of programs and icon files in file managers.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.example.com)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-zenhei, qt6-translations-l10n")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
include(CPack)
