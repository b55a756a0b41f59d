// Start-up, memory and idle benchmark: runs a program and the bare-GTK floor alternately on the
// current X display and compares what each costs to come up, to sit idle and to leave.
//
// Usage: startup-bench [--pairs N] [--warm-up N] [--idle-seconds S] PROGRAM FLOOR
//
// Every run starts the program afresh and measures, from the moment before fork():
//   map      the first MapNotify of its window titled "Corvanel";
//   settled  the last drawing into that window (any of its pixels, subwindows included, as the
//            server's Damage extension reports it) before kQuietMilliseconds pass with no drawing;
//            the client area is then captured and must equal the first warm-up run's capture,
//            and the idle windows that follow must see no drawing at all;
//   cpu      user + system time the process has used once settled;
//   rss      its peak resident set (VmHWM) after the idle windows;
//   wake-ups voluntary + involuntary context switches of all its threads over one idle window;
//   syscalls system calls of all its threads over a second idle window, counted by strace -c
//            (the first window runs untraced, as attaching a tracer wakes the process);
//   exit     from the XTest press of Escape to the end of the process (through its pidfd).
#include "process.h"
#include "wait.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using xdriver::Deadline;
using xdriver::DriverError;
using xdriver::Process;

constexpr const char* kTitle = "Corvanel";
// Drawing that follows its predecessor closer than this still belongs to bringing the window up.
constexpr int kQuietMilliseconds = 500;
constexpr std::chrono::milliseconds kRunTimeout{20000};

double NowMilliseconds()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int IgnoreError(Display*, XErrorEvent*)
{
    // Windows of other clients come and go between our requests about them.
    return 0;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number after "name:" in a /proc status text; 0 when missing.
long StatusField(const std::string& status, const std::string& name)
{
    const std::size_t at = status.find("\n" + name + ":");
    if (at == std::string::npos)
        return 0;
    return std::strtol(status.c_str() + at + name.size() + 2, nullptr, 10);
}

std::vector<std::string> TaskStatuses(pid_t pid)
{
    std::vector<std::string> statuses;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                statuses.push_back(ReadFile(tasks + "/" + entry->d_name + "/status"));
        closedir(dir);
    }
    return statuses;
}

long ContextSwitches(pid_t pid)
{
    long total = 0;
    for (const std::string& status : TaskStatuses(pid))
        total += StatusField(status, "voluntary_ctxt_switches") +
                 StatusField(status, "nonvoluntary_ctxt_switches");
    return total;
}

bool AllTasksTraced(pid_t pid, bool traced)
{
    const std::vector<std::string> statuses = TaskStatuses(pid);
    return !statuses.empty() &&
           std::all_of(statuses.begin(), statuses.end(), [traced](const std::string& status) {
               return (StatusField(status, "TracerPid") != 0) == traced;
           });
}

double CpuMilliseconds(pid_t pid)
{
    clockid_t clock;
    timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0)
        throw DriverError("Cannot read the CPU time of process " + std::to_string(pid));
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

std::string FindInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (const std::string candidate = folder + "/" + name; access(candidate.c_str(), X_OK) == 0)
            return candidate;
    throw DriverError(name + " is needed to count system calls and is not installed");
}

// The "calls" column of strace -c's total line; no line means no call.
long StraceTotal(const std::string& summary)
{
    std::istringstream lines(summary);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> columns;
        for (std::string word; words >> word;)
            columns.push_back(word);
        if (columns.size() >= 4 && columns.back() == "total")
            return std::strtol(columns[3].c_str(), nullptr, 10);
    }
    return 0;
}

struct Measurement
{
    double map = 0;
    double settled = 0;
    double cpu = 0;
    double rss = 0;
    double wakeUps = 0;
    double syscalls = 0;
    double exit = 0;
};

struct RunOutcome
{
    Measurement measured;
    // Same pixels as the reference frame.
    bool frameMatches = true;
    // Drawing the idle windows saw.
    int lateDrawings = 0;
};

