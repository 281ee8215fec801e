# tarnwick.exe: the Win32 screen under the native Win32 front end.
enable_language(RC)
configure_file(tarnwick.exe.manifest.in ${CMAKE_CURRENT_BINARY_DIR}/tarnwick.exe.manifest
               @ONLY)
configure_file(tarnwick.rc.in ${CMAKE_CURRENT_BINARY_DIR}/tarnwick.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/tarnwick.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/tarnwick.ico;${CMAKE_CURRENT_BINARY_DIR}/tarnwick.exe.manifest")

add_executable(tarnwick WIN32 main_win32.cpp command_line_win32.cpp
               ${CMAKE_CURRENT_BINARY_DIR}/tarnwick.rc)
target_link_libraries(tarnwick PRIVATE tarnwick_win32 tarnwick_cli tarnwick_ui_win32 comctl32 ole32
                      shell32 tarnwick_warnings)
tarnwick_export_headers(tarnwick app)
# One file with nothing beside it: the runtimes are linked in.
if(MINGW)
  # The runtime's own debugging sections are left out of a release too.
  target_link_options(tarnwick PRIVATE -static -static-libgcc -static-libstdc++
                      $<$<CONFIG:Release,MinSizeRel>:-s>)
elseif(MSVC)
  set_property(TARGET tarnwick PROPERTY MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  # The manifest is the resource's own; the linker's would be a second one.
  target_link_options(tarnwick PRIVATE /MANIFEST:NO)
endif()
