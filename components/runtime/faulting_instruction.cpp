#include "components/runtime/faulting_instruction.h"

#include <ucontext.h>

namespace components {

// One branch for each processor that Debian builds for; each names the program counter as the C
// library's <sys/ucontext.h> for that processor calls it. scripts/check-fault-arches.sh compiles
// this file for every one of them.
std::uintptr_t FaultingInstruction(const void* context)
{
    const mcontext_t& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(machine.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<std::uintptr_t>(machine.gregs[REG_EIP]);
#elif defined(__aarch64__) || defined(__mips__)
    return static_cast<std::uintptr_t>(machine.pc);
#elif defined(__arm__)
    return static_cast<std::uintptr_t>(machine.arm_pc);
#elif defined(__powerpc64__)
    // The slot of the next instruction pointer (NIP) among the saved registers.
    constexpr int kNextInstruction = 32;
    return static_cast<std::uintptr_t>(machine.gp_regs[kNextInstruction]);
#elif defined(__s390x__)
    return static_cast<std::uintptr_t>(machine.psw.addr);
#elif defined(__riscv)
    return static_cast<std::uintptr_t>(machine.__gregs[REG_PC]);
#elif defined(__loongarch__)
    return static_cast<std::uintptr_t>(machine.__pc);
#else
#warning "The faulting instruction is not known on this processor: its faults end the program."
    (void)machine;
    return 0;
#endif
}

} // namespace components
