#include "private_display.h"

#include "x_session.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace xdriver {
namespace {

// The display number Xvfb writes to -displayfd once it serves. It writes the number and the line
// feed separately, and ends itself when the second write finds the pipe closed: read up to the
// line feed.
std::string ReadDisplayNumber(const std::filesystem::path& fifo)
{
    const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    std::string number;
    char next = 0;
    while (fd >= 0 && number.size() < 16) {
        const ssize_t length = read(fd, &next, 1);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0 || next == '\n')
            break;
        number += next;
    }
    if (fd >= 0)
        close(fd);
    return number;
}

bool Serves(const std::string& name)
{
    Display* display = XOpenDisplay(name.c_str());
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

// The root window's property that says the window manager has started up.
constexpr const char* kReady = "CORVANEL_TEST_WM_READY";

// Ends a process and what it started (a message bus of its own) as a session's end would, so
// that each cleans up after itself.
void Terminate(const std::unique_ptr<Process>& process)
{
    if (!process || process->ExitedStatus())
        return;
    kill(-process->Pid(), SIGTERM);
    try {
        process->WaitForExit();
    } catch (const DriverError&) {
        // Killed with its group when the Process goes.
    }
}

} // namespace

PrivateDisplay::PrivateDisplay(Size screen)
{
    const std::string geometry =
        std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24";
    // Xvfb picks a free display itself. Another server starting at the same moment can take the
    // same number from under it, so a server that then cannot be reached is replaced. -noreset:
    // the server keeps what a test set up (its monitors) when the last client leaves.
    for (int attempt = 0; attempt < 5 && name_.empty(); ++attempt) {
        const std::filesystem::path ready = dir_ / ("ready-" + std::to_string(attempt));
        if (mkfifo(ready.c_str(), 0600) != 0)
            throw DriverError("cannot make " + ready.string());
        ProcessOptions options;
        options.program = "/bin/sh";
        options.arguments = {"-c",
                             "exec Xvfb -displayfd 3 -screen 0 " + geometry +
                                 " -nolisten tcp -noreset 3>\"$0\"",
                             ready.string()};
        Terminate(server_);
        server_ = std::make_unique<Process>(options);
        const std::string number = ReadDisplayNumber(ready);
        if (!number.empty() && Serves(":" + number))
            name_ = ":" + number;
    }
    if (name_.empty())
        throw DriverError("no private X server could be started: " + server_->StandardError());
}

PrivateDisplay::~PrivateDisplay()
{
    Stop();
}

void PrivateDisplay::Stop()
{
    Terminate(windowManager_);
    Terminate(server_);
}

void PrivateDisplay::StartWindowManager(XSession& session, WindowManager manager)
{
    const std::filesystem::path home = dir_ / "home";
    const std::filesystem::path config = home / ".config";
    std::filesystem::create_directories(config);
    ProcessOptions options;
    options.program = "/bin/sh";
    // No assistive bus: none runs for the window manager, and it would start one.
    options.setEnvironment = {{"DISPLAY", name_},
                              {"HOME", home.string()},
                              {"XDG_CONFIG_HOME", config.string()},
                              {"NO_AT_BRIDGE", "1"}};
    switch (manager) {
    case WindowManager::OpenboxWithoutKeys:
    case WindowManager::Openbox:
    case WindowManager::OpenboxFocusOnly:
        WriteOpenboxConfiguration(manager, config);
        // openbox takes the redirection of the root window, and announces itself through
        // _NET_SUPPORTING_WM_CHECK, before it has started up; a window mapped in between is never
        // managed. Its start-up command runs once it has: that command marks the root window.
        options.arguments = {"-c",
                             std::string("exec openbox --sm-disable --startup 'xprop -root -f ") +
                                 kReady + " 32c -set " + kReady + " 1'"};
        break;
    case WindowManager::Metacity:
        // Its settings in memory: no settings service runs here.
        options.setEnvironment["GSETTINGS_BACKEND"] = "memory";
        options.arguments = {"-c", "exec metacity --sm-disable --no-composite"};
        break;
    case WindowManager::Xfwm4:
        // It reads its settings from a service on the session's message bus: a bus of its own.
        options.arguments = {"-c",
                             "exec dbus-run-session -- xfwm4 --compositor=off --sm-client-disable"};
        break;
    }
    windowManager_ = std::make_unique<Process>(options);
    // Those that read the screen's windows before they announce themselves handle a window
    // mapped later as a request, whenever it comes.
    const bool openbox = manager != WindowManager::Metacity && manager != WindowManager::Xfwm4;
    const char* const ready = openbox ? kReady : "_NET_SUPPORTING_WM_CHECK";
    session.WaitUntil(
        std::string(NameOf(manager)) + " to manage the screen",
        [&] { return !session.Cardinals(session.Root(), ready).empty(); }, Deadline(),
        windowManager_.get());
    if (!openbox)
        AwaitManagingOfNewWindows(session, manager);
}

