// Which windows the server delivered button presses to, seen from outside the programs that
// received them (the RECORD extension): a press a window manager took for itself, by a grab of
// its own, never reached the program.
#pragma once

#include "x_session.h"

#include <utility>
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

    // Where a press went: the window and the client it was delivered to.
    struct Delivery
    {
        WindowId window;
        // The base of the client's resource ids (ClientOf its windows).
        unsigned long client;
    };

    // The deliveries of presses of the button since the last call, oldest first (one press can
    // reach several clients: a window manager's grab, then the window it lets the press through
    // to). Waits until the server has passed on what it recorded before the call.
    std::vector<Delivery> TakePresses(MouseButton button);
    // The client that made the window, as deliveries name it.
    unsigned long ClientOf(WindowId window) const;
    // Whether any of the presses reached the client that made the window.
    bool Reached(const std::vector<Delivery>& presses, WindowId window) const;

private:
    void Drain();

    XSession& session_;
    Display* control_ = nullptr;
    Display* data_ = nullptr;
    unsigned long context_ = 0;
    unsigned long resourceMask_ = 0;
    std::vector<std::pair<unsigned, Delivery>> deliveries_;
};

} // namespace xdriver