class Bench
{
public:
    Bench()
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            throw DriverError("Cannot open the display: run under scripts/with-x.sh");
        root_ = DefaultRootWindow(display_);
        int errorBase, major, minor, eventBase;
        if (!XDamageQueryExtension(display_, &damageEventBase_, &errorBase))
            throw DriverError("The display has no Damage extension");
        XDamageQueryVersion(display_, &major, &minor);
        if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor))
            throw DriverError("The display has no XTest extension");
        XSetErrorHandler(IgnoreError);
        XSelectInput(display_, root_, SubstructureNotifyMask | PropertyChangeMask);
        // The pointer stays away from the window so that nothing in it lights up.
        XTestFakeMotionEvent(display_, DefaultScreen(display_), 0, 0, CurrentTime);
        XSync(display_, False);
        strace_ = FindInPath("strace");
    }

    ~Bench() { XCloseDisplay(display_); }

    RunOutcome Run(const std::string& program, std::optional<std::vector<char>>& reference,
                   int idleSeconds)
    {
        Forget();
        const double start = NowMilliseconds();
        Process process(xdriver::ProcessOptions{program});
        const pid_t pid = process.Pid();
        RunOutcome outcome;
        Measurement& m = outcome.measured;

        // Up to the first quiet stretch after the window has been drawn.
        const Deadline deadline(kRunTimeout);
        for (;;) {
            int timeout = deadline.RemainingMilliseconds();
            if (lastDrawing_ > 0)
                timeout = std::min(timeout,
                                   std::max(0, static_cast<int>(lastDrawing_ + kQuietMilliseconds -
                                                                NowMilliseconds() + 0.999)));
            if (lastDrawing_ > 0 && NowMilliseconds() >= lastDrawing_ + kQuietMilliseconds)
                break;
            if (deadline.Expired())
                throw Failure(process, "its window to be shown and drawn");
            WaitForEvents(timeout, &process);
        }
        m.map = mapped_ - start;
        m.settled = lastDrawing_ - start;
        m.cpu = CpuMilliseconds(pid);
        const std::vector<char> frame = CaptureClientArea();
        if (!reference)
            reference = frame;
        outcome.frameMatches = frame == *reference;

        // Idle, untraced: the wake-ups.
        const int drawingsBefore = drawings_;
        const long switchesBefore = ContextSwitches(pid);
        Idle(idleSeconds, process);
        m.wakeUps = static_cast<double>(ContextSwitches(pid) - switchesBefore);

        // Idle under strace: the system calls.
        Process tracer(
            xdriver::ProcessOptions{strace_, {"-c", "-f", "-q", "-p", std::to_string(pid)}});
        AwaitTracing(pid, true, tracer);
        Idle(idleSeconds, process);
        kill(tracer.Pid(), SIGINT);
        tracer.WaitForExit();
        AwaitTracing(pid, false, tracer);
        m.syscalls = static_cast<double>(StraceTotal(tracer.StandardError()));
        outcome.lateDrawings = drawings_ - drawingsBefore;

        m.rss = static_cast<double>(
                    StatusField(ReadFile("/proc/" + std::to_string(pid) + "/status"), "VmHWM")) /
                1024.0;

        // Escape goes to the window that has the focus, which the window manager gave ours.
        Window focus;
        int revert;
        XGetInputFocus(display_, &focus, &revert);
        if (!Within(focus, client_))
            throw Failure(process, "the window to have the keyboard focus");
        const KeyCode escape = XKeysymToKeycode(display_, XK_Escape);
        const double pressed = NowMilliseconds();
        XTestFakeKeyEvent(display_, escape, True, CurrentTime);
        XFlush(display_);
        pollfd ended{process.ExitNotificationFd(), POLLIN, 0};
        if (poll(&ended, 1, Deadline(kRunTimeout).RemainingMilliseconds()) != 1)
            throw Failure(process, "the process to end after Escape");
        m.exit = NowMilliseconds() - pressed;
        XTestFakeKeyEvent(display_, escape, False, CurrentTime);
        XSync(display_, False);
        if (const auto status = process.WaitForExit(); status != xdriver::ExitStatus::Exited(0))
            throw DriverError(process.Describe() + " " + status.Describe() + " after Escape");
        AwaitUnmanaged(client_);
        return outcome;
    }

