// Start-up, memory and idle benchmark: runs a program and the bare-GTK floor alternately on the
// current X display and compares what each costs to come up, to sit idle and to leave; then
// counts, for each, what does not depend on the machine's load: instructions (under valgrind's
// callgrind), X replies and round trips.
//
// Usage: startup-bench [--pairs N] [--warm-up N] [--idle-seconds S] [--counted-runs N]
//                      [--link-pairs N] [--link-delay-ms D] [--check] PROGRAM FLOOR
// (--counted-runs 0 leaves the counted runs out.)
//
// --check: exit status 1 when a budget of the counted figures is broken (the wall-clock ones
// are too noisy to fail on).
//
// Every run starts the program afresh and measures, from the moment before fork():
//   map      the first MapNotify of its window titled "Corvanel";
//   settled  the last drawing into that window (any of its pixels, subwindows included, as the
//            server's Damage extension reports it) before kQuietMilliseconds pass with no drawing;
//            the client area is then captured and must equal the first warm-up run's capture,
//            and the idle windows that follow must see no drawing at all;
//   cpu      user + system time the process has used once settled;
//   uss, pss its unique and proportional set sizes once settled (smaps_rollup), alone and again
//            with another C++ program running beside it (companion.cpp), as on a desktop;
//   rss      its peak resident set (VmHWM) after the idle windows;
//   wake-ups voluntary + involuntary context switches of all its threads over one idle window;
//   syscalls system calls of all its threads over a second idle window, counted by strace -c
//            (the first window runs untraced, as attaching a tracer wakes the process);
//   exit     from the XTest press of Escape to the end of the process (through its pidfd).
//
// The counted figures, medians of --counted-runs runs (3) of each program under callgrind and as
// many with the X counter (x-wait-count.so, see x_wait_count.c) preloaded:
//   instructions from exec to the settled window, per window resize (a scripted series) and per
//            pointer move over the buttons (another), and from the press of Escape to the end;
//   replies  X replies received until settled;
//   trips    blocking round trips until settled, from the press of Escape to the end, and from a
//            right press in the list to the shown menu, the first time and a later time.
// Last, --link-pairs pairs (3) run over a slow link (slow_link.cpp, --link-delay-ms each way, 20),
// timed as above: map, settled and Escape to exit as a remote display's user feels them.
// Under callgrind a phase ends once the process has used no CPU time and drawn nothing for a
// while: having no timer of its own, it then sleeps until the next event, so a dump taken by
// vgdb at any moment of that sleep holds the same count.
#include "files.h"
#include "process.h"
#include "process_memory.h"
#include "wait.h"
#include "x_tree.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using xdriver::Deadline;
using xdriver::DriverError;
using xdriver::Process;
using xdriver::ProcessMemory;
using xdriver::ProcField;
using xdriver::ReadFile;
using xdriver::ReadProcessMemory;

constexpr const char* kTitle = "Corvanel";
// Drawing that follows its predecessor closer than this still belongs to bringing the window up.
constexpr int kQuietMilliseconds = 500;
constexpr std::chrono::milliseconds kRunTimeout{20000};
// Under valgrind everything is some 50 times slower.
constexpr std::chrono::milliseconds kCountedRunTimeout{180000};
// A process that used no CPU time and drew nothing for this long waits for the next event.
constexpr int kStillMilliseconds = 300;

// Client sizes of the scripted resizes, ending at the designed size.
constexpr struct
{
    unsigned width, height;
} kResizes[] = {{800, 300},  {1200, 900}, {400, 160}, {699, 400},
                {1000, 185}, {500, 250},  {900, 700}, {699, 185}};
// The buttons at the designed size: left, width, height, and the tops.
constexpr int kButtonLeft = 603, kButtonWidth = 92, kButtonHeight = 22;
constexpr int kButtonTops[] = {8, 36, 64, 96, 128, 157};
// A point in the list, where a right press opens its menu.
constexpr int kListX = 200, kListY = 90;
// Where the slow link looks for a free display number.
constexpr int kFirstLinkDisplay = 150, kLastLinkDisplay = 199;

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

std::vector<std::string> TaskStatuses(pid_t pid)
{
    std::vector<std::string> statuses;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                try {
                    statuses.push_back(ReadFile(tasks + "/" + entry->d_name + "/status"));
                } catch (const DriverError&) {
                    // The thread ended after it was listed.
                }
        closedir(dir);
    }
    return statuses;
}

long ContextSwitches(pid_t pid)
{
    long total = 0;
    for (const std::string& status : TaskStatuses(pid))
        total += ProcField(status, "voluntary_ctxt_switches") +
                 ProcField(status, "nonvoluntary_ctxt_switches");
    return total;
}

