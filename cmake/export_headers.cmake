# Gives a layer's target an include root in the build tree that holds its own headers and nothing
# else (links to the .h files of the folders named, under their paths from src/). A file then
# finds a header only through the targets its own target links, so an include across the layers
# that the links do not allow fails to build. Headers named after INTERNAL go to a root of their
# own that only the target itself sees, and the tests of that unit through <target>_internal.
function(tarnwick_export_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "INTERNAL")
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  set(internal_root ${PROJECT_BINARY_DIR}/include/${target}_internal)
  file(REMOVE_RECURSE ${root} ${internal_root})
  foreach(folder ${arg_UNPARSED_ARGUMENTS})
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src
         ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
    foreach(header ${headers})
      get_filename_component(name ${header} NAME)
      if(name IN_LIST arg_INTERNAL)
        set(link ${internal_root}/${header})
      else()
        set(link ${root}/${header})
      endif()
      get_filename_component(directory ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${directory})
      # Where symbolic links cannot be made (Windows without the privilege or developer mode), a
      # copy stands in, and an edit of the header configures again so that the copy follows.
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${header} ${link} SYMBOLIC COPY_ON_ERROR)
      if(NOT IS_SYMLINK ${link})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                     ${PROJECT_SOURCE_DIR}/src/${header})
      endif()
    endforeach()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
  if(arg_INTERNAL)
    target_include_directories(${target} PRIVATE ${internal_root})
    add_library(${target}_internal INTERFACE)
    target_include_directories(${target}_internal INTERFACE ${internal_root})
    target_link_libraries(${target}_internal INTERFACE ${target})
  endif()
endfunction()
