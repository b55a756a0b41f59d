// Bad input of every kind the program takes in: arguments, the diagnostic log's name, toolkit
// options, the resource file beside the executable and the display. Each row gives what must
// happen: the window up or not, the exit status and what is printed; never a crash or a hang.
#include "xdriver.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace xdriver;
namespace fs = std::filesystem;

const std::string kFailures = std::string(CORVANEL_BUILD_DIR) + "/fixture_failures";

// Makes a file that no one can open for writing: read-only, and for root (who may write any
// read-only file) immutable as well.
void MakeUnwritable(const fs::path& path)
{
    WriteFile(path, "kept\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (geteuid() != 0)
        return;
    const int fd = open(path.c_str(), O_RDONLY);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0)
        close(fd);
}

void MakeWritableAgain(const fs::path& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0)
        close(fd);
}

// Whether a server accepts connections on the abstract socket named after a path (a zero byte,
// then the path), where the X library connects first: a server of another root or container that
// shares the network holds one while this file system shows nothing of it.
bool AbstractSocketListens(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = std::string(1, '\0') + path;
    if (name.size() > sizeof address.sun_path)
        throw DriverError("socket name too long: " + path);
    name.copy(address.sun_path, name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw DriverError("no socket");
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address),
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())) == 0;
    close(fd);
    return connected;
}

// A display number with no server behind it: no lock file, no socket file and no server on the
// socket's abstract twin.
std::string UnusedDisplay()
{
    for (int number = 90; number < 1000; ++number) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        if (!fs::exists(path) && !fs::exists("/tmp/.X" + std::to_string(number) + "-lock") &&
            !AbstractSocketListens(path))
            return ":" + std::to_string(number);
    }
    throw DriverError("no free display number");
}

struct BadInputCase
{
    const char* name;
    // Prepares the run in a fresh directory: files, arguments, environment.
    std::function<void(const TempDir& dir, ProcessOptions& options)> prepare;
    // The fixture program instead of Corvanel: its window raises a failure, whose report
    // writes diagnostic lines.
    bool reportAFailure = false;
    bool windowComesUp = true;
    int status = 0;
    // What standard output must hold exactly; for reports, what it must begin with.
    std::function<std::string(const TempDir& dir)> output;
    // Text standard error must contain, if any.
    std::string errorContains = {};
};

void PrintTo(const BadInputCase& given, std::ostream* out)
{
    *out << given.name;
}

std::string Nothing(const TempDir&)
{
    return "";
}

// A log the program cannot open: the message, then the lines on standard output.
std::function<std::string(const TempDir&)> CannotOpen(const std::string& name)
{
    return [name](const TempDir& dir) {
        std::string path = name;
        if (!path.empty() && path[0] != '/')
            path = (dir / path).string();
        return "Cannot open file: " + path + "\nTApplication.HandleException Access violation\n";
    };
}

void LogArgument(const TempDir& dir, ProcessOptions& options, const std::string& name)
{
    options.arguments.push_back("--debug-log=" + (name.empty() ? "" : (dir / name).string()));
}

// The program copied beside a resource file of its own.
void BesideResourceFile(const TempDir& dir, ProcessOptions& options, const std::string& content)
{
    fs::copy_file(CORVANEL_BINARY, dir / "prog");
    WriteFile(dir / "prog.gtkrc", content);
    options.program = dir / "prog";
}

const BadInputCase kCases[] = {
    {"TenThousandUnknownArguments",
     [](const TempDir&, ProcessOptions& options) {
         for (int i = 0; i < 10000; ++i)
             options.arguments.push_back("--unknown-" + std::to_string(i));
     },
     false, true, 0, Nothing},
    {"InvalidUtf8Argument",
     [](const TempDir&, ProcessOptions& options) {
         options.arguments = {"\xff\xfe\xc3", "--debug-log\xc0"};
     },
     false, true, 0, Nothing},
    {"LogWithEmptyName", [](const TempDir& dir, ProcessOptions& o) { LogArgument(dir, o, ""); },
     true, true, 0, CannotOpen("")},
    {"LogIsADirectory",
     [](const TempDir& dir, ProcessOptions& o) {
         fs::create_directory(dir / "folder");
         LogArgument(dir, o, "folder");
     },
     true, true, 0, CannotOpen("folder")},
    {"LogInAMissingDirectory",
     [](const TempDir& dir, ProcessOptions& o) { LogArgument(dir, o, "missing/log.txt"); }, true,
     true, 0, CannotOpen("missing/log.txt")},
    {"LogIsReadOnly",
     [](const TempDir& dir, ProcessOptions& o) {
         MakeUnwritable(dir / "read-only.log");
         LogArgument(dir, o, "read-only.log");
     },
     true, true, 0, CannotOpen("read-only.log")},
    {"LogIsAFifoWithNoReader",
     [](const TempDir& dir, ProcessOptions& o) {
         ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
         LogArgument(dir, o, "fifo");
     },
     true, true, 0, CannotOpen("fifo")},
    {"ToolkitOptionWithoutItsValue",
     [](const TempDir&, ProcessOptions& options) { options.arguments = {"--display"}; }, false,
     true, 0, Nothing, "Missing argument for --display"},
    {"EmptyResourceFile",
     [](const TempDir& dir, ProcessOptions& o) { BesideResourceFile(dir, o, ""); }, false, true, 0,
     Nothing},
    {"GarbageResourceFile",
     [](const TempDir& dir, ProcessOptions& o) {
         std::string garbage;
         for (int i = 0; i < 4096; ++i)
             garbage += static_cast<char>((i * 7919 + 13) % 256);
         BesideResourceFile(dir, o, garbage);
     },
     false, true, 0, Nothing},
    {"ResourceFileNamesAMissingEngine",
     [](const TempDir& dir, ProcessOptions& o) {
         BesideResourceFile(dir, o,
                            "style \"missing\" { engine \"no-such-engine\" { } }\n"
                            "widget_class \"*\" style \"missing\"\n");
     },
     false, true, 0, Nothing, "no-such-engine"},
    {"DisplayWithNoServer",
     [](const TempDir&, ProcessOptions& options) {
         options.setEnvironment["DISPLAY"] = UnusedDisplay();
     },
     false, false, 1, Nothing, "cannot open display"},
};

