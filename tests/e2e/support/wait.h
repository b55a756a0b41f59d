// Deadlines and failures of the end-to-end driver. Every wait in the driver is bounded by a
// deadline that only matters when the awaited thing never happens; it then fails with a
// DriverError that says what was awaited.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

namespace xdriver {

// Generous, so that only a real failure reaches it on a slow machine.
inline constexpr std::chrono::milliseconds kDefaultTimeout{15000};

class DriverError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Deadline
{
public:
    explicit Deadline(std::chrono::milliseconds timeout = kDefaultTimeout);

    bool Expired() const;
    // Milliseconds left, rounded up, as poll() takes them; 0 once expired.
    int RemainingMilliseconds() const;
    // The failure for a wait that reached this deadline: "Timed out after 15 s waiting for ...".
    DriverError TimedOut(const std::string& awaited) const;

private:
    std::chrono::milliseconds timeout_;
    std::chrono::steady_clock::time_point end_;
};

} // namespace xdriver
