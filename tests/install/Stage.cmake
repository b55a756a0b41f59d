# Makes afresh what the installation tests examine; ctest runs it as a fixture setup.
#   cmake -DWHAT=tree -DBUILD_DIR=<build> -DPREFIX=<prefix> -DOUTPUT=<destdir> -P Stage.cmake
#   cmake -DWHAT=package -DSOURCE=<sources> -DOUTPUT=<folder> -P Stage.cmake
# The package is built by `make package` (dpkg-buildpackage) with OUTPUT as its build folder;
# DEB_BUILD_OPTIONS, SOURCE_DATE_EPOCH and JOBS come from the environment.
# Whatever an earlier run left there goes first, so that a file no longer installed is missed.
file(REMOVE_RECURSE ${OUTPUT})
if(WHAT STREQUAL "tree")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${OUTPUT}
            ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    COMMAND_ERROR_IS_FATAL ANY)
elseif(WHAT STREQUAL "package")
  execute_process(COMMAND make -C ${SOURCE} package BUILD_DIR=${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
else()
  message(FATAL_ERROR "WHAT must be tree or package, not '${WHAT}'")
endif()
