# Builds the Debian package twice, from copies of the sources in two folders of other names and
# lengths (with build folders of other names inside them), with the same SOURCE_DATE_EPOCH, and
# fails unless the two packages are the same bytes. Only what the package holds is built (no
# tests), two jobs at a time.
#   cmake -DSOURCE=<sources> -DOUTPUT=<folder> -DGENERATOR=<generator> -DCXX=<compiler>
#         -DCPACK=<cpack> -DSOURCE_DATE_EPOCH=<seconds> -P Reproduce.cmake
# On a difference both builds stay under OUTPUT for inspection.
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

set(packages)
foreach(place "a/corvanel:build" "second-place/corvanel-sources:elsewhere")
  string(REPLACE ":" ";" place ${place})
  list(GET place 0 copy)
  list(GET place 1 build)
  set(copy ${OUTPUT}/${copy})
  file(MAKE_DIRECTORY ${copy})
  file(COPY ${sources} DESTINATION ${copy})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${copy} -B ${copy}/${build} -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANEL_TESTS=OFF
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${copy}/${build} -j 2
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH}
            ${CPACK} --config ${copy}/${build}/CPackConfig.cmake -B ${copy}/package
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB package ${copy}/package/*.deb)
  list(APPEND packages ${package})
endforeach()

list(GET packages 0 first)
list(GET packages 1 second)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${second} RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "The two builds gave different packages:\n  ${first}\n  ${second}")
endif()
message(STATUS "Both builds gave the same package bytes")
file(REMOVE_RECURSE ${OUTPUT})
