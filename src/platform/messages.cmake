# The operator's language: the lookup that cli/ and ui/ call, over gettext on Linux and over
# catalogs inside the exe on Windows.
include(${PROJECT_SOURCE_DIR}/cmake/catalogs.cmake)

add_library(tarnwick_messages STATIC ${CMAKE_CURRENT_LIST_DIR}/messages.cpp)
target_link_libraries(tarnwick_messages PUBLIC tarnwick_platform PRIVATE tarnwick_warnings)
if(WIN32)
  set(embedded ${PROJECT_BINARY_DIR}/catalogs/spanish_catalog.cpp)
  add_custom_command(
    OUTPUT ${embedded}
    COMMAND ${CMAKE_COMMAND} -DMO=${TARNWICK_BUILD_LOCALEDIR}/es/LC_MESSAGES/tarnwick.mo
            -DNAME=SpanishCatalog -DOUTPUT=${embedded}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_catalog.cmake
    DEPENDS ${TARNWICK_BUILD_LOCALEDIR}/es/LC_MESSAGES/tarnwick.mo
            ${PROJECT_SOURCE_DIR}/cmake/embed_catalog.cmake
    COMMENT "Embedding the es message catalog" VERBATIM)
  target_sources(tarnwick_messages PRIVATE ${CMAKE_CURRENT_LIST_DIR}/messages_win32.cpp
                 ${embedded})
else()
  target_sources(tarnwick_messages PRIVATE ${CMAKE_CURRENT_LIST_DIR}/messages_gettext.cpp)
  target_compile_definitions(
    tarnwick_messages PRIVATE TARNWICK_BUILD_DIR="${PROJECT_BINARY_DIR}"
    TARNWICK_BUILD_LOCALEDIR="${TARNWICK_BUILD_LOCALEDIR}"
    TARNWICK_INSTALLED_LOCALEDIR="${CMAKE_INSTALL_FULL_LOCALEDIR}"
    TARNWICK_BINDIR="${CMAKE_INSTALL_BINDIR}" TARNWICK_WINDOW_DIR="${CMAKE_INSTALL_LIBEXECDIR}/tarnwick"
    TARNWICK_LOCALEDIR="${CMAKE_INSTALL_LOCALEDIR}")
  # A program of the build tree finds its catalogs there as soon as it is built.
  add_dependencies(tarnwick_messages tarnwick_catalogs)
endif()
