# The time every archive of the build gives its entries, so that two builds of
# one commit make the same bytes, as Debian's reproducible builds ask:
# SOURCE_DATE_EPOCH where it is set, otherwise the date of the commit the
# source is at, otherwise 1980-01-01, the earliest time a zip holds.
function(checker_source_date_epoch out source)
  if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(NOT epoch MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is no number of seconds: ${epoch}")
    endif()
  else()
    execute_process(COMMAND git -C "${source}" log -1 --format=%ct
      OUTPUT_VARIABLE epoch RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(failed OR NOT epoch MATCHES "^[0-9]+$")
      set(epoch 315532800)
    endif()
  endif()
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

# As a script, in every build: -D SOURCE=<source dir> -D STAMP=<file> writes
# the time to the file only when it changed, so that an archive is made again
# exactly when its time or its files change.
if(CMAKE_SCRIPT_MODE_FILE AND STAMP)
  checker_source_date_epoch(epoch "${SOURCE}")
  file(WRITE "${STAMP}.new" "${epoch}\n")
  file(COPY_FILE "${STAMP}.new" "${STAMP}" ONLY_IF_DIFFERENT)
  file(REMOVE "${STAMP}.new")
endif()

# As CPack's project config file: the Debian package takes its times from
# SOURCE_DATE_EPOCH, set here for it where the caller did not.
if(CPACK_GENERATOR AND CPACK_CHECKER_SOURCE_DIR)
  checker_source_date_epoch(epoch "${CPACK_CHECKER_SOURCE_DIR}")
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
