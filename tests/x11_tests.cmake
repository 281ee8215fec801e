# The X11 screen against real X servers that the tests start themselves (Xvfb, and openbox where a
# window manager matters), with fixture windows of known pixels.
if(NOT TARGET tarnwick_x11)
  return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(TARNWICK_TEST_XCB REQUIRED IMPORTED_TARGET xcb xcb-shape)

add_library(tarnwick_x11_test_support STATIC
  support/x11/x_server.cpp
  support/x11/fixture_display.cpp
  support/x11/reading_oracle.cpp
  support/x11/round_trip_proxy.cpp)
target_link_libraries(tarnwick_x11_test_support PUBLIC tarnwick_test_support tarnwick_x11_internal
                      PkgConfig::TARNWICK_TEST_XCB PRIVATE tarnwick_warnings)
target_compile_definitions(tarnwick_x11_test_support PRIVATE
                           TARNWICK_WITH_X_SERVER="${CMAKE_CURRENT_SOURCE_DIR}/support/with_x_server.sh")

add_executable(x11_fixture_window support/x11/fixture_window_main.cpp)
target_link_libraries(x11_fixture_window PRIVATE tarnwick_x11_test_support tarnwick_warnings)

foreach(name x11_screen_test x11_wm_test x11_depth_test x11_pixel_format_test
             x11_shown_windows_test x11_compositor_test)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
    continue()
  endif()
  tarnwick_add_test(${name} SOURCES ${name}.cpp LIBS tarnwick_x11 tarnwick_x11_test_support
                    LABELS x11)
endforeach()
# X-Resource tells what a client holds on the server, for the screen's leak checks there.
pkg_check_modules(TARNWICK_TEST_XCB_RES REQUIRED IMPORTED_TARGET xcb-res)
target_link_libraries(x11_screen_test PRIVATE PkgConfig::TARNWICK_TEST_XCB_RES)
if(TARGET x11_wm_test)
target_compile_definitions(x11_wm_test PRIVATE
                           TARNWICK_FIXTURE_WINDOW="$<TARGET_FILE:x11_fixture_window>")
add_dependencies(x11_wm_test x11_fixture_window)
endif()

# Which window is read, under each window manager that keeps its lists and its focus differently.
pkg_check_modules(TARNWICK_TEST_XCB_SHAPE REQUIRED IMPORTED_TARGET xcb-shape)
add_executable(x11_foreground_test x11_foreground_test.cpp)
target_link_libraries(x11_foreground_test PRIVATE tarnwick_x11 tarnwick_x11_test_support
                      PkgConfig::TARNWICK_TEST_XCB_SHAPE GTest::gtest GTest::gtest_main
                      tarnwick_warnings)
foreach(wm openbox twm icewm fluxbox none)
  add_test(NAME x11_foreground_${wm}_test COMMAND x11_foreground_test --gtest_color=no)
  set_tests_properties(x11_foreground_${wm}_test PROPERTIES LABELS x11
                       ENVIRONMENT TARNWICK_TEST_WM=${wm})
endforeach()
