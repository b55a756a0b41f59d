# Run by CPack on its staging tree before the package is built: the installed program loses its
# debug information but keeps its symbol table, from which its stack traces name its functions.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
if(NOT programs)
  message(FATAL_ERROR "No installed program under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_CORVANEL_OBJCOPY}" --strip-debug "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy --strip-debug ${program} failed: ${status}")
  endif()
endforeach()
