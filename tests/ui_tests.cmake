# FormTarnwick and its text forms: toolkit-free, so they run on every platform.
tarnwick_add_test(ui_texts_test SOURCES ui_texts_test.cpp LIBS tarnwick_ui tarnwick_test_support
                  LABELS ui)
tarnwick_add_test(ui_form_test SOURCES ui_form_test.cpp LIBS tarnwick_ui tarnwick_test_support
                  LABELS ui)
tarnwick_add_test(ui_last_reading_test SOURCES ui_last_reading_test.cpp
                  LIBS tarnwick_ui tarnwick_test_support LABELS ui)
tarnwick_add_test(ui_system_keys_test SOURCES ui_system_keys_test.cpp LIBS tarnwick_ui LABELS ui)
if(NOT CMAKE_CROSSCOMPILING)
  target_compile_definitions(ui_system_keys_test PRIVATE TARNWICK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
tarnwick_add_test(ui_cross_test SOURCES ui_cross_test.cpp LIBS tarnwick_ui tarnwick_test_support
                  LABELS ui)
tarnwick_add_test(ui_suggestion_test SOURCES ui_suggestion_test.cpp
                  LIBS tarnwick_ui tarnwick_test_support LABELS ui)
tarnwick_add_test(ui_error_notice_test SOURCES ui_error_notice_test.cpp LIBS tarnwick_ui LABELS ui)
if(WIN32)
  # And the window procedure's path onto it, under wine.
  target_link_libraries(ui_error_notice_test PRIVATE tarnwick_ui_win32)
endif()

# The text forms under libFuzzer; needs clang (the fuzz preset).
option(TARNWICK_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(TARNWICK_FUZZ)
  add_executable(ui_texts_fuzz ui_texts_fuzz.cpp)
  target_link_libraries(ui_texts_fuzz PRIVATE tarnwick_ui tarnwick_warnings)
  target_link_options(ui_texts_fuzz PRIVATE -fsanitize=fuzzer)
endif()
