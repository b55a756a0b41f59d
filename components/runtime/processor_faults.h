// Processor faults (invalid memory access, bus error, illegal instruction, arithmetic faults)
// raised as failures at the faulting instruction, so that they are reported like any other.
#pragma once

namespace components {

void InstallProcessorFaultHandlers();

// Whether an integer division by zero in the program's code is a processor fault, and so a
// failure ("Division by zero"), on the processor this is built for. Decided by the processor's
// manual, not by trying:
// - x86 (divide error) and s390x (fixed-point divide exception) trap on a zero divisor;
// - on MIPS the compiler follows each division with a trap on a zero divisor, which the kernel
//   reports as an integer division fault;
// - AArch64 gives 0, POWER and LoongArch an undefined result, RISC-V all ones, and none of them
//   traps; 32-bit ARM has no division instruction in Debian's baseline, and the run-time's
//   division routine sends the process SIGFPE itself, which arrives as a signal sent to it, not
//   as a fault of an instruction. (GCC checks LoongArch divisions too, but only unoptimised.)
constexpr bool kIntegerDivisionByZeroFaults =
#if defined(__x86_64__) || defined(__i386__) || defined(__s390x__) || defined(__mips__)
    true;
#else
    false;
#endif

} // namespace components
