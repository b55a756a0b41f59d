# Builds the Debian package again with `make package`, from a copy of the sources in a folder of
# another name and length (with a build folder of another name inside it), under umask 0002, with
# the same configuration and SOURCE_DATE_EPOCH as the build under test, and fails unless the
# package is the same bytes as the one that build made (under umask 0022). `make package` builds
# only what the package holds.
#   cmake -DSOURCE=<sources> -DREFERENCE=<folder of the build's package> -DOUTPUT=<folder>
#         -DCONFIGURE_OPTIONS=<-D...|-D...>
#         -DSOURCE_DATE_EPOCH=<seconds> -P Reproduce.cmake
# On a difference the second build stays under OUTPUT for inspection.
file(REMOVE_RECURSE ${OUTPUT})
string(REPLACE "|" ";" CONFIGURE_OPTIONS "${CONFIGURE_OPTIONS}")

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
string(REPLACE ";" " " options "${CONFIGURE_OPTIONS};-DCORVANEL_TESTS=OFF")
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(
  COMMAND sh -c "umask 0002 && exec \"$@\"" sh
          ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH}
          make -C ${copy} package BUILD_DIR=elsewhere JOBS=${jobs} "CMAKE_OPTIONS=${options}"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB first ${REFERENCE}/*.deb)
file(GLOB second ${build}/*.deb)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${second} RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "The build in another folder under umask 0002 gave another package:\n"
                      "  ${first}\n  ${second}")
endif()
message(STATUS "Both builds gave the same package bytes")
file(REMOVE_RECURSE ${OUTPUT})
