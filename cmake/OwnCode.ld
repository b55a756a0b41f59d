/* The program's own code in a section of its own: the code of every object that this build
   compiles from C++ sources (CMake names them *.cpp.o), apart from the C++ run-time and unwinder
   linked in beside it. The fault handler converts a fault into a failure only inside these
   bounds (components/runtime/processor_faults.cpp). */
SECTIONS
{
  corvanel_text :
  {
    PROVIDE_HIDDEN(corvanel_text_start = .);
    *.cpp.o(.text .text.*)
    PROVIDE_HIDDEN(corvanel_text_end = .);
  }
}
INSERT BEFORE .text;
