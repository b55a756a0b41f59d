/*
 * Builds exceptions that carry their message, the site given and a stack trace.
 */
#include "components/core/exception.h"

#include "components/core/code_symbols.h"

#include <utility>

namespace components {

std::uintptr_t CallerAddress()
{
    return reinterpret_cast<std::uintptr_t>(
        __builtin_extract_return_addr(__builtin_return_address(0)));
}

// The trace shows where the exception is constructed, even if it is thrown later.
Exception::Exception(std::string message, std::uintptr_t site)
    : message_(std::move(message)), site_(site), backtrace_(CaptureBacktrace())
{
}

// Keeps a trace the caller already has.
Exception::Exception(std::string message, std::uintptr_t site, std::vector<void*> backtrace)
    : message_(std::move(message)), site_(site), backtrace_(std::move(backtrace))
{
}

} // namespace components