private:
    void Forget()
    {
        for (const auto& [window, damage] : damages_)
            XDamageDestroy(display_, damage);
        damages_.clear();
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
        }
        client_ = 0;
        mapped_ = 0;
        lastDrawing_ = 0;
        drawings_ = 0;
    }

    DriverError Failure(const Process& process, const std::string& awaited)
    {
        std::string message = "Timed out waiting for " + awaited + " of " + process.Describe();
        if (const auto status = process.ExitedStatus())
            message += ", which " + status->Describe();
        return DriverError(message + "\n" + process.StandardError());
    }

    // Handles what arrives within timeout milliseconds.
    void WaitForEvents(int timeout, const Process* owner)
    {
        if (!XPending(display_)) {
            pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0},
                             {owner ? owner->ExitNotificationFd() : -1, POLLIN, 0}};
            poll(fds, 2, timeout);
            if (fds[1].revents & POLLIN)
                throw DriverError(owner->Describe() + " ended: " +
                                  owner->ExitedStatus().value_or(xdriver::ExitStatus{}).Describe() +
                                  "\n" + owner->StandardError());
        }
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            Handle(event);
        }
    }

    void Handle(const XEvent& event)
    {
        const double now = NowMilliseconds();
        if (event.type == CreateNotify && event.xcreatewindow.parent == root_ &&
            !event.xcreatewindow.override_redirect) {
            // Any new top-level window may become the program's: watch it from birth, as
            // drawing can begin the moment it is mapped.
            const Window window = event.xcreatewindow.window;
            XSelectInput(display_, window, StructureNotifyMask);
            damages_[window] = XDamageCreate(display_, window, XDamageReportNonEmpty);
        } else if (event.type == MapNotify && !client_ && damages_.contains(event.xmap.window)) {
            const Window window = event.xmap.window;
            if (Title(window) == kTitle) {
                client_ = window;
                mapped_ = now;
            } else {
                XDamageDestroy(display_, damages_[window]);
                damages_.erase(window);
            }
        } else if (event.type == DestroyNotify) {
            damages_.erase(event.xdestroywindow.window);
        } else if (event.type == damageEventBase_ + XDamageNotify) {
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            XDamageSubtract(display_, damage.damage, None, None);
            if (client_ && damage.drawable == client_) {
                lastDrawing_ = now;
                ++drawings_;
            }
        }
    }

    std::string Title(Window window)
    {
        XTextProperty text{};
        std::string title;
        if (XGetWMName(display_, window, &text) && text.value)
            title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
        if (text.value)
            XFree(text.value);
        return title;
    }

    bool Within(Window window, Window ancestor)
    {
        while (window && window != PointerRoot && window != root_) {
            if (window == ancestor)
                return true;
            Window rootReturn, parent, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, window, &rootReturn, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            window = parent;
        }
        return false;
    }

    std::vector<char> CaptureClientArea()
    {
        XWindowAttributes attributes;
        Window child;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(display_, client_, &attributes) ||
            !XTranslateCoordinates(display_, client_, root_, 0, 0, &x, &y, &child))
            throw DriverError("The window vanished before its pixels were read");
        XImage* image = XGetImage(display_, root_, x, y, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (!image)
            throw DriverError("The server refused to read the window's pixels");
        std::vector<char> bytes(image->data,
                                image->data + static_cast<std::size_t>(image->bytes_per_line) *
                                                  static_cast<std::size_t>(image->height));
        XDestroyImage(image);
        return bytes;
    }

    // Watches the window for seconds, counting whatever it draws meanwhile.
    void Idle(int seconds, const Process& process)
    {
        const Deadline window{std::chrono::seconds(seconds)};
        while (!window.Expired())
            WaitForEvents(window.RemainingMilliseconds(), &process);
    }

    // Waits until the tracer has attached to (or left) every thread of pid. No event announces
    // it, so /proc is read again every millisecond.
    void AwaitTracing(pid_t pid, bool traced, const Process& tracer)
    {
        const Deadline deadline(kRunTimeout);
        while (!AllTasksTraced(pid, traced)) {
            if (traced && tracer.ExitedStatus())
                throw DriverError("strace ended before attaching: " + tracer.StandardError());
            if (deadline.Expired())
                throw deadline.TimedOut(traced ? "strace to attach" : "strace to detach");
            WaitForEvents(1, nullptr);
        }
    }

    // Until the window manager has let go of the window, so the next run starts from the
    // same desktop.
    void AwaitUnmanaged(Window window)
    {
        const Atom clientList = XInternAtom(display_, "_NET_CLIENT_LIST", False);
        const Deadline deadline(kRunTimeout);
        for (;;) {
            Atom type;
            int format;
            unsigned long count = 0, after;
            unsigned char* data = nullptr;
            bool listed = false;
            if (XGetWindowProperty(display_, root_, clientList, 0, 1024, False, XA_WINDOW, &type,
                                   &format, &count, &after, &data) == Success &&
                data) {
                const auto* windows = reinterpret_cast<const unsigned long*>(data);
                listed = std::find(windows, windows + count, window) != windows + count;
                XFree(data);
            }
            if (!listed)
                return;
            if (deadline.Expired())
                throw deadline.TimedOut("the window manager to forget the window");
            WaitForEvents(deadline.RemainingMilliseconds(), nullptr);
        }
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    int damageEventBase_ = 0;
    std::string strace_;
    std::map<Window, Damage> damages_;
    Window client_ = 0;
    double mapped_ = 0;
    double lastDrawing_ = 0;
    int drawings_ = 0;
};

struct Metric
{
    const char* name;
    const char* unit;
    double Measurement::*field;
    // Budget for program median / floor median; for counts that must be zero, the limit itself.
    double limit;
    bool mustBeZero;
};

