// Where a processor fault happened, read from the signal context the kernel hands the handler.
#pragma once

#include <cstdint>

namespace components {

// The address of the instruction that faulted, as the kernel saved it in the signal context (the
// third argument of an SA_SIGINFO handler); 0 where this processor's context is not known here.
std::uintptr_t FaultingInstruction(const void* context);

} // namespace components
