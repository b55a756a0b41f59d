// Which windows the server delivered button presses to, seen from outside the programs that
// received them (the RECORD extension): a press a window manager took for itself, by a grab of
// its own, never reached the program.
#pragma once

#include "x_session.h"

#include <vector>

namespace xdriver {

class PressRecord
{
public:
    // Records on the display of session, through connections of its own. Throws DriverError where
    // the server has no RECORD extension.
    explicit PressRecord(XSession& session);
    ~PressRecord();
    PressRecord(const PressRecord&) = delete;
    PressRecord& operator=(const PressRecord&) = delete;

    // The windows that presses of the button were delivered to since the last call, oldest first
    // (one press can reach several clients: a window manager's grab, then the window it lets the
    // press through to). Waits until the server has passed on what it recorded before the call.
    std::vector<WindowId> TakePresses(MouseButton button);

private:
    void Drain();

    XSession& session_;
    Display* control_ = nullptr;
    Display* data_ = nullptr;
    unsigned long context_ = 0;
    struct Delivery
    {
        unsigned button;
        WindowId window;
    };
    std::vector<Delivery> deliveries_;
};

// Whether window is the client window or lies inside it: the program's own, not its frame.
bool IsWithin(XSession& session, WindowId window, WindowId client);

} // namespace xdriver