// A thread that runs, or waits for a processor, uses no CPU time meanwhile either, but is not
// still.
bool AnyTaskRunnable(pid_t pid)
{
    const std::vector<std::string> statuses = TaskStatuses(pid);
    return std::any_of(statuses.begin(), statuses.end(), [](const std::string& status) {
        const std::size_t at = status.find("\nState:");
        const std::size_t letter =
            at == std::string::npos ? at : status.find_first_not_of(" \t", at + 7);
        return letter != std::string::npos && status[letter] == 'R';
    });
}

bool AllTasksTraced(pid_t pid, bool traced)
{
    const std::vector<std::string> statuses = TaskStatuses(pid);
    return !statuses.empty() &&
           std::all_of(statuses.begin(), statuses.end(), [traced](const std::string& status) {
               return (ProcField(status, "TracerPid") != 0) == traced;
           });
}

long long CpuNanoseconds(pid_t pid)
{
    clockid_t clock;
    timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0)
        throw DriverError("Cannot read the CPU time of process " + std::to_string(pid));
    return static_cast<long long>(used.tv_sec) * 1000000000LL + used.tv_nsec;
}

double CpuMilliseconds(pid_t pid)
{
    return static_cast<double>(CpuNanoseconds(pid)) / 1e6;
}

std::string FindInPath(const std::string& name, const std::string& neededFor)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (const std::string candidate = folder + "/" + name; access(candidate.c_str(), X_OK) == 0)
            return candidate;
    throw DriverError(name + " is needed to " + neededFor + " and is not installed");
}

// The folder of this executable, where the X counter is built beside it.
std::string OwnFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        throw DriverError("Cannot find the benchmark's own executable");
    const std::string self(path, static_cast<std::size_t>(length));
    return self.substr(0, self.find_last_of('/'));
}

// The event count of a callgrind output file ("totals:", or "summary:" in older formats).
double CallgrindTotal(const std::string& file)
{
    std::istringstream lines(ReadFile(file));
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("totals:") || line.starts_with("summary:"))
            return std::strtod(line.c_str() + line.find(':') + 1, nullptr);
    throw DriverError("No instruction total in " + file);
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
    double uss = 0;
    double pss = 0;
    double ussBeside = 0;
    double pssBeside = 0;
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

// What one program's counted run measured.
struct Counts
{
    double instructionsToSettled = 0;
    double instructionsPerResize = 0;
    double instructionsPerMove = 0;
    double instructionsToExit = 0;
    double replies = 0;
    double roundTrips = 0;
    double roundTripsToExit = 0;
    double roundTripsFirstMenu = 0;
    double roundTripsLaterMenu = 0;
};

double Mib(long kib)
{
    return static_cast<double>(kib) / 1024.0;
}

// The replies and round trips the X counter has counted so far.
struct XWaits
{
    std::uint64_t replies = 0;
    std::uint64_t roundTrips = 0;
};

XWaits ReadXWaits(const std::string& countFile, const Process& process)
{
    std::uint64_t waits[2] = {};
    std::ifstream in(countFile, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(waits), sizeof waits))
        throw DriverError("The X counter wrote nothing for " + process.Describe());
    return {waits[0], waits[1]};
}

// The program's window was already shown when this tool began to watch it (a loaded machine
// can keep the tool from reading the window's creation until then): when it was mapped and
// drawn is unknown, so the run is made again.
class MissedStart : public DriverError
{
public:
    using DriverError::DriverError;
};

// A helper program that tells through a named pipe when it is ready: started, and awaited until
// it says so. Ended with SIGTERM, so that it can clean up after itself.
class Helper
{
public:
    Helper(const std::string& folder, const std::string& program,
           std::vector<std::string> arguments)
    {
        const std::string fifo = folder + "/ready." + std::to_string(++started_);
        if (mkfifo(fifo.c_str(), 0600) != 0)
            throw DriverError("Cannot make " + fifo);
        // Opened before the helper starts, without blocking, so that its open for writing finds a
        // reader.
        const int ready = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        arguments.insert(arguments.begin(), fifo);
        process_.emplace(xdriver::ProcessOptions{program, std::move(arguments)});
        pollfd fds[2] = {{ready, POLLIN, 0}, {process_->ExitNotificationFd(), POLLIN, 0}};
        const Deadline deadline(kRunTimeout);
        char byte = 0;
        while (read(ready, &byte, 1) != 1) {
            fds[0].revents = fds[1].revents = 0;
            if (deadline.Expired() || poll(fds, 2, deadline.RemainingMilliseconds()) < 0 ||
                (fds[1].revents & POLLIN)) {
                close(ready);
                unlink(fifo.c_str());
                throw DriverError(process_->Describe() +
                                  " did not get ready: " + process_->StandardError());
            }
        }
        close(ready);
        unlink(fifo.c_str());
    }

