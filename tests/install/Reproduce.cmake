# Builds the Debian package again, from a copy of the sources in a folder of another name and
# length (with a build folder of another name inside it), under umask 0002, with the same
# configuration and SOURCE_DATE_EPOCH as the build under test, and fails unless the package is the
# same bytes as the one that build made (under umask 0022). Only what the package holds is built.
#   cmake -DSOURCE=<sources> -DREFERENCE=<folder of the build's package> -DOUTPUT=<folder>
#         -DGENERATOR=<generator> -DCONFIGURE_OPTIONS=<-D...|-D...> -DCPACK=<cpack>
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
# Every step under umask 0002, which would leave group-writable files wherever a mode is not set.
set(umask_0002 sh -c "umask 0002 && exec \"$@\"" sh)
execute_process(
  COMMAND ${umask_0002} ${CMAKE_COMMAND} -S ${copy} -B ${build} -G ${GENERATOR} ${CONFIGURE_OPTIONS}
          -DCORVANEL_TESTS=OFF
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND ${umask_0002} ${CMAKE_COMMAND} --build ${build} --target installable -j ${jobs}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${umask_0002} ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH}
          ${CPACK} --config ${build}/CPackConfig.cmake -B ${copy}/package
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB first ${REFERENCE}/*.deb)
file(GLOB second ${copy}/package/*.deb)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${second} RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "The build in another folder under umask 0002 gave another package:\n"
                      "  ${first}\n  ${second}")
endif()
message(STATUS "Both builds gave the same package bytes")
file(REMOVE_RECURSE ${OUTPUT})
