# The Windows layers against the real calls, under wine with an X display.
tarnwick_add_test(win32_screen_test SOURCES win32_screen_test.cpp
                  LIBS tarnwick_win32 tarnwick_test_support LABELS win32)
tarnwick_add_test(win32_window_test SOURCES win32_window_test.cpp
                  LIBS tarnwick_ui_win32 tarnwick_test_support LABELS win32)
tarnwick_add_test(win32_system_keys_test SOURCES win32_system_keys_test.cpp
                  LIBS tarnwick_ui_win32 tarnwick_test_support comctl32 LABELS win32)
tarnwick_add_test(win32_cross_test SOURCES win32_cross_test.cpp
                  LIBS tarnwick_ui_win32 tarnwick_test_support LABELS win32)
# Each brings its own window to the foreground of the one display, and reads it from there; the
# operator window's keys are the desktop's, one window's at a time.
set_tests_properties(win32_screen_test win32_window_test win32_system_keys_test win32_cross_test
                     PROPERTIES
                     RESOURCE_LOCK win32_foreground_window)

# The palette branch of the capture needs an 8-bit display: the same program on a server of its
# own, running only the tests for such a display (which would skip, and so fail here, elsewhere).
# Its wine prefix is its own too, as one wine session keeps to one display.
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 tarnwick_wine_run)
  add_test(NAME win32_palette_screen_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --screen 1024x768x8
                   ${tarnwick_wine_run} --prefix ${PROJECT_BINARY_DIR}/wine-8bit
                   $<TARGET_FILE:win32_screen_test> --gtest_filter=Win32PaletteScreenTest.*
                   --gtest_color=no)
  add_test(NAME win32_palette_window_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh --wm --screen 1024x768x8
                   ${tarnwick_wine_run} --prefix ${PROJECT_BINARY_DIR}/wine-8bit-window
                   $<TARGET_FILE:win32_window_test> --gtest_filter=Win32PaletteWindowTest.*
                   --gtest_color=no)
  set_tests_properties(win32_palette_screen_test win32_palette_window_test PROPERTIES LABELS win32
                       FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endif()

# The program itself, started as an operator starts it.
if(TARGET tarnwick)
  tarnwick_add_test(win32_app_test SOURCES win32_app_test.cpp LIBS tarnwick_win32
                    tarnwick_test_support LABELS win32)
  target_compile_definitions(win32_app_test PRIVATE TARNWICK_EXE="$<TARGET_FILE:tarnwick>")
  add_dependencies(win32_app_test tarnwick)
  set_tests_properties(win32_app_test PROPERTIES RESOURCE_LOCK win32_foreground_window)
endif()

# tarnwick.exe driven from outside as an operator drives it: xdotool clicks and types, the logs
# come back through the clipboard, and a separate Windows program holds the window it reads.
if(TARGET tarnwick AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_executable(win32_fixture_window support/win32/fixture_main.cpp)
  target_link_libraries(win32_fixture_window PRIVATE tarnwick_win32 tarnwick_test_support
                        GTest::gtest tarnwick_warnings)
  target_compile_definitions(win32_screen_test PRIVATE
                             TARNWICK_FIXTURE_EXE=L"$<TARGET_FILE:win32_fixture_window>")
  add_dependencies(win32_screen_test win32_fixture_window)
  add_executable(win32_probe support/win32/probe_main.cpp)
  target_include_directories(win32_probe PRIVATE ${PROJECT_SOURCE_DIR}/src
                             ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(win32_probe PRIVATE user32 tarnwick_warnings)
  add_test(NAME wine_end_to_end
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/wine_end_to_end.sh ${tarnwick_wine_run}
                   ${PROJECT_BINARY_DIR}/wine $<TARGET_FILE:tarnwick>
                   $<TARGET_FILE:win32_fixture_window> $<TARGET_FILE:win32_probe>)
  set_tests_properties(wine_end_to_end PROPERTIES LABELS "win32;app"
                       RESOURCE_LOCK win32_foreground_window)
endif()