    ~Helper()
    {
        if (!process_->ExitedStatus()) {
            kill(process_->Pid(), SIGTERM);
            process_->WaitForExit(Deadline(kRunTimeout));
        }
    }

    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    const Process& Running() const { return *process_; }

private:
    static inline int started_ = 0;
    std::optional<Process> process_;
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
        MovePointer(0, 0);
        strace_ = FindInPath("strace", "count system calls");
        valgrind_ = FindInPath("valgrind", "count instructions");
        vgdb_ = FindInPath("vgdb", "take callgrind's figures at a chosen moment");
        counter_ = OwnFolder() + "/x-wait-count.so";
        companion_ = OwnFolder() + "/companion";
        slowLink_ = OwnFolder() + "/slow-link";
        for (const std::string& built : {counter_, companion_, slowLink_})
            if (access(built.c_str(), R_OK) != 0)
                throw DriverError(built + " is missing: build bench/ first");
        char folder[] = "/tmp/startup-bench.XXXXXX";
        if (!mkdtemp(folder))
            throw DriverError("Cannot make a folder for the counts");
        folder_ = folder;
    }

    ~Bench()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        XCloseDisplay(display_);
    }

    RunOutcome Run(const std::string& program, std::optional<std::vector<char>>& reference,
                   int idleSeconds)
    {
        Forget();
        const double start = NowMilliseconds();
        Process process(xdriver::ProcessOptions{program});
        const pid_t pid = process.Pid();
        RunOutcome outcome;
        Measurement& m = outcome.measured;

        AwaitSettled(process);
        m.map = mapped_ - start;
        m.settled = lastDrawing_ - start;
        m.cpu = CpuMilliseconds(pid);
        const std::vector<char> frame = CaptureClientArea();
        if (!reference)
            reference = frame;
        outcome.frameMatches = frame == *reference;

        const ProcessMemory alone = ReadProcessMemory(pid);
        m.uss = Mib(alone.unique);
        m.pss = Mib(alone.proportional);
        {
            const Helper companion(folder_, companion_, {});
            const ProcessMemory beside = ReadProcessMemory(pid);
            m.ussBeside = Mib(beside.unique);
            m.pssBeside = Mib(beside.proportional);
        }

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

        m.rss = Mib(ReadProcessMemory(pid).peakResident);

        m.exit = Leave(process, Deadline(kRunTimeout));
        return outcome;
    }

    // X replies and blocking round trips counted by the preloaded X counter, in two runs: until
    // settled and from the press of Escape to the end; and from a right press in the list to the
    // shown menu, twice, then leaving the same way. The menu's run is apart so that the first key
    // is the first key in both.
    void CountXWaits(const std::string& program, Counts& counts)
    {
        const std::string countFile = folder_ + "/x-waits";
        const xdriver::ProcessOptions options{
            program, {}, {{"LD_PRELOAD", counter_}, {"X_WAIT_COUNT_FILE", countFile}}};
        const Deadline deadline(kRunTimeout);
        {
            Forget();
            std::filesystem::remove(countFile);
            Process process(options);
            AwaitSettled(process);
            AwaitStill(process, deadline);
            const XWaits settled = ReadXWaits(countFile, process);
            counts.replies = static_cast<double>(settled.replies);
            counts.roundTrips = static_cast<double>(settled.roundTrips);
            Leave(process, deadline);
            counts.roundTripsToExit =
                static_cast<double>(ReadXWaits(countFile, process).roundTrips - settled.roundTrips);
        }
        {
            Forget();
            std::filesystem::remove(countFile);
            Process process(options);
            AwaitSettled(process);
            AwaitStill(process, deadline);
            counts.roundTripsFirstMenu = RoundTripsToMenu(process, countFile, deadline);
            counts.roundTripsLaterMenu = RoundTripsToMenu(process, countFile, deadline);
            Leave(process, deadline);
        }
    }

    // Map, settled and Escape to exit over a slow link: the program talks to the display through
    // the delaying proxy; this tool watches the real display as always.
    Measurement RunOverLink(const std::string& program, const std::string& linkDisplay)
    {
        Forget();
        const double start = NowMilliseconds();
        Process process(xdriver::ProcessOptions{program, {}, {{"DISPLAY", linkDisplay}}});
        Measurement m;
        AwaitSettled(process);
        m.map = mapped_ - start;
        m.settled = lastDrawing_ - start;
        m.cpu = CpuMilliseconds(process.Pid());
        // Escape comes to a program that has finished starting, as a user's would: over the link
        // what it does after its last drawing takes longer than the quiet stretch.
        const Deadline deadline(kRunTimeout);
        AwaitStill(process, deadline);
        m.exit = Leave(process, deadline);
        return m;
    }

    // Starts the slow link on a free display number; its display name is `display`.
    std::unique_ptr<Helper> StartSlowLink(int delayMilliseconds, std::string& display)
    {
        const char* real = std::getenv("DISPLAY");
        if (!real || real[0] != ':')
            throw DriverError("The slow link needs a local display (:N), not " +
                              std::string(real ? real : "none"));
        const std::string target = "/tmp/.X11-unix/X" + std::to_string(std::atoi(real + 1));
        for (int number = kFirstLinkDisplay; number <= kLastLinkDisplay; ++number) {
            const std::string name = std::to_string(number);
            if (access(("/tmp/.X" + name + "-lock").c_str(), F_OK) == 0 ||
                access(("/tmp/.X11-unix/X" + name).c_str(), F_OK) == 0)
                continue;
            auto link = std::make_unique<Helper>(
                folder_, slowLink_,
                std::vector<std::string>{name, target, std::to_string(delayMilliseconds)});
            display = ":" + name;
            return link;
        }
        throw DriverError("No free display number for the slow link");
    }

    // Instructions under callgrind: from exec to the settled window, then the scripted resizes,
    // then the scripted pointer moves, each phase dumped once the process is still, and the
    // rest, from the press of Escape to the end, written when the process ends.
    void CountInstructions(const std::string& program, Counts& counts)
    {
        Forget();
        const std::string output = folder_ + "/callgrind." + std::to_string(++countedRuns_);
        Process process(
            xdriver::ProcessOptions{valgrind_,
                                    {"--tool=callgrind", "-q", "--log-file=" + output + ".log",
                                     "--callgrind-out-file=" + output, "--vgdb=yes",
                                     "--vgdb-prefix=" + folder_ + "/vgdb", program}});
        const Deadline deadline(kCountedRunTimeout);
        while (!client_ || drawings_ == 0) {
            if (missedStart_)
                throw MissedStart("Missed the start of " + process.Describe());
            if (deadline.Expired())
                throw Failure(process, "its window to be shown and drawn under callgrind");
            WaitForEvents(deadline.RemainingMilliseconds(), &process);
        }
        int part = 0;
        counts.instructionsToSettled = DumpWhenStill(process, output, part, deadline);

        for (const auto& size : kResizes) {
            XResizeWindow(display_, client_, size.width, size.height);
            XSync(display_, False);
            while (clientWidth_ != size.width || clientHeight_ != size.height) {
                if (deadline.Expired())
                    throw Failure(process, "the window to take its new size");
                WaitForEvents(deadline.RemainingMilliseconds(), &process);
            }
            AwaitStill(process, deadline);
        }
        counts.instructionsPerResize = DumpWhenStill(process, output, part, deadline) /
                                       static_cast<double>(std::size(kResizes));

        // Onto each button, a few pixels within it, on to the next; at last back out of the
        // window to where the pointer rests.
        int left = 0, top = 0;
        Window child;
        XTranslateCoordinates(display_, client_, root_, 0, 0, &left, &top, &child);
        int moves = 0;
        for (const int buttonTop : kButtonTops) {
            const int middle = top + buttonTop + kButtonHeight / 2;
            for (const int x : {kButtonLeft + kButtonWidth / 2, kButtonLeft + kButtonWidth / 4}) {
                MovePointer(left + x, middle);
                AwaitStill(process, deadline);
                ++moves;
            }
        }
        MovePointer(0, 0);
        ++moves;
        counts.instructionsPerMove = DumpWhenStill(process, output, part, deadline) / moves;

        Leave(process, deadline);
        counts.instructionsToExit = CallgrindTotal(output);
    }

