# cmake -D DIR=<bundle directory> -D KEEP=<file;...> -D STAMP=<file> -P prune_bundle.cmake
# Removes every file of a bundle's directory that the bundle no longer holds,
# so that a file renamed or dropped in the source leaves no copy behind in a
# build tree made before, then touches STAMP.
cmake_policy(VERSION 3.25)
file(GLOB entries LIST_DIRECTORIES false "${DIR}/*")
foreach(entry ${entries})
  get_filename_component(name "${entry}" NAME)
  if(NOT name IN_LIST KEEP)
    file(REMOVE "${entry}")
  endif()
endforeach()
file(TOUCH "${STAMP}")
