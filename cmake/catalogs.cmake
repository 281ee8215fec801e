# The message catalogs of po/: compiled with msgfmt at build time into the build tree's locale
# folder (where a program run from the build tree reads them) and installed under the system's;
# for Windows, embedded into the exe instead. `tarnwick_pot` extracts the texts again and merges
# them into every catalog.
include(GNUInstallDirs)
find_program(TARNWICK_MSGFMT msgfmt REQUIRED)
find_program(TARNWICK_XGETTEXT xgettext)
find_program(TARNWICK_MSGMERGE msgmerge)
find_program(TARNWICK_MSGATTRIB msgattrib)

set(TARNWICK_LANGUAGES es)
set(TARNWICK_PO_DIR ${PROJECT_SOURCE_DIR}/po)
set(TARNWICK_BUILD_LOCALEDIR ${PROJECT_BINARY_DIR}/locale)

set(catalogs)
foreach(language ${TARNWICK_LANGUAGES})
  set(mo ${TARNWICK_BUILD_LOCALEDIR}/${language}/LC_MESSAGES/tarnwick.mo)
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TARNWICK_BUILD_LOCALEDIR}/${language}/LC_MESSAGES
    COMMAND ${TARNWICK_MSGFMT} --check -o ${mo} ${TARNWICK_PO_DIR}/${language}.po
    DEPENDS ${TARNWICK_PO_DIR}/${language}.po
    COMMENT "Compiling the ${language} message catalog" VERBATIM)
  list(APPEND catalogs ${mo})
  if(NOT WIN32)
    install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
  endif()
endforeach()
add_custom_target(tarnwick_catalogs ALL DEPENDS ${catalogs})

# Everything the sources say through the lookup (`cli/` and `ui/` above all, and the few messages
# of the engine, the platforms and the program's start); the keywords are messages.h's.
file(GLOB_RECURSE translated_sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
if(TARNWICK_XGETTEXT AND TARNWICK_MSGMERGE AND TARNWICK_MSGATTRIB)
  set(merges)
  foreach(language ${TARNWICK_LANGUAGES})
    list(APPEND merges COMMAND ${TARNWICK_MSGMERGE} --quiet --update --backup=none --no-wrap
         ${TARNWICK_PO_DIR}/${language}.po ${TARNWICK_PO_DIR}/tarnwick.pot
         COMMAND ${TARNWICK_MSGATTRIB} --no-obsolete --no-wrap -o ${TARNWICK_PO_DIR}/${language}.po
         ${TARNWICK_PO_DIR}/${language}.po)
  endforeach()
  add_custom_target(
    tarnwick_pot
    COMMAND ${TARNWICK_XGETTEXT} --language=C++ --from-code=UTF-8 --sort-by-file --no-wrap
            --package-name=Tarnwick --package-version=${PROJECT_VERSION}
            --msgid-bugs-address=tarnwick@example.org --keyword= --keyword=translate
            --keyword=translate:1,2 --keyword=translate16 --keyword=translate16:1,2
            --keyword=translatable --add-comments=Translators: -o ${TARNWICK_PO_DIR}/tarnwick.pot
            ${translated_sources}
    ${merges}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} COMMENT "Extracting the texts into po/" VERBATIM)
endif()
