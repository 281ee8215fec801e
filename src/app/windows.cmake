# tarnwick.exe: the Win32 screen under the native Win32 front end; tarnwick.com: the same command
# line as a console program, which starts tarnwick.exe when there is no command.
enable_language(RC)
configure_file(tarnwick.exe.manifest.in ${CMAKE_CURRENT_BINARY_DIR}/tarnwick.exe.manifest
               @ONLY)

# Each program carries the icon and the manifest: the console one reads the screen too, and must
# be as DPI-aware as the window one for its pixels to be the same.
function(tarnwick_windows_program target file_name)
  set(TARNWICK_FILE_NAME ${file_name})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${file_name}.rc)
  configure_file(tarnwick.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/tarnwick.ico;${CMAKE_CURRENT_BINARY_DIR}/tarnwick.exe.manifest")
  target_sources(${target} PRIVATE ${rc})
  tarnwick_export_headers(${target} app)
  # One file with nothing beside it: the runtimes are linked in.
  if(MINGW)
    # The runtime's own debugging sections are left out of a release too.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
                        $<$<CONFIG:Release,MinSizeRel>:-s>)
  elseif(MSVC)
    set_property(TARGET ${target} PROPERTY
                 MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
    # The manifest is the resource's own; the linker's would be a second one.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()

add_executable(tarnwick WIN32 main_win32.cpp command_line_win32.cpp)
target_link_libraries(tarnwick PRIVATE tarnwick_win32 tarnwick_cli tarnwick_ui_win32 comctl32 ole32
                      shell32 tarnwick_warnings)
tarnwick_windows_program(tarnwick tarnwick.exe)

# A PE file named .com is run as any program is; cmd looks for .com before .exe.
add_executable(tarnwick_console main_console_win32.cpp command_line_win32.cpp)
set_target_properties(tarnwick_console PROPERTIES OUTPUT_NAME tarnwick SUFFIX .com)
target_link_libraries(tarnwick_console PRIVATE tarnwick_win32 tarnwick_cli ole32 shell32
                      tarnwick_warnings)
tarnwick_windows_program(tarnwick_console tarnwick.com)
# Typing "tarnwick" with no command opens the window: building the one builds the other.
add_dependencies(tarnwick_console tarnwick)
