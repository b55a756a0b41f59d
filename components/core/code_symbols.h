// Stack traces: the return addresses of the calls in progress, and names of code addresses (the
// function an address lies in and the module that holds it). The program's own functions are
// found in its file's symbol table, so the program exports none of them (an exported symbol table
// would be loaded, and searched by the dynamic linker, at every start).
#pragma once

#include <string>
#include <vector>

namespace components {

// The calls in progress, innermost first, from the caller of this function out.
std::vector<void*> CaptureBacktrace();

// A C++ name as written in the source, from its mangled form; the name itself when it is not one.
std::string DemangledName(const char* name);

// "Function(parameters)+0x1c (module)"; "module+0x1234" where no symbol covers the address (a
// stripped program: the offset is what symbol tools take); "?" outside every module.
std::string DescribeCodeAddress(const void* address);

} // namespace components
