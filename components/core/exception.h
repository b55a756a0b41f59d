// Failures of the component layer: exception objects that carry a message and where they arose.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace components {

// The code address that a call of this function returns to. As a default argument it is called
// by the code that makes a failure, whatever constructors of kinds lie in between.
__attribute__((noinline)) std::uintptr_t CallerAddress();

// The base of every failure the layer reports. Besides its message it records its throw site
// (the code address it was raised at) and a backtrace taken when it was made, because by the time
// a report runs, the stack that raised it is gone.
class Exception : public std::exception
{
public:
    explicit Exception(std::string message, std::uintptr_t site = CallerAddress());
    // For failures that did not come from a throw statement (processor faults): the faulting
    // instruction is the site, and the backtrace was taken from it.
    Exception(std::string message, std::uintptr_t site, std::vector<void*> backtrace);

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }
    std::uintptr_t Site() const { return site_; }
    const std::vector<void*>& Backtrace() const { return backtrace_; }
    // The class name shown in diagnostic lines, such as "EAbort".
    virtual const char* ClassName() const { return "Exception"; }

private:
    std::string message_;
    std::uintptr_t site_ = 0;
    std::vector<void*> backtrace_;
};

// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are names of classes.
// Kept as written: formatters of different releases lay out a class inside a macro differently.
// clang-format off
#define CORVANEL_EXCEPTION_KIND(Kind, Base)                                                        \
    class Kind : public Base                                                                       \
    {                                                                                              \
    public:                                                                                        \
        using Base::Base;                                                                          \
        const char* ClassName() const override { return #Kind; }                                   \
    };
// clang-format on
// NOLINTEND(bugprone-macro-parentheses)

// The silent kind: dropped by the failure report without a word.
CORVANEL_EXCEPTION_KIND(EAbort, Exception)
// A resource that must exist (a form description) was not found.
CORVANEL_EXCEPTION_KIND(EResNotFound, Exception)
// A form description or other structured data could not be read.
CORVANEL_EXCEPTION_KIND(EReadError, Exception)
// Picture data that cannot be decoded.
CORVANEL_EXCEPTION_KIND(EInvalidGraphic, Exception)

// Processor faults, raised at the faulting instruction.
CORVANEL_EXCEPTION_KIND(EExternal, Exception)
CORVANEL_EXCEPTION_KIND(EAccessViolation, EExternal)
CORVANEL_EXCEPTION_KIND(EBusError, EExternal)
CORVANEL_EXCEPTION_KIND(EPrivilege, EExternal)
CORVANEL_EXCEPTION_KIND(EIntError, EExternal)
CORVANEL_EXCEPTION_KIND(EDivByZero, EIntError)
CORVANEL_EXCEPTION_KIND(EIntOverflow, EIntError)
CORVANEL_EXCEPTION_KIND(EMathError, EExternal)
CORVANEL_EXCEPTION_KIND(EZeroDivide, EMathError)
CORVANEL_EXCEPTION_KIND(EOverflow, EMathError)
CORVANEL_EXCEPTION_KIND(EUnderflow, EMathError)
CORVANEL_EXCEPTION_KIND(EInvalidOp, EMathError)

#undef CORVANEL_EXCEPTION_KIND

} // namespace components
