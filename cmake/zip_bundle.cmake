# -D ZIP=<zip> -D STAMP=<file> -D FILES=<names>, in the directory of the files:
# a new zip of them, in that order, their modes kept, each entry's time the one
# the stamp holds (source_date.cmake), told in UTC whatever the local zone.
file(READ "${STAMP}" epoch)
string(STRIP "${epoch}" epoch)
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP mtime "%Y-%m-%d %H:%M:%S UTC" UTC)
file(REMOVE "${ZIP}.new")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${CMAKE_COMMAND} -E tar cf "${ZIP}.new"
    --format=zip "--mtime=${mtime}" -- ${FILES}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${ZIP} could not be made: ${failed}")
endif()
file(RENAME "${ZIP}.new" "${ZIP}")
