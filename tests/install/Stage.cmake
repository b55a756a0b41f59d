# Makes afresh what the installation tests examine; ctest runs it as a fixture setup.
#   cmake -DWHAT=tree -DBUILD_DIR=<build> -DPREFIX=<prefix> -DOUTPUT=<destdir> -P Stage.cmake
#   cmake -DWHAT=package -DBUILD_DIR=<build> -DCPACK=<cpack> -DOUTPUT=<folder> -P Stage.cmake
# Whatever an earlier run left there goes first, so that a file no longer installed is missed.
file(REMOVE_RECURSE ${OUTPUT})
if(WHAT STREQUAL "tree")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${OUTPUT}
            ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    COMMAND_ERROR_IS_FATAL ANY)
elseif(WHAT STREQUAL "package")
  execute_process(
    COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUTPUT}
    COMMAND_ERROR_IS_FATAL ANY)
else()
  message(FATAL_ERROR "WHAT must be tree or package, not '${WHAT}'")
endif()