void PrivateDisplay::AwaitManagingOfNewWindows(XSession& session, WindowManager manager)
{
    // These announce themselves before they take in the windows already on the screen, which
    // they frame without focusing: a window mapped in between would never get the focus. Once a
    // window mapped now is managed, that is over and later ones come as requests.
    Display* display = session.Connection();
    const Window probe = XCreateSimpleWindow(display, session.Root(), 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(display, probe);
    XFlush(display);
    const auto managed = [&] {
        const std::vector<WindowId> windows = session.ManagedWindows();
        return std::find(windows.begin(), windows.end(), probe) != windows.end();
    };
    session.WaitUntil(std::string(NameOf(manager)) + " to manage a new window", managed, Deadline(),
                      windowManager_.get());
    XDestroyWindow(display, probe);
    XFlush(display);
    session.WaitUntil(
        std::string(NameOf(manager)) + " to let go of a window destroyed",
        [&] { return !managed(); }, Deadline(), windowManager_.get());
}

const char* NameOf(WindowManager manager)
{
    switch (manager) {
    case WindowManager::OpenboxWithoutKeys:
        return "openbox without key bindings";
    case WindowManager::Openbox:
        return "openbox";
    case WindowManager::OpenboxFocusOnly:
        return "openbox focusing on a press alone";
    case WindowManager::Metacity:
        return "metacity";
    case WindowManager::Xfwm4:
        return "xfwm4";
    }
    return "a window manager";
}

bool IsInstalled(WindowManager manager)
{
    switch (manager) {
    case WindowManager::OpenboxWithoutKeys:
    case WindowManager::Openbox:
    case WindowManager::OpenboxFocusOnly:
        return access("/usr/bin/openbox", X_OK) == 0;
    case WindowManager::Metacity:
        return access("/usr/bin/metacity", X_OK) == 0;
    case WindowManager::Xfwm4:
        return access("/usr/bin/xfwm4", X_OK) == 0 &&
               access("/usr/bin/dbus-run-session", X_OK) == 0;
    }
    return false;
}

void WriteOpenboxConfiguration(WindowManager manager, const std::filesystem::path& configHome)
{
    const char* kind = nullptr;
    switch (manager) {
    case WindowManager::OpenboxWithoutKeys:
        kind = "without-keys";
        break;
    case WindowManager::Openbox:
        kind = "stock";
        break;
    case WindowManager::OpenboxFocusOnly:
        kind = "focus-only";
        break;
    case WindowManager::Metacity:
    case WindowManager::Xfwm4:
        throw DriverError(std::string(NameOf(manager)) + " takes no openbox configuration");
    }
    std::filesystem::create_directories(configHome / "openbox");
    ProcessOptions options;
    options.program = "/bin/sh";
    const std::filesystem::path script =
        std::filesystem::path(CORVANEL_SOURCE_DIR) / "scripts" / "openbox-config.sh";
    options.arguments = {"-c", "exec \"$0\" \"$1\" >\"$2\"", script.string(), kind,
                         (configHome / "openbox" / "rc.xml").string()};
    Process writer(options);
    if (writer.WaitForExit() != ExitStatus::Exited(0))
        throw DriverError("scripts/openbox-config.sh " + std::string(kind) +
                          " failed: " + writer.StandardError());
}

} // namespace xdriver