private:
    // Moves the pointer into the list, then clicks the right button there (the menu opens on the
    // press; a release this soon after keeps it open, where one after half a second closes it, as
    // the server's times tell); returns the round trips from the press until the menu is shown
    // and the process still. The menu is then closed by a left click away from it and the window.
    double RoundTripsToMenu(const Process& process, const std::string& countFile,
                            const Deadline& deadline)
    {
        int left = 0, top = 0;
        Window child;
        XTranslateCoordinates(display_, client_, root_, 0, 0, &left, &top, &child);
        MovePointer(left + kListX, top + kListY);
        AwaitStill(process, deadline);
        const XWaits before = ReadXWaits(countFile, process);
        const int shown = popupsShown_;
        const int hidden = popupsHidden_;
        XTestFakeButtonEvent(display_, Button3, True, CurrentTime);
        XTestFakeButtonEvent(display_, Button3, False, CurrentTime);
        XSync(display_, False);
        while (popupsShown_ == shown) {
            if (deadline.Expired())
                throw Failure(process, "the list's menu to show");
            WaitForEvents(deadline.RemainingMilliseconds(), &process);
        }
        AwaitStill(process, deadline);
        if (popupsHidden_ != hidden)
            throw DriverError(process.Describe() + " closed its menu on the release of the click");
        const double trips =
            static_cast<double>(ReadXWaits(countFile, process).roundTrips - before.roundTrips);

        MovePointer(0, 0);
        XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
        XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
        XSync(display_, False);
        while (popupsHidden_ == hidden) {
            if (deadline.Expired())
                throw Failure(process, "the list's menu to close");
            WaitForEvents(deadline.RemainingMilliseconds(), &process);
        }
        AwaitStill(process, deadline);
        return trips;
    }

    void MovePointer(int x, int y)
    {
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        XSync(display_, False);
    }

    // Up to the first quiet stretch after the window has been drawn.
    void AwaitSettled(const Process& process)
    {
        const Deadline deadline(kRunTimeout);
        for (;;) {
            int timeout = deadline.RemainingMilliseconds();
            if (lastDrawing_ > 0)
                timeout = std::min(timeout,
                                   std::max(0, static_cast<int>(lastDrawing_ + kQuietMilliseconds -
                                                                NowMilliseconds() + 0.999)));
            if (missedStart_)
                throw MissedStart("Missed the start of " + process.Describe());
            if (lastDrawing_ > 0 && NowMilliseconds() >= lastDrawing_ + kQuietMilliseconds)
                return;
            if (deadline.Expired())
                throw Failure(process, "its window to be shown and drawn");
            WaitForEvents(timeout, &process);
        }
    }

    // Until the process has used no CPU time and its window has had no drawing for
    // kStillMilliseconds, everything we sent having reached the server first, and no thread of
    // it is running or waiting to run.
    void AwaitStill(const Process& process, const Deadline& deadline)
    {
        for (;;) {
            XSync(display_, False);
            WaitForEvents(0, &process);
            const long long cpu = CpuNanoseconds(process.Pid());
            const int drawings = drawings_;
            const Deadline still(std::chrono::milliseconds{kStillMilliseconds});
            while (!still.Expired())
                WaitForEvents(still.RemainingMilliseconds(), &process);
            XSync(display_, False);
            WaitForEvents(0, &process);
            if (CpuNanoseconds(process.Pid()) == cpu && drawings_ == drawings &&
                !AnyTaskRunnable(process.Pid()))
                return;
            if (deadline.Expired())
                throw Failure(process, "it to become still");
        }
    }

    // What callgrind counted since the last dump, once the process is still: dumped, and dumped
    // again after another still stretch until a dump finds nothing more done, so that work the
    // process had not finished when it first looked still is not left to the next phase.
    double DumpWhenStill(const Process& process, const std::string& output, int& part,
                         const Deadline& deadline)
    {
        AwaitStill(process, deadline);
        double total = Dump(process, output, ++part);
        for (;;) {
            AwaitStill(process, deadline);
            const double later = Dump(process, output, ++part);
            if (later == 0)
                return total;
            total += later;
        }
    }

    // Has callgrind write what it counted since the last dump into output.part and returns it.
    double Dump(const Process& process, const std::string& output, int part)
    {
        Process dump(xdriver::ProcessOptions{vgdb_,
                                             {"--vgdb-prefix=" + folder_ + "/vgdb",
                                              "--pid=" + std::to_string(process.Pid()), "dump"}});
        if (const auto status = dump.WaitForExit(Deadline(kRunTimeout));
            status != xdriver::ExitStatus::Exited(0))
            throw DriverError("vgdb " + status.Describe() + ": " + dump.StandardError());
        return CallgrindTotal(output + "." + std::to_string(part));
    }

    // Presses Escape (released only once the process has ended, so nothing handles the
    // release) and waits for a clean end; returns the milliseconds from press to end.
    double Leave(Process& process, const Deadline& deadline)
    {
        // Escape goes to the window that has the focus, which the window manager gave ours.
        Window focus;
        int revert;
        XGetInputFocus(display_, &focus, &revert);
        if (!xdriver::IsWithin(display_, focus, client_))
            throw Failure(process, "the window to have the keyboard focus");
        const KeyCode escape = XKeysymToKeycode(display_, XK_Escape);
        const double pressed = NowMilliseconds();
        XTestFakeKeyEvent(display_, escape, True, CurrentTime);
        XFlush(display_);
        pollfd ended{process.ExitNotificationFd(), POLLIN, 0};
        if (poll(&ended, 1, deadline.RemainingMilliseconds()) != 1)
            throw Failure(process, "the process to end after Escape");
        const double exit = NowMilliseconds() - pressed;
        XTestFakeKeyEvent(display_, escape, False, CurrentTime);
        XSync(display_, False);
        if (const auto status = process.WaitForExit(); status != xdriver::ExitStatus::Exited(0))
            throw DriverError(process.Describe() + " " + status.Describe() + " after Escape");
        AwaitUnmanaged(client_);
        return exit;
    }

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
        popups_.clear();
        clientWidth_ = clientHeight_ = 0;
        mapped_ = 0;
        lastDrawing_ = 0;
        drawings_ = 0;
        missedStart_ = false;
    }

    DriverError Failure(const Process& process, const std::string& awaited)
    {
        std::string message = "Timed out waiting for " + awaited + " of " + process.Describe();
        if (const auto status = process.ExitedStatus())
            message += ", which " + status->Describe();
        return DriverError(message + "\n" + WhatTheToolSaw() + process.StandardError());
    }

    // What this tool had seen of the program's window, and what the server says of every window
    // with its title: whether it exists, is mapped, managed (reparented by the window manager)
    // and drawn.
    std::string WhatTheToolSaw()
    {
        std::string seen = "seen: window " + std::to_string(client_) + ", " +
                           std::to_string(drawings_) + " drawing(s), " +
                           std::to_string(damages_.size()) + " top-level window(s) watched\n";
        Window rootReturn, parent;
        Window* frames = nullptr;
        unsigned frameCount = 0;
        if (!XQueryTree(display_, root_, &rootReturn, &parent, &frames, &frameCount))
            return seen;
        for (unsigned i = 0; i < frameCount; ++i) {
            std::vector<Window> candidates{frames[i]};
            Window* children = nullptr;
            unsigned childCount = 0;
            if (XQueryTree(display_, frames[i], &rootReturn, &parent, &children, &childCount)) {
                candidates.insert(candidates.end(), children, children + childCount);
                if (children)
                    XFree(children);
            }
            for (const Window window : candidates) {
                XWindowAttributes attributes;
                if (Title(window) != kTitle || !XGetWindowAttributes(display_, window, &attributes))
                    continue;
                static constexpr const char* kMapStates[] = {"unmapped", "unviewable", "viewable"};
                seen += "server: window " + std::to_string(window) + " " +
                        kMapStates[std::clamp(attributes.map_state, 0, 2)] +
                        (window == frames[i] ? ", a child of the root" : ", in a frame") +
                        (damages_.contains(window) ? ", watched" : ", not watched") + "\n";
            }
        }
        if (frames)
            XFree(frames);
        return seen;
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
            // Asked after the watch is in place: unmapped now, its map and every drawing will
            // be reported; already shown, both may have been missed.
            XWindowAttributes attributes;
            if (!client_ && XGetWindowAttributes(display_, window, &attributes) &&
                attributes.map_state != IsUnmapped && Title(window) == kTitle)
                missedStart_ = true;
        } else if (event.type == MapNotify && event.xmap.override_redirect &&
                   event.xmap.event == root_) {
            // A menu (or any other popup) of whichever client: only the measured one makes any
            // while it runs.
            popups_.push_back(event.xmap.window);
            ++popupsShown_;
        } else if (event.type == UnmapNotify && event.xunmap.event == root_ &&
                   std::erase(popups_, event.xunmap.window) > 0) {
            ++popupsHidden_;
        } else if (event.type == MapNotify && !client_ && damages_.contains(event.xmap.window)) {
            const Window window = event.xmap.window;
            if (Title(window) == kTitle) {
                client_ = window;
                mapped_ = now;
            } else {
                XDamageDestroy(display_, damages_[window]);
                damages_.erase(window);
            }
        } else if (event.type == ConfigureNotify && client_ && event.xconfigure.window == client_) {
            clientWidth_ = static_cast<unsigned>(event.xconfigure.width);
            clientHeight_ = static_cast<unsigned>(event.xconfigure.height);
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
    std::string valgrind_;
    std::string vgdb_;
    // The X counter loaded into the programs, the other C++ program run beside them, the slow
    // link, and where the counted runs leave their files.
    std::string counter_;
    std::string companion_;
    std::string slowLink_;
    std::string folder_;
    int countedRuns_ = 0;
    std::map<Window, Damage> damages_;
    Window client_ = 0;
    std::vector<Window> popups_;
    int popupsShown_ = 0;
    int popupsHidden_ = 0;
    unsigned clientWidth_ = 0;
    unsigned clientHeight_ = 0;
    double mapped_ = 0;
    double lastDrawing_ = 0;
    int drawings_ = 0;
    bool missedStart_ = false;
};

