# CMake makes an install's directories under the umask of whoever installs or
# packages, so a strict one such as 077 would leave them readable by nobody
# else. open_directories(<dir>...) opens each directory and every directory
# below it to all.
function(open_directories)
  foreach(root ${ARGN})
    file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
    foreach(path "${root}" ${entries})
      if(IS_DIRECTORY "${path}")
        file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
          GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
      endif()
    endforeach()
  endforeach()
endfunction()

# As CPack's pre-build script: the staging tree is the package's own, including
# the directories CPack made itself, which no install rule reaches.
if(CPACK_TEMPORARY_DIRECTORY)
  open_directories("${CPACK_TEMPORARY_DIRECTORY}")
endif()
