#include "private_display.h"

#include "x_session.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Ends a process as a session's end would, so that it cleans up after itself.
void Terminate(const std::unique_ptr<Process>& process)
{
    if (!process || process->ExitedStatus())
        return;
    kill(process->Pid(), SIGTERM);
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

void PrivateDisplay::StartWindowManager(XSession& session)
{
    const std::filesystem::path config = dir_ / "home" / ".config";
    std::filesystem::create_directories(config / "openbox");
    // Every key a test types reaches the window under test: the stock configuration takes some
    // (Alt+Escape, among others) for itself.
    std::string rc = ReadFile("/etc/xdg/openbox/rc.xml");
    const std::size_t start = rc.find("<keyboard>");
    const std::size_t end = rc.find("</keyboard>");
    if (start == std::string::npos || end == std::string::npos)
        throw DriverError("openbox's stock configuration has no key bindings to leave out");
    rc.replace(start, end + std::string("</keyboard>").size() - start, "<keyboard></keyboard>");
    WriteFile(config / "openbox" / "rc.xml", rc);

    ProcessOptions options;
    options.program = "/bin/sh";
    // openbox takes the redirection of the root window, and announces itself through
    // _NET_SUPPORTING_WM_CHECK, before it has started up; a window mapped in between is never
    // managed. Its start-up command runs once it has: that command marks the root window.
    options.arguments = {"-c", std::string("exec openbox --sm-disable --startup 'xprop -root -f ") +
                                   kReady + " 32c -set " + kReady + " 1'"};
    options.setEnvironment = {{"DISPLAY", name_},
                              {"HOME", (dir_ / "home").string()},
                              {"XDG_CONFIG_HOME", config.string()}};
    windowManager_ = std::make_unique<Process>(options);
    session.WaitUntil(
        "openbox to manage the screen",
        [&] { return !session.Cardinals(session.Root(), kReady).empty(); }, Deadline(),
        windowManager_.get());
}

} // namespace xdriver