// How a figure's budget is judged: its ratio to the floor's, or its value, which must be 0, at
// most the limit, or at most the floor's and the limit.
enum class Budget
{
    Unbounded,
    Ratio,
    Zero,
    AtMost,
    FloorPlus,
};

// One figure of a run record, in `unit` once divided by `scale`.
template <typename Record> struct Metric
{
    using Figure = double Record::*;
    const char* name;
    const char* unit;
    Figure field;
    double scale;
    Budget budget;
    double limit;
    // Hardly moved by the machine's load, so that breaking the budget fails --check.
    bool counted;
};

// Settled and CPU time move by 10 % and more from run to run: the instruction counts stand in for
// them. Wake-ups and system calls are over one idle window each.
constexpr Metric<Measurement> kMetrics[] = {
    {"exec to map", "ms", &Measurement::map, 1, Budget::Unbounded, 0, false},
    {"exec to settled", "ms", &Measurement::settled, 1, Budget::Unbounded, 0, false},
    {"CPU when shown", "ms", &Measurement::cpu, 1, Budget::Unbounded, 0, false},
    // The program's own file is resident beyond the floor's (its code and resources, see
    // README.md); how much else of the libraries counts as unique depends on what else runs.
    {"USS when settled", "MiB", &Measurement::uss, 1, Budget::FloorPlus, 0.65, true},
    {"PSS when settled", "MiB", &Measurement::pss, 1, Budget::Unbounded, 0, true},
    {"USS, C++ program beside", "MiB", &Measurement::ussBeside, 1, Budget::Unbounded, 0, true},
    {"PSS, C++ program beside", "MiB", &Measurement::pssBeside, 1, Budget::Unbounded, 0, true},
    {"peak RSS", "MiB", &Measurement::rss, 1, Budget::Ratio, 1.05, true},
    {"idle wake-ups", "", &Measurement::wakeUps, 1, Budget::Zero, 0, true},
    {"idle syscalls", "", &Measurement::syscalls, 1, Budget::Zero, 0, true},
    {"Escape to exit", "ms", &Measurement::exit, 1, Budget::Ratio, 1.5, false},
};

