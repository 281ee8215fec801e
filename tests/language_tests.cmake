# The operator's language. The lookup's own test: on Windows once per language, since the user's
# interface language is the run's (wine takes it from LC_ALL).
tarnwick_add_test(ui_messages_test SOURCES ui_messages_test.cpp
                  LIBS tarnwick_ui tarnwick_test_support LABELS ui)
set(spanish_run "LC_ALL=es_ES.UTF-8;LANGUAGE=")
if(WIN32)
  set_tests_properties(ui_messages_test PROPERTIES ENVIRONMENT "${spanish_run}")
  add_test(NAME ui_messages_english_test COMMAND ui_messages_test --gtest_color=no)
  set_tests_properties(ui_messages_english_test PROPERTIES LABELS ui
                       ENVIRONMENT "LC_ALL=en_US.UTF-8;LANGUAGE=")
endif()

# The help in each language; on Windows the run's language is the process's, so the help's tests
# run once more in Spanish.
if(WIN32)
  set_property(TEST cli_command_line_test APPEND PROPERTY ENVIRONMENT "LC_ALL=en_US.UTF-8;LANGUAGE=")
  add_test(NAME cli_help_spanish_test
           COMMAND cli_command_line_test --gtest_color=no
                   --gtest_filter=Help.ShowsEachFormWithAnExampleThatParses:Help.ComesInEachLanguageWithTheSameOptions)
  set_tests_properties(cli_help_spanish_test PROPERTIES LABELS cli ENVIRONMENT "${spanish_run}")
endif()

# The tests that see the keys' tooltip as the program shows it in Spanish.
foreach(test ui_system_keys_test qt_system_keys_test app_end_to_end_test wine_end_to_end)
  if(TEST ${test})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "${spanish_run}")
  endif()
endforeach()

# The catalogs: msgfmt --check passes and no text lacks its translation.
add_test(NAME catalogs_test COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-catalogs.sh)
set_tests_properties(catalogs_test PROPERTIES LABELS packaging)
# Every text of cli/ and ui/ that a person reads goes through the lookup or is a listed stable one.
add_test(NAME messages_test COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-messages.sh)
set_tests_properties(messages_test PROPERTIES LABELS packaging)
# The tooltip's own test puts itself in Spanish through the tests' language helper.
target_include_directories(ui_system_keys_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# The Win32 cross window under wine, once in each language.
if(WIN32)
  tarnwick_add_test(win32_language_test SOURCES win32_language_test.cpp
                    LIBS tarnwick_ui_win32 tarnwick_test_support LABELS win32)
  set_tests_properties(win32_language_test PROPERTIES ENVIRONMENT "${spanish_run}")
  add_test(NAME win32_language_english_test COMMAND win32_language_test --gtest_color=no)
  set_tests_properties(win32_language_english_test PROPERTIES LABELS win32
                       ENVIRONMENT "LC_ALL=en_US.UTF-8;LANGUAGE=")
endif()
