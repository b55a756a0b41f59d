// An X server of the test's own: Xvfb with a screen of the size a test needs (the shared test
// display has one size for all), and openbox on it once the test has set the server up.
#pragma once

#include "files.h"
#include "geometry.h"
#include "process.h"

#include <memory>
#include <string>

namespace xdriver {

class XSession;

class PrivateDisplay
{
public:
    // Starts the server and returns once it accepts clients.
    explicit PrivateDisplay(Size screen);
    // Ends the window manager and the server, and lets the server remove its socket and lock.
    // Every connection to the server must be closed before.
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N", for DISPLAY.
    const std::string& Name() const { return name_; }
    // Starts openbox with its stock configuration less its key bindings, as the shared display
    // runs it, and returns once it manages the screen (as session sees it).
    void StartWindowManager(XSession& session);
    // Ends the window manager and the server now, as the end of a session would.
    void Stop();

private:
    TempDir dir_;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> windowManager_;
    std::string name_;
};

} // namespace xdriver