constexpr Metric<Counts> kCountedMetrics[] = {
    {"instructions to settled", "M", &Counts::instructionsToSettled, 1e6, Budget::Ratio, 1.03,
     true},
    {"instructions per resize", "k", &Counts::instructionsPerResize, 1e3, Budget::Unbounded, 0,
     true},
    {"instructions per move", "k", &Counts::instructionsPerMove, 1e3, Budget::Unbounded, 0, true},
    {"instructions Escape to end", "M", &Counts::instructionsToExit, 1e6, Budget::Unbounded, 0,
     true},
    // The program asks, after its first paint, for what the first key needs (see README.md):
    // ten replies in six round trips more than the floor, which asks at the first key instead.
    {"X replies until settled", "", &Counts::replies, 1, Budget::FloorPlus, 10, true},
    {"round trips until settled", "", &Counts::roundTrips, 1, Budget::FloorPlus, 6, true},
    {"round trips Escape to end", "", &Counts::roundTripsToExit, 1, Budget::AtMost, 3, true},
    {"round trips to first menu", "", &Counts::roundTripsFirstMenu, 1, Budget::Ratio, 1.0, true},
    {"round trips to later menu", "", &Counts::roundTripsLaterMenu, 1, Budget::Ratio, 1.0, true},
};

// Over the slow link: what a remote display's user waits for; wall clock, so never failing.
constexpr Metric<Measurement> kLinkMetrics[] = {
    {"exec to map", "ms", &Measurement::map, 1, Budget::Unbounded, 0, false},
    {"exec to settled", "ms", &Measurement::settled, 1, Budget::Unbounded, 0, false},
    {"Escape to exit", "ms", &Measurement::exit, 1, Budget::Unbounded, 0, false},
};

