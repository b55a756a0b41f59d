#include "components/runtime/processor_faults.h"

#include "components/core/exception.h"

#include <signal.h>
#include <ucontext.h>

#include <cstdint>
#include <cstdlib>

// Bounds of the executable's own code, from the linker.
extern "C" char __executable_start;
extern "C" char etext;

namespace {

std::uintptr_t FaultingInstruction(void* context)
{
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(
        static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
#error "the faulting instruction's address is not known on this processor"
#endif
}

bool InOwnCode(std::uintptr_t address)
{
    return address >= reinterpret_cast<std::uintptr_t>(&__executable_start) &&
           address < reinterpret_cast<std::uintptr_t>(&etext);
}

[[noreturn]] void RaiseFault(int signal, int code, std::uintptr_t site)
{
    switch (signal) {
    case SIGSEGV:
        throw EAccessViolation("Access violation", site);
    case SIGBUS:
        throw EBusError("Bus error", site);
    case SIGILL:
        throw EPrivilege("Privileged instruction", site);
    default:
        break;
    }
    switch (code) {
    case FPE_INTDIV:
        throw EDivByZero("Division by zero", site);
    case FPE_INTOVF:
        throw EIntOverflow("Arithmetic overflow", site);
    case FPE_FLTDIV:
        throw EZeroDivide("Division by zero", site);
    case FPE_FLTOVF:
        throw EOverflow("Floating point overflow", site);
    case FPE_FLTUND:
        throw EUnderflow("Floating point underflow", site);
    default:
        throw EInvalidOp("Invalid floating point operation", site);
    }
}

void OnProcessorFault(int signal, siginfo_t* info, void* context)
{
    const std::uintptr_t site = FaultingInstruction(context);
    // Our code is built so that a trapping instruction can raise a C++ failure; the toolkit's C
    // code is not, and a failure must never unwind through it: such a fault keeps its default
    // action, which ends the process when the instruction runs again.
    if (!InOwnCode(site)) {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigaction(signal, &action, nullptr);
        return;
    }
    RaiseFault(signal, info->si_code, site);
}

} // namespace

void InstallProcessorFaultHandlers()
{
    struct sigaction action = {};
    action.sa_sigaction = OnProcessorFault;
    // SA_NODEFER: the handler is left by a throw, not a return, so the signal must not stay
    // blocked afterwards.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        sigaction(signal, &action, nullptr);
}
