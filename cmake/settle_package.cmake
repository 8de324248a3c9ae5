# As CPack's post-build script: each package made leaves the packager's umask
# out of its bytes (adapters/bundles/settle_archive.cpp).
foreach(package ${CPACK_PACKAGE_FILES})
  execute_process(COMMAND "${CPACK_CHECKER_SETTLE}" deb "${package}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${package} could not be settled: ${failed}")
  endif()
endforeach()