// "<= 1.05: met", "0: OVER" or nothing; clears `met` when the budget is broken.
std::string JudgeBudget(Budget budget, double limit, double value, double floorValue, bool& met)
{
    char text[32] = "";
    if (budget == Budget::Zero) {
        met = value == 0;
        std::snprintf(text, sizeof text, "0: %s", met ? "met" : "OVER");
    } else if (budget == Budget::Ratio) {
        const double ratio = floorValue > 0 ? value / floorValue : 0;
        met = ratio <= limit;
        std::snprintf(text, sizeof text, "<= %.2f: %s", limit, met ? "met" : "OVER");
    } else if (budget == Budget::AtMost) {
        met = value <= limit;
        std::snprintf(text, sizeof text, "<= %g (value): %s", limit, met ? "met" : "OVER");
    } else if (budget == Budget::FloorPlus) {
        met = value <= floorValue + limit;
        std::snprintf(text, sizeof text, "<= floor + %g: %s", limit, met ? "met" : "OVER");
    } else {
        met = true;
    }
    return text;
}

// Makes a run again when its start was missed, a few times at most.
template <typename Action> auto Again(Action action)
{
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            return action();
        } catch (const MissedStart& missed) {
            if (attempt == kAttempts)
                throw;
            std::fprintf(stderr, "startup-bench: %s; starting it again\n", missed.what());
        }
    }
}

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

struct Verdict
{
    bool withinBudget = true;
    bool countedWithinBudget = true;
};