constexpr Metric kMetrics[] = {
    {"exec to map", "ms", &Measurement::map, 0, false},
    {"exec to settled", "ms", &Measurement::settled, 1.10, false},
    {"CPU when shown", "ms", &Measurement::cpu, 1.15, false},
    {"peak RSS", "MiB", &Measurement::rss, 1.10, false},
    {"idle wake-ups", "/3 s", &Measurement::wakeUps, 0, true},
    {"idle syscalls", "/3 s", &Measurement::syscalls, 0, true},
    {"Escape to exit", "ms", &Measurement::exit, 1.5, false},
};

struct Summary
{
    double min, median, max;
};

Summary Summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

std::string ProgramLabel(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

void PrintRun(int index, const std::string& label, const RunOutcome& outcome)
{
    const Measurement& m = outcome.measured;
    std::printf("%4d  %-12s %8.1f %8.1f %8.1f %8.1f %6.0f %6.0f %8.1f  %s%s\n", index,
                label.c_str(), m.map, m.settled, m.cpu, m.rss, m.wakeUps, m.syscalls, m.exit,
                outcome.frameMatches ? "same" : "DIFFERS",
                outcome.lateDrawings ? " (drew while idle)" : "");
    std::fflush(stdout);
}

int Main(int argc, char** argv)
{
    int pairs = 9;
    int warmUps = 1;
    int idleSeconds = 3;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--pairs" && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--warm-up" && i + 1 < argc)
            warmUps = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--idle-seconds" && i + 1 < argc)
            idleSeconds = std::max(1, std::atoi(argv[++i]));
        else
            programs.push_back(argument);
    }
    if (programs.size() != 2) {
        std::fprintf(stderr,
                     "Usage: %s [--pairs N] [--warm-up N] [--idle-seconds S] PROGRAM "
                     "FLOOR\n",
                     argv[0]);
        return 2;
    }

    Bench bench;
    std::optional<std::vector<char>> references[2];
    std::vector<Measurement> results[2];
    bool framesMatch = true;
    bool quietWhenIdle = true;
    std::printf("%d warm-up pair(s), then %d pairs, alternating; idle windows of %d s\n\n", warmUps,
                pairs, idleSeconds);
    std::printf("%4s  %-12s %8s %8s %8s %8s %6s %6s %8s  %s\n", "run", "program", "map ms",
                "settled", "cpu ms", "rss MiB", "wakes", "calls", "exit ms", "frame");
    for (int run = 0; run < warmUps + pairs; ++run) {
        for (int which = 0; which < 2; ++which) {
            const RunOutcome outcome = bench.Run(programs[which], references[which], idleSeconds);
            const bool counted = run >= warmUps;
            PrintRun(counted ? run - warmUps + 1 : 0, ProgramLabel(programs[which]), outcome);
            if (counted) {
                results[which].push_back(outcome.measured);
                framesMatch = framesMatch && outcome.frameMatches;
                quietWhenIdle = quietWhenIdle && outcome.lateDrawings == 0;
            }
        }
    }

    const std::string program = ProgramLabel(programs[0]);
    const std::string floor = ProgramLabel(programs[1]);
    std::printf("\n%-16s %-5s %-26s %-26s %7s  %s\n", "", "", (program + " min/median/max").c_str(),
                (floor + " min/median/max").c_str(), "ratio", "budget");
    bool withinBudget = true;
    for (const Metric& metric : kMetrics) {
        Summary summaries[2];
        for (int which = 0; which < 2; ++which) {
            std::vector<double> values;
            for (const Measurement& m : results[which])
                values.push_back(m.*metric.field);
            summaries[which] = Summarise(values);
        }
        const double ratio =
            summaries[1].median > 0 ? summaries[0].median / summaries[1].median : 0;
        std::string budget;
        if (metric.mustBeZero) {
            const bool met = summaries[0].median == 0;
            budget = met ? "0: met" : "0: OVER";
            withinBudget = withinBudget && met;
        } else if (metric.limit > 0) {
            const bool met = ratio <= metric.limit;
            char text[32];
            std::snprintf(text, sizeof text, "<= %.2f: %s", metric.limit, met ? "met" : "OVER");
            budget = text;
            withinBudget = withinBudget && met;
        }
        char columns[2][40];
        for (int which = 0; which < 2; ++which)
            std::snprintf(columns[which], sizeof columns[which], "%7.1f %7.1f %7.1f",
                          summaries[which].min, summaries[which].median, summaries[which].max);
        std::printf("%-16s %-5s %-26s %-26s %7.3f  %s\n", metric.name, metric.unit, columns[0],
                    columns[1], ratio, budget.c_str());
    }
    std::printf("\nframes equal to the first warm-up's: %s; drawing while idle: %s\n",
                framesMatch ? "all" : "NOT ALL", quietWhenIdle ? "none" : "SOME");
    std::printf("%s\n", withinBudget ? "Within budget." : "Over budget.");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Main(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "startup-bench: %s\n", failure.what());
        return 1;
    }
}
