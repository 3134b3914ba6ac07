# Tests of the Qt layers: real widgets on Qt's offscreen platform with scripted services, and one
# end-to-end run of the program under Xvfb. None is labelled pure: the sanitizer build has no Qt.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

# icon_add_qt_suite(folder main libraries...): test_<last part of folder> from tests/<folder>/*.cpp
# and `main`.
function(icon_add_qt_suite folder main)
  get_filename_component(layer ${folder} NAME)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  add_executable(test_${layer} ${sources} ${main})
  target_include_directories(test_${layer} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_${layer} PRIVATE ${ARGN} Qt6::Test GTest::gtest icon_warnings)
  target_compile_definitions(test_${layer} PRIVATE ICON_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(test_${layer} DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS qt ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

set(qt_main ${CMAKE_CURRENT_SOURCE_DIR}/qt_support/qt_main.cpp)
icon_add_qt_suite(desktop/ui ${qt_main} icon_ui_scripted)
# The file dialogs at scale 2 on the offscreen platform's small screen (400 x 400 then).
add_test(NAME FileDialogsOnASmallScreen COMMAND test_ui --gtest_filter=QtFileDialogTest.DialogsFitTheScreen)
set_tests_properties(FileDialogsOnASmallScreen PROPERTIES LABELS qt
                     ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2")
icon_add_qt_suite(desktop/widgets ${qt_main} icon_widgets)
# The program is added after the tests (top-level CMakeLists.txt), so its folder is asked for.
if(EXISTS ${PROJECT_SOURCE_DIR}/app/CMakeLists.txt)
  # PNG: the extractor's test writers make the page's sample files.
  icon_add_qt_suite(app ${CMAKE_CURRENT_SOURCE_DIR}/qt_support/app_main.cpp icon_app icon_ui_scripted PNG::PNG)
  # The command line is compared with the pages, file for file.
  target_compile_definitions(test_app PRIVATE ICON_CLI_BINARY="$<TARGET_FILE:icotarvix-cli>")
  add_dependencies(test_app icotarvix-cli)

  # The built program on a virtual display: its window, and a screenshot to look at.
  add_test(NAME MainWindowOnXvfb
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/main_window.sh $<TARGET_FILE:icotarvix>
                   ${CMAKE_BINARY_DIR}/screenshots)
  set_tests_properties(MainWindowOnXvfb PROPERTIES LABELS "qt;e2e" SKIP_RETURN_CODE 77 TIMEOUT 120)

  # The program on a desktop: a window manager, a panel with and without a notification area.
  add_test(NAME DesktopOnXvfb
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/desktop.sh $<TARGET_FILE:icotarvix>
                   ${CMAKE_BINARY_DIR}/screenshots)
  set_tests_properties(DesktopOnXvfb PROPERTIES LABELS "qt;e2e" SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