// One line per metric: min / median / max of both programs, the ratio of the medians and the
// budget; records[0] are the program's, records[1] the floor's.
template <typename Record, std::size_t Count>
void PrintMetrics(const Metric<Record> (&metrics)[Count], const std::vector<Record> (&records)[2],
                  const std::string& program, const std::string& floor, Verdict& verdict)
{
    std::printf("%-26s %-3s %-26s %-26s %7s  %s\n", "", "", (program + " min/median/max").c_str(),
                (floor + " min/median/max").c_str(), "ratio", "budget");
    for (const Metric<Record>& metric : metrics) {
        Summary summaries[2];
        char columns[2][40];
        for (int which = 0; which < 2; ++which) {
            std::vector<double> values;
            for (const Record& record : records[which])
                values.push_back(record.*metric.field / metric.scale);
            summaries[which] = Summarise(values);
            std::snprintf(columns[which], sizeof columns[which], "%8.5g %8.5g %8.5g",
                          summaries[which].min, summaries[which].median, summaries[which].max);
        }
        const double ratio =
            summaries[1].median > 0 ? summaries[0].median / summaries[1].median : 0;
        bool met = true;
        const std::string budget =
            JudgeBudget(metric.budget, metric.limit, summaries[0].median, summaries[1].median, met);
        verdict.withinBudget = verdict.withinBudget && met;
        if (metric.counted)
            verdict.countedWithinBudget = verdict.countedWithinBudget && met;
        std::printf("%-26s %-3s %-26s %-26s %7.3f  %s\n", metric.name, metric.unit, columns[0],
                    columns[1], ratio, budget.c_str());
    }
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
    bool check = false;
    int countedRuns = 3;
    int linkPairs = 3;
    int linkDelay = 20;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--pairs" && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--warm-up" && i + 1 < argc)
            warmUps = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--idle-seconds" && i + 1 < argc)
            idleSeconds = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--counted-runs" && i + 1 < argc)
            countedRuns = std::max(0, std::atoi(argv[++i]));
        else if (argument == "--link-pairs" && i + 1 < argc)
            linkPairs = std::max(0, std::atoi(argv[++i]));
        else if (argument == "--link-delay-ms" && i + 1 < argc)
            linkDelay = std::max(0, std::atoi(argv[++i]));
        else if (argument == "--check")
            check = true;
        else
            programs.push_back(argument);
    }
    if (programs.size() != 2) {
        std::fprintf(stderr,
                     "Usage: %s [--pairs N] [--warm-up N] [--idle-seconds S] [--counted-runs N] "
                     "[--link-pairs N] [--link-delay-ms D] [--check] PROGRAM FLOOR\n",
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
            const RunOutcome outcome =
                Again([&] { return bench.Run(programs[which], references[which], idleSeconds); });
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
    Verdict verdict;
    std::printf("\n");
    PrintMetrics(kMetrics, results, program, floor, verdict);
    std::printf("\nframes equal to the first warm-up's: %s; drawing while idle: %s\n",
                framesMatch ? "all" : "NOT ALL", quietWhenIdle ? "none" : "SOME");

    if (countedRuns > 0) {
        std::printf("\nCounted: instructions under callgrind, X waits with the counter preloaded; "
                    "%d run(s) each, alternating\n",
                    countedRuns);
        std::fflush(stdout);
        std::vector<Counts> counts[2];
        for (int run = 0; run < countedRuns; ++run) {
            for (int which = 0; which < 2; ++which) {
                Counts& measured = counts[which].emplace_back();
                Again([&] { bench.CountInstructions(programs[which], measured); });
                Again([&] { bench.CountXWaits(programs[which], measured); });
            }
        }
        PrintMetrics(kCountedMetrics, counts, program, floor, verdict);
    }

    if (linkPairs > 0) {
        std::string linkDisplay;
        const std::unique_ptr<Helper> link = bench.StartSlowLink(linkDelay, linkDisplay);
        std::printf("\nOver a slow link (%d ms each way, display %s): %d pairs, alternating\n",
                    linkDelay, linkDisplay.c_str(), linkPairs);
        std::fflush(stdout);
        std::vector<Measurement> overLink[2];
        for (int run = 0; run < linkPairs; ++run)
            for (int which = 0; which < 2; ++which)
                overLink[which].push_back(
                    Again([&] { return bench.RunOverLink(programs[which], linkDisplay); }));
        PrintMetrics(kLinkMetrics, overLink, program, floor, verdict);
    }

    std::printf("\n%s\n", verdict.withinBudget ? "Within budget." : "Over budget.");
    std::printf("Counted figures (memory, idle, instructions to settled, X waits): %s\n",
                verdict.countedWithinBudget ? "within budget." : "OVER BUDGET.");
    return check && !verdict.countedWithinBudget ? 1 : 0;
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
