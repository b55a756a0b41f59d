/*
 * Turns a timeout into a fixed end point on the steady clock, so changes to the system time
 * neither shorten nor stretch a wait.
 */
#include "wait.h"

#include <algorithm>
#include <climits>
#include <sstream>

namespace xdriver {

Deadline::Deadline(std::chrono::milliseconds timeout)
    : timeout_(timeout), end_(std::chrono::steady_clock::now() + timeout)
{
}

bool Deadline::Expired() const
{
    return std::chrono::steady_clock::now() >= end_;
}

int Deadline::RemainingMilliseconds() const
{
    const auto left = end_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    // Rounding up matters: 0.3 ms left becomes 1, whereas 0 would make poll return at once and its
    // caller spin until the deadline.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(milliseconds, INT_MAX));
}

DriverError Deadline::TimedOut(const std::string& awaited) const
{
    std::ostringstream message;
    message << "Timed out after " << std::chrono::duration<double>(timeout_).count()
            << " s waiting for " << awaited;
    return DriverError(message.str());
}

} // namespace xdriver