class BadInput : public testing::TestWithParam<BadInputCase>
{
protected:
    TempDir home_;
    TempDir dir_;
    XSession x_;
};

TEST_P(BadInput, HasTheOutcomeItShould)
{
    const BadInputCase& c = GetParam();
    ProcessOptions options;
    options.program = c.reportAFailure ? kFailures : CORVANEL_BINARY;
    options.setEnvironment["HOME"] = home_.Path().string();
    c.prepare(dir_, options);
    Process program(options);

    if (c.windowComesUp) {
        const WindowId window = x_.WaitForClientWindow(
            {c.reportAFailure ? "Failures" : "Corvanel", program.Pid()}, &program);
        if (c.reportAFailure) {
            // The first button raises a failure; its report writes the diagnostic lines.
            const Rect client = x_.ClientGeometry(window);
            x_.WaitForImage(client, "the fixture's buttons drawn",
                            [](const Image& image) { return image.DistinctColours() > 8; });
            x_.MovePointer({client.x + 100, client.y + 15});
            x_.Click();
            const WindowId box =
                x_.WaitForClientWindow({"fixture_failures", program.Pid()}, &program);
            const WindowId frame = x_.FrameOf(box);
            x_.TapKey(XK_Return);
            x_.WaitUntilClosed(box);
            x_.WaitUntilClosed(frame);
        }
        x_.Close(window);
    }
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(c.status));
    const std::string expected = c.output(dir_);
    const std::string output = program.StandardOutput();
    if (c.reportAFailure) {
        EXPECT_EQ(output.substr(0, expected.size()), expected) << output;
    } else {
        EXPECT_EQ(output, expected);
    }
    if (!c.errorContains.empty()) {
        EXPECT_NE(program.StandardError().find(c.errorContains), std::string::npos)
            << program.StandardError();
    }
    if (fs::exists(dir_ / "read-only.log")) {
        MakeWritableAgain(dir_ / "read-only.log");
        EXPECT_EQ(ReadFile(dir_ / "read-only.log"), "kept\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Program, BadInput, testing::ValuesIn(kCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Waits until a top-level window with the title is viewable on a display with no window
// manager, where windows are mapped as they are, not managed.
void WaitForTopLevelWindow(Display* display, const std::string& title, const Process& owner)
{
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    auto shown = [&] {
        Window rootReturn, parent, *children = nullptr;
        unsigned count = 0;
        bool found = false;
        if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes attributes;
                char* name = nullptr;
                if (XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable && XFetchName(display, children[i], &name) &&
                    name) {
                    found = title == name;
                    XFree(name);
                }
            }
            XFree(children);
        }
        return found;
    };
    const Deadline deadline;
    while (!shown()) {
        ASSERT_FALSE(deadline.Expired()) << "no window titled " << title;
        ASSERT_FALSE(owner.ExitedStatus()) << owner.Describe() << " ended";
        pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0},
                           {owner.ExitNotificationFd(), POLLIN, 0}};
        poll(waits, 2, deadline.RemainingMilliseconds());
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
}

// The X server going away under a running window: the toolkit ends the program itself, with
// no hang and no core dump.
TEST(XServerLoss, TheToolkitEndsTheProgram)
{
    TempDir home;
    // A bare server of the test's own (no window manager), which the test can take down.
    PrivateDisplay server({1280, 1024});
    Display* connection = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(connection, nullptr) << "cannot open " << server.Name();
    ProcessOptions options;
    options.program = CORVANEL_BINARY;
    options.setEnvironment["DISPLAY"] = server.Name();
    options.setEnvironment["HOME"] = home.Path().string();
    Process program(options);
    WaitForTopLevelWindow(connection, "Corvanel", program);
    XCloseDisplay(connection);
    server.Stop();
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(1));
}

} // namespace
