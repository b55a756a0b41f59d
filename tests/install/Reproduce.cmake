# Builds the Debian packages again with `make package`, from a copy of the sources in a folder of
# another name and length (with a build folder of another name inside it), under umask 0002, with
# the same DEB_BUILD_OPTIONS and SOURCE_DATE_EPOCH (from the environment) as the build under test,
# and fails unless each package, corvanel and corvanel-dbgsym, is the same bytes as the one that
# build made (under umask 0022).
#   cmake -DSOURCE=<sources> -DREFERENCE=<folder of the build's packages> -DOUTPUT=<folder>
#         -P Reproduce.cmake
# On a difference the second build stays under OUTPUT for inspection.
file(REMOVE_RECURSE ${OUTPUT})

# Everything of the sources but the repository and build folders (any folder with a CMake cache).
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE} ${SOURCE}/* ${SOURCE}/.*)
set(sources)
foreach(entry IN LISTS entries)
  if(entry STREQUAL ".git" OR IS_SYMLINK ${SOURCE}/${entry} OR EXISTS ${SOURCE}/${entry}/CMakeCache.txt)
    continue()
  endif()
  list(APPEND sources ${SOURCE}/${entry})
endforeach()

set(copy ${OUTPUT}/second-place/corvanel-sources)
set(build ${copy}/elsewhere)
file(MAKE_DIRECTORY ${copy})
file(COPY ${sources} DESTINATION ${copy})
# Built as `make package` builds it, under umask 0002, which would leave group-writable files
# and archive members wherever a mode is not set.
execute_process(
  COMMAND sh -c "umask 0002 && exec \"$@\"" sh make -C ${copy} package BUILD_DIR=elsewhere
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB first RELATIVE ${REFERENCE} ${REFERENCE}/*.deb)
file(GLOB second RELATIVE ${build} ${build}/*.deb)
list(SORT first)
list(SORT second)
if(NOT first OR NOT first STREQUAL second)
  message(FATAL_ERROR "The build in another folder gave other packages:\n"
                      "  ${first} in ${REFERENCE}\n  ${second} in ${build}")
endif()
foreach(package IN LISTS first)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files ${REFERENCE}/${package} ${build}/${package}
    RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "The build in another folder under umask 0002 gave another package:\n"
                        "  ${REFERENCE}/${package}\n  ${build}/${package}")
  endif()
endforeach()
message(STATUS "Both builds gave the same package bytes: ${first}")
file(REMOVE_RECURSE ${OUTPUT})
