#include "components/runtime/processor_faults.h"

#include "components/core/exception.h"
#include "components/core/guarded_call.h"
#include "components/runtime/faulting_instruction.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>
#include <unwind.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Bounds of the program's own code: the linker gathers the code of every object this build
// compiles (with -fnon-call-exceptions, so that a trapping instruction can raise a failure) into
// one section of its own, apart from the C++ run-time and unwinder linked in beside it (see
// cmake/OwnCode.ld). Weak: a program linked without that section has no code counted as its own.
extern "C" __attribute__((weak)) const char corvanel_text_start;
extern "C" __attribute__((weak)) const char corvanel_text_end;

namespace components {

namespace {

constexpr int kMaxFaultFrames = 64;

bool InOwnCode(std::uintptr_t address)
{
    return address >= reinterpret_cast<std::uintptr_t>(&corvanel_text_start) &&
           address < reinterpret_cast<std::uintptr_t>(&corvanel_text_end);
}

// The frames from the faulting instruction out to the innermost failure boundary, gathered by
// the unwinder through the signal frame. The fault may become a failure only when every one of
// them is our own code: the throw then unwinds no frame of C code nor of the run-time. The frames
// double as the failure's stack trace.
struct FaultFrames
{
    std::uintptr_t site = 0;
    std::uintptr_t boundary = 0;
    bool reachedSite = false;
    bool reachedBoundary = false;
    bool foreignFrame = false;
    void* frames[kMaxFaultFrames];
    int count = 0;
};

_Unwind_Reason_Code FollowFrame(_Unwind_Context* context, void* data)
{
    auto& walk = *static_cast<FaultFrames*>(data);
    int beforeInstruction = 0;
    const std::uintptr_t ip = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (!walk.reachedSite) {
        // The handler's own frames and the signal frame come first.
        walk.reachedSite = ip == walk.site;
        if (!walk.reachedSite)
            return _URC_NO_REASON;
    }
    // The frame address the unwinder gives with a frame is where the stack stood when that frame
    // made its call: the top of the frame it called, the one met just before. Once that lies
    // above the boundary, the frame met before held it: its catch takes the failure, and this
    // frame and those beyond it only complete the stack trace.
    if (walk.count > 0 && _Unwind_GetCFA(context) > walk.boundary)
        walk.reachedBoundary = true;
    if (walk.count < kMaxFaultFrames)
        walk.frames[walk.count++] = reinterpret_cast<void*>(ip);
    if (walk.reachedBoundary)
        return walk.count < kMaxFaultFrames ? _URC_NO_REASON : _URC_END_OF_STACK;
    // A return address points after its call; the call itself tells whose code it is.
    if (!InOwnCode(beforeInstruction ? ip : ip - 1)) {
        walk.foreignFrame = true;
        return _URC_END_OF_STACK;
    }
    return _URC_NO_REASON;
}

[[noreturn]] void RaiseFault(int signal, int code, std::uintptr_t site,
                             std::vector<void*> backtrace)
{
    switch (signal) {
    case SIGSEGV:
        throw EAccessViolation("Access violation", site, std::move(backtrace));
    case SIGBUS:
        throw EBusError("Bus error", site, std::move(backtrace));
    case SIGILL:
        throw EPrivilege("Privileged instruction", site, std::move(backtrace));
    default:
        break;
    }
    switch (code) {
    case FPE_INTDIV:
        throw EDivByZero("Division by zero", site, std::move(backtrace));
    case FPE_INTOVF:
        throw EIntOverflow("Arithmetic overflow", site, std::move(backtrace));
    case FPE_FLTDIV:
        throw EZeroDivide("Division by zero", site, std::move(backtrace));
    case FPE_FLTOVF:
        throw EOverflow("Floating point overflow", site, std::move(backtrace));
    case FPE_FLTUND:
        throw EUnderflow("Floating point underflow", site, std::move(backtrace));
    default:
        throw EInvalidOp("Invalid floating point operation", site, std::move(backtrace));
    }
}

// A fault signal sent by another process (or by kill or sigqueue from this one) came from no
// instruction: it is noted here and reported from the event loop, where a failure may be raised.
struct SentSignal
{
    int signal;
    pid_t sender;
};

int sentSignalsRead = -1;
int sentSignalsWrite = -1;

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    default:
        return "SIGFPE";
    }
}

gboolean ReportSentSignal(gint fd, GIOCondition, gpointer)
{
    SentSignal sent;
    ssize_t count;
    do {
        count = read(fd, &sent, sizeof sent);
    } while (count < 0 && errno == EINTR);
    if (count != static_cast<ssize_t>(sizeof sent))
        return G_SOURCE_CONTINUE;
    return GuardedCall(G_SOURCE_CONTINUE, [&]() -> gboolean {
        throw EExternal(std::string("The signal ") + SignalName(sent.signal) +
                        " was sent to the program by process " + std::to_string(sent.sender));
    });
}

void NoteSentSignal(int signal, pid_t sender)
{
    const int savedErrno = errno;
    const SentSignal sent{signal, sender};
    // A full pipe drops the signal: the ones before it are still to be reported.
    [[maybe_unused]] const ssize_t written = write(sentSignalsWrite, &sent, sizeof sent);
    errno = savedErrno;
}

void OnProcessorFault(int signal, siginfo_t* info, void* context)
{
    if (info->si_code <= 0) {
        NoteSentSignal(signal, info->si_pid);
        return;
    }
    FaultFrames walk;
    walk.site = FaultingInstruction(context);
    walk.boundary = TFailureBoundary::Innermost();
    if (InOwnCode(walk.site) && walk.boundary != 0) {
        // The unwinder's first use may be this one: it keeps no state that wants preparing. It
        // finds the tables through _dl_find_object, which takes no lock and allocates nothing,
        // and the program is bound at load (-z now), so no import is resolved here.
        _Unwind_Backtrace(FollowFrame, &walk);
        if (walk.reachedBoundary && !walk.foreignFrame)
            RaiseFault(signal, info->si_code, walk.site,
                       std::vector<void*>(walk.frames, walk.frames + walk.count));
    }
    // A fault in code that cannot raise a failure (the toolkit's C code, the run-time), on a
    // processor whose signal context is not known here, or with no boundary that would catch it,
    // keeps its default action: the instruction runs again and
    // the process ends by the signal.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
}

} // namespace

void InstallProcessorFaultHandlers()
{
    int sentSignals[2];
    if (pipe2(sentSignals, O_CLOEXEC | O_NONBLOCK) == 0) {
        sentSignalsRead = sentSignals[0];
        sentSignalsWrite = sentSignals[1];
        g_unix_fd_add(sentSignalsRead, G_IO_IN, ReportSentSignal, nullptr);
    }
    struct sigaction action = {};
    action.sa_sigaction = OnProcessorFault;
    // SA_NODEFER: the handler is left by a throw, not a return, so the signal must not stay
    // blocked afterwards.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        sigaction(signal, &action, nullptr);
}

} // namespace components
