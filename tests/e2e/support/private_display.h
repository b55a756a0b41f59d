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

// The window managers tests run under, as Debian installs them, each with its own way of taking
// the focus and raising a window on a press.
enum class WindowManager
{
    // openbox's configurations (scripts/openbox-config.sh). Its stock one less its key bindings,
    // as the shared test display runs it.
    OpenboxWithoutKeys,
    // Its stock configuration: a press in a window focuses and raises it through a grab of the
    // window manager's.
    Openbox,
    // Also one desktop, and no mouse bindings but a press in a window focusing and raising it.
    OpenboxFocusOnly,
    Metacity,
    Xfwm4,
};

const char* NameOf(WindowManager manager);
// Writes openbox's configuration of that kind into the configuration folder of its home
// ($XDG_CONFIG_HOME). Throws DriverError for a window manager other than openbox's kinds.
void WriteOpenboxConfiguration(WindowManager manager, const std::filesystem::path& configHome);
// Whether this machine has it: a release may no longer carry one.
bool IsInstalled(WindowManager manager);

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
    // Starts the window manager with a home of its own and returns once it manages the screen
    // (as session sees it).
    void StartWindowManager(XSession& session,
                            WindowManager manager = WindowManager::OpenboxWithoutKeys);
    // Ends the window manager and the server now, as the end of a session would.
    void Stop();

private:
    void AwaitManagingOfNewWindows(XSession& session, WindowManager manager);

    TempDir dir_;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> windowManager_;
    std::string name_;
};

} // namespace xdriver
