# Joins a form description for embedding: every binary file reference
#   file("relative/path")        becomes a binary literal holding the file's bytes
#   sized_file("relative/path")  the same, preceded by its length as 32-bit little-endian
# Paths are relative to the project root. Usage: cmake -DINPUT= -DOUTPUT= -DROOT= -P this file.
#
# The bytes go in as they are, after '@', their count and ':' (components/streaming/description.h):
# read with one copy, where hexadecimal digits took the reader two table lookups per byte and
# twice the room. The description is put together by concatenating its text between references
# and the files themselves, as a CMake string cannot hold every byte.
cmake_minimum_required(VERSION 3.25)
file(READ ${INPUT} text)
set(pattern "(sized_)?file\\(\"[^\"]+\"\\)")
set(parts)
set(index 0)
set(folder ${OUTPUT}.parts)
file(REMOVE_RECURSE ${folder})
file(MAKE_DIRECTORY ${folder})
while(TRUE)
  string(REGEX MATCH "${pattern}" reference "${text}")
  if(reference STREQUAL "")
    break()
  endif()
  string(FIND "${text}" "${reference}" at)
  string(SUBSTRING "${text}" 0 ${at} before)
  string(LENGTH "${reference}" length)
  math(EXPR after "${at} + ${length}")
  string(SUBSTRING "${text}" ${after} -1 text)

  string(REGEX REPLACE "^(sized_)?file\\(\"([^\"]+)\"\\)$" "\\2" path "${reference}")
  if(NOT EXISTS ${ROOT}/${path})
    message(FATAL_ERROR "${INPUT}: ${reference}: no such file")
  endif()
  file(SIZE ${ROOT}/${path} size)
  set(prefix "")
  if(reference MATCHES "^sized_")
    foreach(shift 0 8 16 24)
      math(EXPR byte "(${size} >> ${shift}) & 255" OUTPUT_FORMAT HEXADECIMAL)
      string(SUBSTRING "${byte}" 2 -1 byte)
      string(LENGTH "${byte}" digits)
      if(digits EQUAL 1)
        set(byte "0${byte}")
      endif()
      string(APPEND prefix "${byte}")
    endforeach()
    string(APPEND prefix " ")
  endif()
  file(WRITE ${folder}/${index} "${before}<${prefix}@${size}:")
  list(APPEND parts ${folder}/${index} ${ROOT}/${path})
  math(EXPR index "${index} + 1")
  string(PREPEND text ">")
endwhile()
file(WRITE ${folder}/${index} "${text}")
list(APPEND parts ${folder}/${index})

execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${parts} OUTPUT_FILE ${OUTPUT}.tmp
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${folder})
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
