# What the program's start costs in its own file: the pages the loader and start-up touch, and
# the relocations the loader applies (bench/README.md, "The memory a desktop pays").
#
# Every function and every object in a section of its own, so that the program's link keeps only
# what is reached from its entry and its initializers (--gc-sections). That drops what the C++
# run-time linked in carries beside the parts the program uses (transactional-memory hooks, file
# system operations), with the imports those need, each of which the loader binds at start.
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-ffunction-sections$<SEMICOLON>-fdata-sections>)
add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,corvanel>:LINKER:--gc-sections>")

# Position-independent code keeps one relative relocation per stored address (virtual tables,
# type information, tables of pointers); packed, they take a few hundred bytes instead of tens of
# kilobytes that the loader reads at every start. The linker has them from binutils 2.38 and the
# C library from glibc 2.36; the check links a program, so both must have them.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" CORVANEL_LINKER_PACKS_RELATIVE_RELOCS)
if(CORVANEL_LINKER_PACKS_RELATIVE_RELOCS)
  add_link_options(
    "$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,corvanel>:LINKER:-z,pack-relative-relocs>")
endif()
