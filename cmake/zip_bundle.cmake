# -D ZIP=<zip> -D STAMP=<file> -D FILES=<names> -D SETTLE=<settle_archive>, in the
# directory of the files: a new zip of them, in that order, their modes kept,
# every time in it the one the stamp holds (source_date.cmake), told in UTC
# whatever the local zone, and no owner.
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
execute_process(COMMAND "${SETTLE}" zip "${ZIP}.new" ${epoch} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${ZIP} could not be settled: ${failed}")
endif()
file(RENAME "${ZIP}.new" "${ZIP}")
