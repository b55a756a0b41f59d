// What an assistive tool needs to look at the program: a private session bus, the accessibility
// bus that the session bus starts on request (at-spi-bus-launcher, activated through org.a11y.Bus),
// and this process connected to it through libatspi, as a screen reader is.
#pragma once

#include "xdriver.h"

#include <atspi/atspi.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

namespace assistive {

// The buses, started once for the whole test process (libatspi connects once).
class Buses
{
public:
    Buses();
    ~Buses();
    Buses(const Buses&) = delete;
    Buses& operator=(const Buses&) = delete;

    // What a program needs to reach the same buses with the toolkit's accessibility bridge.
    void AddTo(xdriver::ProcessOptions& options) const;

private:
    pid_t busPid_ = -1;
    std::string sessionAddress_;
    std::string accessibilityAddress_;
};

// Holds a reference from libatspi; empty for "none".
struct Unref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Accessible = std::unique_ptr<AtspiAccessible, Unref>;

// Waits until condition() holds, letting libatspi take in what the buses bring meanwhile, and
// re-checking every few milliseconds for what no event announces (extents, for one). Fails at
// the deadline, or as soon as `program` ends.
void WaitUntil(const std::string& awaited, const std::function<bool()>& condition,
               const xdriver::Process& program,
               const xdriver::Deadline& deadline = xdriver::Deadline());

// The program's application object, once it has registered with the accessibility bus.
Accessible WaitForApplication(const xdriver::Process& program);

// Plain reads that fail the test with libatspi's message.
std::string Name(AtspiAccessible* accessible);
AtspiRole Role(AtspiAccessible* accessible);
int ChildCount(AtspiAccessible* accessible);
Accessible Child(AtspiAccessible* accessible, int index);
bool HasState(AtspiAccessible* accessible, AtspiStateType state);
xdriver::Rect Extents(AtspiAccessible* accessible);
// The deepest object at a point on screen, from `accessible` down; empty when none is there.
Accessible ObjectAt(AtspiAccessible* accessible, xdriver::Point point);
std::string ActionName(AtspiAccessible* accessible, int index);
int ActionCount(AtspiAccessible* accessible);
// Asks for the action and returns the program's answer.
bool DoAction(AtspiAccessible* accessible, int index);

} // namespace assistive
