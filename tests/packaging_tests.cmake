# The packages as a user gets them: built with CPack from this tree and opened again.
if(WIN32)
  get_property(help_file GLOBAL PROPERTY TARNWICK_HELP_FILE)
  get_property(help_file_es GLOBAL PROPERTY TARNWICK_HELP_FILE_ES)
  add_test(NAME package_zip
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/check_package.sh zip ${PROJECT_BINARY_DIR}
                   ${help_file} ${help_file_es})
else()
  add_test(NAME package_deb
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/check_package.sh deb ${PROJECT_BINARY_DIR}
                   ${TARNWICK_APP_ID})
endif()
