// A seeded random-use soak: the program driven as a restless user and a busy desktop would, for a
// number of actions drawn from a seed, then ended by Escape, by its Exit button and by the window
// manager's close request (one run each, the same actions before each ending).
//
// Each action starts and ends with no button or key held and no menu open, and is followed by a
// _NET_WM_PING the program must answer within the deadline; then no pointer grab may be left and
// the window must be viewable. The soak runs its own window manager (see SoakWindowManager). Every
// so many actions the program's resident memory, its unique memory, the resident heap, other
// anonymous and file-backed memory and its open descriptors are printed. The program must stay
// alive, answer every ping, write nothing on standard error and end with status 0.
//
// Usage: soak [--seed N] [--actions N] [--sample-every N] [--ping-ms N]
//             [--ending escape|exit|close|all] [--quiet] [--launcher "COMMAND ARGS"]
//             [--smaps-to FOLDER] PROGRAM
// The same seed gives the same actions, printed one a line (unless --quiet); positions are drawn
// as fractions of the window's client area and mapped onto it when the action is taken.
#include "xdriver.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace xdriver;
using namespace std::chrono_literals;

constexpr const char* kTitle = "Corvanel";

struct Options
{
    std::uint64_t seed = 1;
    int actions = 2000;
    int sampleEvery = 100;
    std::chrono::milliseconds pingDeadline{5000};
    std::vector<std::string> endings = {"escape", "exit", "close"};
    bool quiet = false;
    // A program that runs the measured one (a heap profiler): its window is then found by title.
    std::vector<std::string> launcher;
    // Where each sample's copy of /proc/PID/smaps goes, when given.
    std::filesystem::path smapsFolder;
    std::filesystem::path program;
};

[[noreturn]] void Usage(const std::string& problem)
{
    std::cerr
        << "soak: " << problem << "\n"
        << "usage: soak [--seed N] [--actions N] [--sample-every N] [--ping-ms N]\n"
           "            [--ending escape|exit|close|all] [--quiet] [--launcher \"COMMAND ARGS\"]\n"
           "            PROGRAM\n";
    std::exit(2);
}

Options ReadOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage(argument + " needs a value");
            return argv[++i];
        };
        if (argument == "--seed")
            options.seed = std::stoull(value());
        else if (argument == "--actions")
            options.actions = std::stoi(value());
        else if (argument == "--sample-every")
            options.sampleEvery = std::max(1, std::stoi(value()));
        else if (argument == "--ping-ms")
            options.pingDeadline = std::chrono::milliseconds(std::stoi(value()));
        else if (argument == "--ending") {
            const std::string ending = value();
            if (ending == "all")
                options.endings = {"escape", "exit", "close"};
            else if (ending == "escape" || ending == "exit" || ending == "close")
                options.endings = {ending};
            else
                Usage("unknown ending " + ending);
        } else if (argument == "--quiet")
            options.quiet = true;
        else if (argument == "--smaps-to")
            options.smapsFolder = value();
        else if (argument == "--launcher") {
            std::istringstream words(value());
            for (std::string word; words >> word;)
                options.launcher.push_back(word);
        } else if (!argument.empty() && argument[0] == '-')
            Usage("unknown option " + argument);
        else
            options.program = argument;
    }
    if (options.program.empty())
        Usage("no program given");
    return options;
}

int OpenDescriptors(pid_t pid)
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        ++count;
    return count;
}

std::string Mib(long kib)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(kib) / 1024.0);
    return text;
}

// A place in the client area drawn as fractions of its size, so that the same draw lands on the
// same part of the window whatever size an earlier action left it at.
struct Spot
{
    double x = 0;
    double y = 0;
};

std::ostream& operator<<(std::ostream& out, const Spot& spot)
{
    char text[32];
    std::snprintf(text, sizeof text, "(%.3f,%.3f)", spot.x, spot.y);
    return out << text;
}

// Keys a user types at random; Escape only with a modifier (alone it ends the program, which each
// run does once, at its end), the menu keys only in the menu's own actions.
constexpr KeySymbol kKeys[] = {
    XK_a,         XK_z,      XK_m,         XK_1,      XK_space,  XK_Return, XK_Tab,
    XK_Up,        XK_Down,   XK_Left,      XK_Right,  XK_Home,   XK_End,    XK_Page_Up,
    XK_Page_Down, XK_Delete, XK_BackSpace, XK_Insert, XK_F1,     XK_F2,     XK_F5,
    XK_F12,       XK_slash,  XK_plus,      XK_minus,  XK_Escape,
};
constexpr KeySymbol kModifiers[] = {XK_Shift_L, XK_Control_L, XK_Alt_L,
                                    XK_Super_L, XK_Shift_R,   XK_Control_R};

// The actions, drawn from the seed alone; what they mean on the screen is worked out when taken.
struct Action
{
    enum Kind
    {
        Move,
        Click,
        MultiClick,
        Wheel,
        PressReleaseElsewhere,
        DragOutAndBack,
        MenuByMouse,
        MenuByKeyboard,
        Keys,
        Resize,
        IconifyRestore,
        WindowManagerRestart,
        FocusStolen,
        Ping,
    } kind = Move;
    std::vector<Spot> spots;
    int count = 0;
    int choice = 0;
    std::vector<KeySymbol> modifiers;
    KeySymbol key = 0;
    Size size;
};

const char* KindName(Action::Kind kind)
{
    static constexpr const char* kNames[] = {
        "move",
        "click",
        "multi-click",
        "wheel",
        "press-release-elsewhere",
        "drag-out-and-back",
        "menu-mouse",
        "menu-keyboard",
        "keys",
        "resize",
        "iconify-restore",
        "wm-restart",
        "focus-stolen",
        "ping",
    };
    return kNames[kind];
}

std::ostream& operator<<(std::ostream& out, const Action& action)
{
    out << KindName(action.kind);
    for (const Spot& spot : action.spots)
        out << ' ' << spot;
    if (action.count)
        out << " count=" << action.count;
    if (action.kind == Action::MenuByMouse || action.kind == Action::MenuByKeyboard ||
        action.kind == Action::Click || action.kind == Action::PressReleaseElsewhere ||
        action.kind == Action::Wheel)
        out << " choice=" << action.choice;
    for (KeySymbol modifier : action.modifiers)
        out << ' ' << XKeysymToString(modifier) << '+';
    if (action.key)
        out << (action.modifiers.empty() ? " " : "") << XKeysymToString(action.key);
    if (action.kind == Action::Resize)
        out << ' ' << action.size.width << 'x' << action.size.height;
    return out;
}

class ActionSource
{
public:
    explicit ActionSource(std::uint64_t seed) : random_(seed) {}

    Action Next()
    {
        // Weights: pointing and clicking most, the desktop's doings least.
        static constexpr int kWeights[] = {20, 16, 6, 4, 6, 5, 6, 4, 12, 6, 2, 1, 2, 2};
        std::discrete_distribution<int> kind(std::begin(kWeights), std::end(kWeights));
        Action action;
        action.kind = static_cast<Action::Kind>(kind(random_));
        switch (action.kind) {
        case Action::Move:
            action.spots = Spots(1 + Uniform(0, 7), -0.3, 1.3);
            break;
        case Action::Click:
            // 0: left, 1: middle in the list, 2: left beside the list, 3: left on the desktop.
            action.choice = Uniform(0, 3);
            action.spots = Spots(1, 0.0, 1.0);
            break;
        case Action::MultiClick:
            action.count = 2 + Uniform(0, 2);
            action.spots = Spots(1, 0.0, 1.0);
            break;
        case Action::Wheel:
            action.count = 1 + Uniform(0, 5);
            action.choice = Uniform(0, 1);
            action.spots = Spots(1, 0.0, 1.0);
            break;
        case Action::PressReleaseElsewhere:
            // Which button's place the press starts on, Exit (5) included.
            action.choice = Uniform(0, 5);
            action.spots = Spots(1, -0.3, 1.3);
            break;
        case Action::DragOutAndBack:
            action.spots = Spots(3, 0.0, 1.0);
            action.spots[1] = Outside();
            break;
        case Action::MenuByMouse:
            // 0: Escape, 1: first item, 2: second item, 3: a click outside, 4: opened again.
            action.choice = Uniform(0, 4);
            action.spots = Spots(2, 0.0, 1.0);
            break;
        case Action::MenuByKeyboard:
            // 0: Escape, 1: Return on the item reached, 2: Left, which closes nothing.
            action.choice = Uniform(0, 2);
            // Return chooses only once an item is reached: a menu opened by key has none yet.
            action.count = Uniform(action.choice == 1 ? 1 : 0, 4);
            action.key = Uniform(0, 1) ? XK_Menu : XK_F10;
            if (action.key == XK_F10)
                action.modifiers = {XK_Shift_L};
            break;
        case Action::Keys: {
            const int modifierCount = Uniform(0, 2);
            for (int i = 0; i < modifierCount; ++i) {
                const KeySymbol modifier = kModifiers[Uniform(0, std::size(kModifiers) - 1)];
                if (std::find(action.modifiers.begin(), action.modifiers.end(), modifier) ==
                    action.modifiers.end())
                    action.modifiers.push_back(modifier);
            }
            action.key = kKeys[Uniform(0, std::size(kKeys) - 1)];
            // Escape with Shift, Control or Alt held.
            if (action.key == XK_Escape &&
                std::none_of(action.modifiers.begin(), action.modifiers.end(),
                             [](KeySymbol modifier) { return modifier != XK_Super_L; }))
                action.modifiers.push_back(XK_Control_L);
            action.count = 1 + Uniform(0, 2);
            break;
        }
        case Action::Resize:
            action.size = {Uniform(120, 1100), Uniform(60, 800)};
            break;
        case Action::IconifyRestore:
        case Action::WindowManagerRestart:
        case Action::FocusStolen:
        case Action::Ping:
            break;
        }
        return action;
    }

private:
    int Uniform(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    double Fraction(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }
    std::vector<Spot> Spots(int count, double low, double high)
    {
        std::vector<Spot> spots;
        for (int i = 0; i < count; ++i) {
            const double x = Fraction(low, high);
            spots.push_back({x, Fraction(low, high)});
        }
        return spots;
    }
    // Beside the window on one of its four sides.
    Spot Outside()
    {
        const double along = Fraction(0.0, 1.0);
        const double off = Fraction(1.1, 1.4);
        switch (Uniform(0, 3)) {
        case 0:
            return {along, off};
        case 1:
            return {along, 1.0 - off};
        case 2:
            return {off, along};
        default:
            return {1.0 - off, along};
        }
    }

    std::mt19937_64 random_;
};

// One run of the program: started, driven through the actions, ended one way.
class Run
{
public:
    Run(XSession& x, const Options& options, const std::string& ending)
        : x_(x), options_(options), ending_(ending)
    {
        ProcessOptions process;
        process.program = options.program;
        if (!options.launcher.empty()) {
            process.program = options.launcher.front();
            process.arguments.assign(options.launcher.begin() + 1, options.launcher.end());
            process.arguments.push_back(options.program.string());
        }
        process.setEnvironment["HOME"] = home_.Path().string();
        process.unsetEnvironment = {"GTK2_RC_FILES", "GTK_RC_FILES", "GDK_NATIVE_WINDOWS"};
        program_ = std::make_unique<Process>(process);
        MoveTo({0, 0});
        if (options.launcher.empty()) {
            window_ = x_.WaitForClientWindow({kTitle, program_->Pid()}, program_.get());
            pid_ = program_->Pid();
        } else {
            window_ = x_.WaitForClientWindow({kTitle, std::nullopt}, program_.get(), Deadline(60s));
            pid_ = x_.WindowPid(window_).value_or(program_->Pid());
        }
        WaitForFocus();
    }

    // Takes one action and waits for the program to have handled it.
    void Take(const Action& action)
    {
        switch (action.kind) {
        case Action::Move:
            for (const Spot& spot : action.spots)
                MoveTo(OnScreen(spot));
            break;
        case Action::Click:
            if (action.choice == 3) {
                // On the desktop, which takes the focus; the user then brings the window back.
                MoveTo(OffWindow(action.spots[0]));
                x_.Click(MouseButton::Left);
                Activate();
            } else if (action.choice == 2) {
                // Left on the buttons' side of the form.
                MoveTo(AwayFromExit(OutsideList(action.spots[0])));
                x_.Click(MouseButton::Left);
            } else if (action.choice == 1) {
                // The middle button where the toolkit takes it: the list. (On the form's
                // background the press goes on to the window manager's frame.)
                MoveTo(InList(action.spots[0]));
                x_.Click(MouseButton::Middle);
            } else {
                MoveTo(AwayFromExit(InClient(action.spots[0])));
                x_.Click(MouseButton::Left);
            }
            break;
        case Action::MultiClick: {
            MoveTo(AwayFromExit(InClient(action.spots[0])));
            Display* display = x_.Connection();
            for (int i = 0; i < action.count; ++i) {
                XTestPress(display, 1, true);
                XTestPress(display, 1, false);
            }
            x_.PressButton(MouseButton::Left);
            x_.ReleaseButton(MouseButton::Left);
            break;
        }
        case Action::Wheel:
            MoveTo(AwayFromExit(InClient(action.spots[0])));
            for (int i = 0; i < action.count; ++i)
                x_.Click(action.choice ? MouseButton::WheelUp : MouseButton::WheelDown);
            break;
        case Action::PressReleaseElsewhere:
            MoveTo(ButtonCentre(action.choice));
            x_.PressButton(MouseButton::Left);
            MoveTo(AwayFromButton(action.choice, OnScreen(action.spots[0])));
            x_.ReleaseButton(MouseButton::Left);
            break;
        case Action::DragOutAndBack:
            MoveTo(AwayFromExit(InClient(action.spots[0])));
            x_.PressButton(MouseButton::Left);
            MoveTo(OnScreen(action.spots[1]));
            MoveTo(AwayFromExit(InClient(action.spots[2])));
            x_.ReleaseButton(MouseButton::Left);
            break;
        case Action::MenuByMouse:
            MenuByMouse(action);
            break;
        case Action::MenuByKeyboard:
            MenuByKeyboard(action);
            break;
        case Action::Keys:
            for (int i = 0; i < action.count; ++i)
                x_.TapCombination(action.modifiers, action.key);
            break;
        case Action::Resize:
            x_.RequestClientSize(window_, action.size);
            break;
        case Action::IconifyRestore:
            XIconifyWindow(x_.Connection(), window_, DefaultScreen(x_.Connection()));
            XSync(x_.Connection(), False);
            x_.WaitUntil(
                "the window to be iconified", [&] { return !x_.WindowIsViewable(window_); },
                Deadline(), program_.get());
            Activate();
            break;
        case Action::WindowManagerRestart:
            RestartWindowManager();
            break;
        case Action::FocusStolen:
            StealFocus();
            break;
        case Action::Ping:
            x_.Ping(window_, program_.get(), Deadline(options_.pingDeadline));
            break;
        }
        x_.Ping(window_, program_.get(), Deadline(options_.pingDeadline));
        CheckQuiet();
        if (x_.PointerIsGrabbed())
            throw DriverError("the pointer is still grabbed after the action");
        if (!x_.WindowIsViewable(window_))
            throw DriverError("the window is not viewable after the action");
    }

    void Sample(int taken)
    {
        const ProcessMemory memory = ReadProcessMemory(pid_);
        std::cout << "sample " << ending_ << " actions=" << taken << " rss=" << Mib(memory.resident)
                  << " uss=" << Mib(memory.unique) << " heap=" << Mib(memory.heap)
                  << " anon=" << Mib(memory.otherAnonymous) << " file=" << Mib(memory.fileBacked)
                  << " fds=" << OpenDescriptors(pid_) << std::endl;
        if (!options_.smapsFolder.empty())
            WriteFile(options_.smapsFolder / ("smaps-" + ending_ + "-" + std::to_string(taken)),
                      ReadFile("/proc/" + std::to_string(pid_) + "/smaps"));
    }

    // Ends the program its run's way and checks that it left with status 0 and nothing said.
    void End()
    {
        if (ending_ == "escape") {
            EnsureFocus();
            x_.TapKey(XK_Escape);
        } else if (ending_ == "exit") {
            MoveTo(ButtonCentre(5));
            x_.Click(MouseButton::Left);
        } else {
            x_.Close(window_);
        }
        const ExitStatus status = program_->WaitForExit(Deadline(15s));
        std::cout << "right clicks in the list that reached the program and opened no menu: "
                  << menuRetries_
                  << "; that the window manager took itself: " << pressesTheWindowManagerTook_
                  << std::endl;
        // A launcher has its say on standard error once the program has ended.
        if (!options_.launcher.empty())
            return;
        if (status != ExitStatus::Exited(0))
            throw DriverError("ended by " + ending_ + " with " + status.Describe() +
                              "; standard error: " + program_->StandardError());
        CheckQuiet();
    }

    // Whether some client holds the keyboard: found by trying to grab it, let go at once when
    // that succeeds.
    bool KeyboardIsGrabbed()
    {
        Display* display = x_.Connection();
        const int status =
            XGrabKeyboard(display, x_.Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (status == GrabSuccess)
            XUngrabKeyboard(display, CurrentTime);
        XSync(display, False);
        return status == AlreadyGrabbed;
    }

    // What a failure report needs: where the focus, the window and its menus are.
    std::string Describe()
    {
        std::ostringstream out;
        out << "window 0x" << std::hex << window_ << ", keyboard focus 0x" << x_.KeyboardFocus()
            << ", frame 0x" << x_.FrameOf(window_) << std::dec << ", client "
            << x_.ClientGeometry(window_) << ", viewable " << x_.WindowIsViewable(window_)
            << ", popups " << x_.ViewablePopups().size() << ", pointer grabbed "
            << x_.PointerIsGrabbed() << ", keyboard grabbed " << KeyboardIsGrabbed()
            << ", keys down";
        char keys[32];
        XQueryKeymap(x_.Connection(), keys);
        for (int code = 8; code < 256; ++code)
            if (keys[code / 8] & (1 << (code % 8)))
                out << ' '
                    << XKeysymToString(
                           XkbKeycodeToKeysym(x_.Connection(), static_cast<KeyCode>(code), 0, 0));
        return out.str();
    }

private:
    static void XTestPress(Display* display, unsigned button, bool down);

    Rect Client() { return x_.ClientGeometry(window_); }

    // The pointer moved there, kept on the screen: a window larger than the room below it reaches
    // past the screen's edge until the window manager moves it up.
    void MoveTo(Point point)
    {
        const Size screen = x_.ScreenSize();
        x_.MovePointer(
            {std::clamp(point.x, 0, screen.width - 1), std::clamp(point.y, 0, screen.height - 1)});
    }

    Point OnScreen(const Spot& spot)
    {
        const Rect client = Client();
        const Size screen = x_.ScreenSize();
        const int x = client.x + static_cast<int>(spot.x * client.width);
        const int y = client.y + static_cast<int>(spot.y * client.height);
        return {std::clamp(x, 0, screen.width - 1), std::clamp(y, 0, screen.height - 1)};
    }

    Point InClient(const Spot& spot)
    {
        const Rect client = Client();
        return {client.x + std::clamp(static_cast<int>(spot.x * client.width), 0, client.width - 1),
                client.y +
                    std::clamp(static_cast<int>(spot.y * client.height), 0, client.height - 1)};
    }

    // Off the window and its frame: the desktop, where a left click does nothing.
    Point OffWindow(const Spot& spot)
    {
        const Rect frame = x_.FrameGeometry(window_);
        const Size screen = x_.ScreenSize();
        Point point{static_cast<int>(spot.x * (screen.width - 1)),
                    static_cast<int>(spot.y * (screen.height - 1))};
        if (frame.Contains(point))
            point.y = frame.y + frame.height + 5 < screen.height ? frame.y + frame.height + 5
                                                                 : std::max(0, frame.y - 5);
        if (frame.Contains(point))
            point = {0, 0};
        return point;
    }

    // The list's place (its frame included) at the current client size.
    Rect List()
    {
        const Rect client = Client();
        return {client.x + 8, client.y + 8, client.width - 104, client.height - 14};
    }

    // A command button's place: Start keeps its distance to the top, Exit to the bottom, the four
    // between the share of the height their centres have at the designed height of 185.
    Rect ButtonPlace(int index)
    {
        static constexpr int kDesignedTops[] = {8, 36, 64, 96, 128, 157};
        constexpr int kHeight = 22;
        const Rect client = Client();
        int top = kDesignedTops[index];
        if (index == 5)
            top = client.height - (185 - top);
        else if (index > 0)
            top =
                static_cast<int>((top + kHeight / 2.0) * client.height / 185.0 + 0.5) - kHeight / 2;
        return {client.x + client.width - 96, client.y + top, 92, kHeight};
    }

    Point ButtonCentre(int index) { return ButtonPlace(index).Center(); }

    // A point moved off the Exit button (and a margin round it), so that no action but the ending
    // clicks it.
    Point AwayFromExit(Point point) { return AwayFromButton(5, point); }

    Point AwayFromButton(int index, Point point)
    {
        const Rect button = ButtonPlace(index);
        const Rect margin{button.x - 4, button.y - 4, button.width + 8, button.height + 8};
        if (margin.Contains(point))
            point.y = margin.y - 1 > Client().y ? margin.y - 1 : margin.y + margin.height;
        return point;
    }

    // In the client area, outside the list: the buttons' column or the margins.
    Point OutsideList(const Spot& spot)
    {
        const Rect client = Client();
        const Rect list = List();
        const int x =
            list.x + list.width +
            static_cast<int>(spot.x * (client.x + client.width - list.x - list.width - 1));
        return {x, InClient(spot).y};
    }

    void WaitForFocus() { x_.WaitForKeyboardFocus(window_, program_.get()); }

    // Keys go to the window with the focus; a click on the desktop takes it from the window, so
    // before the keys that must reach the program, the user brings the window back.
    void EnsureFocus()
    {
        try {
            x_.WaitForKeyboardFocus(window_, program_.get(), Deadline(200ms));
        } catch (const DriverError&) {
            Activate();
        }
    }

    // Asks the window manager to show the window and give it the focus, as a task bar does; asked
    // again while the focus does not come, as a manager that has just started may not be ready.
    void Activate()
    {
        Display* display = x_.Connection();
        for (int attempt = 1;; ++attempt) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window_;
            event.xclient.message_type = x_.GetAtom("_NET_ACTIVE_WINDOW");
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2; // source: a pager
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, x_.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &event);
            XSync(display, False);
            try {
                x_.WaitUntilViewable(window_, Deadline(3s));
                x_.WaitForKeyboardFocus(window_, program_.get(), Deadline(3s));
                return;
            } catch (const DriverError&) {
                if (attempt == 5)
                    throw;
            }
        }
    }

    void WaitForMenuClosed(WindowId menu)
    {
        x_.PollUntil(
            "the menu to close",
            [&] {
                const std::vector<WindowId> popups = x_.ViewablePopups();
                return std::find(popups.begin(), popups.end(), menu) == popups.end();
            },
            Deadline(), program_.get());
    }

    bool MenuIsOpen(WindowId menu)
    {
        const std::vector<WindowId> popups = x_.ViewablePopups();
        return std::find(popups.begin(), popups.end(), menu) != popups.end();
    }

    // The toolkit lets a menu ignore the release of a click that comes within half a second of its
    // opening, so a quick user clicks again.
    void ClickUntilClosed(MouseButton button, WindowId menu)
    {
        for (int attempt = 1; attempt <= 20; ++attempt) {
            x_.Click(button);
            x_.Ping(window_, program_.get(), Deadline(options_.pingDeadline));
            if (!MenuIsOpen(menu))
                return;
        }
        WaitForMenuClosed(menu);
    }

    // A right click where the pointer is, in the list. While no menu opens, clicked again, and
    // before the last try a left click there first, as a user would do; each try that opened no
    // menu is counted and told. A press the window manager kept for itself (while it animates a
    // restore, or before a resized frame has caught up) never reached the program: it is told
    // apart, and clicked again without counting as a try, a few times at most.
    WindowId OpenMenuByRightClick()
    {
        constexpr int kClicks = 3;
        constexpr int kMostTakenByTheWindowManager = 5;
        int taken = 0;
        for (int click = 1;; ++click) {
            if (click == kClicks) {
                x_.Click(MouseButton::Left);
                x_.Ping(window_, program_.get(), Deadline(options_.pingDeadline));
            }
            presses_.TakePresses(MouseButton::Right);
            x_.Click(MouseButton::Right);
            x_.Ping(window_, program_.get(), Deadline(options_.pingDeadline));
            try {
                const WindowId menu =
                    x_.WaitForNewPopup({}, Deadline(click < kClicks ? 3s : 15s), program_.get());
                if (click > 1)
                    std::cout << "note: the menu opened at right click " << click << std::endl;
                return menu;
            } catch (const DriverError& failure) {
                const std::vector<PressRecord::Delivery> reached =
                    presses_.TakePresses(MouseButton::Right);
                if (taken < kMostTakenByTheWindowManager && TakenByTheWindowManager(reached)) {
                    ++taken;
                    ++pressesTheWindowManagerTook_;
                    std::cout << "note: the window manager took right click " << click
                              << " itself: delivered to";
                    for (const PressRecord::Delivery& delivery : reached)
                        std::cout << " 0x" << std::hex << delivery.window << std::dec
                                  << (delivery.window == x_.Root() ? " (the root window)" : "");
                    std::cout << ", none of the program's windows" << std::endl;
                    --click;
                    continue;
                }
                if (click == kClicks)
                    throw DriverError(std::string(failure.what()) + "; by Shift+F10 the menu " +
                                      (MenuOpensByKeyboard() ? "opens" : "does not open either"));
                ++menuRetries_;
                std::cout << "note: no menu after right click " << click
                          << ", which reached the program (" << Describe() << ")" << std::endl;
            }
        }
    }

    // Whether only the window manager received the press: its grab held the pointer and it let
    // the press go no further. A press no client received is not taken by it.
    bool TakenByTheWindowManager(const std::vector<PressRecord::Delivery>& reached)
    {
        const std::vector<long> check = x_.Cardinals(x_.Root(), "_NET_SUPPORTING_WM_CHECK");
        if (reached.empty() || check.empty())
            return false;
        const unsigned long manager = presses_.ClientOf(static_cast<WindowId>(check.front()));
        return std::all_of(
            reached.begin(), reached.end(),
            [&](const PressRecord::Delivery& delivery) { return delivery.client == manager; });
    }

    // For a failure report: whether the menu opens from the keyboard where a right press did not.
    bool MenuOpensByKeyboard()
    {
        EnsureFocus();
        x_.TapCombination({XK_Shift_L}, XK_F10);
        try {
            x_.WaitForNewPopup({}, Deadline(3s), program_.get());
            return true;
        } catch (const DriverError&) {
            return false;
        }
    }

    void MenuByMouse(const Action& action)
    {
        const Point press = AwayFromExit(InList(action.spots[0]));
        MoveTo(press);
        const WindowId menu = OpenMenuByRightClick();
        switch (action.choice) {
        case 0:
            x_.TapKey(XK_Escape);
            break;
        case 1:
        case 2: {
            const Rect place = x_.ClientGeometry(menu);
            const int itemHeight = place.height / 2;
            MoveTo({place.x + place.width / 2,
                    place.y + itemHeight * (action.choice - 1) + itemHeight / 2});
            ClickUntilClosed(MouseButton::Left, menu);
            return;
        }
        case 3:
            MoveTo(OffWindow(action.spots[1]));
            ClickUntilClosed(MouseButton::Left, menu);
            return;
        default: {
            // Let go with Escape and opened anew elsewhere in the list.
            x_.TapKey(XK_Escape);
            WaitForMenuClosed(menu);
            MoveTo(AwayFromExit(InList(action.spots[1])));
            const WindowId again = OpenMenuByRightClick();
            x_.TapKey(XK_Escape);
            WaitForMenuClosed(again);
            return;
        }
        }
        WaitForMenuClosed(menu);
    }

    void MenuByKeyboard(const Action& action)
    {
        EnsureFocus();
        x_.TapCombination(action.modifiers, action.key);
        const WindowId menu = x_.WaitForNewPopup({}, Deadline(), program_.get());
        for (int i = 0; i < action.count; ++i)
            x_.TapKey(i % 3 == 2 ? XK_Up : XK_Down);
        if (action.choice == 2)
            x_.TapKey(XK_Left);
        x_.TapKey(action.choice == 1 ? XK_Return : XK_Escape);
        WaitForMenuClosed(menu);
    }

    // In the list's rows, below its column headers and above a horizontal scroll bar: where a
    // right press opens the menu.
    Point InList(const Spot& spot)
    {
        constexpr int kHeaders = 30;
        constexpr int kScrollBar = 22;
        const Rect list = List();
        return {list.x + 3 + static_cast<int>(spot.x * (list.width - 6)),
                list.y + kHeaders +
                    static_cast<int>(spot.y * (list.height - kHeaders - kScrollBar))};
    }

    void RestartWindowManager();

    // Another window comes up and takes the focus; once it goes, the window is activated again.
    void StealFocus()
    {
        Display* display = x_.Connection();
        const Window thief = XCreateSimpleWindow(display, x_.Root(), 40, 40, 200, 120, 0, 0, 0);
        XStoreName(display, thief, "soak: focus");
        XMapWindow(display, thief);
        XSync(display, False);
        x_.WaitUntilViewable(thief);
        x_.WaitUntil(
            "the other window to take the focus", [&] { return x_.KeyboardFocus() == thief; },
            Deadline(), program_.get());
        XDestroyWindow(display, thief);
        XSync(display, False);
        Activate();
    }

    // Nothing on standard error, ever.
    void CheckQuiet()
    {
        const std::string said = program_->StandardError();
        if (!said.empty())
            throw DriverError("the program wrote on standard error: " + said);
    }

    XSession& x_;
    const Options& options_;
    std::string ending_;
    TempDir home_;
    std::unique_ptr<Process> program_;
    // The measured program's process: the launcher's child where there is a launcher.
    pid_t pid_ = 0;
    WindowId window_ = 0;
    // Which windows right presses reached: the program's, or only the window manager's.
    PressRecord presses_{x_};
    int menuRetries_ = 0;
    int pressesTheWindowManagerTook_ = 0;
};

void Run::XTestPress(Display* display, unsigned button, bool down)
{
    XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
    XFlush(display);
}

// The window manager check window on the root, which a new window manager replaces.
WindowId ManagerCheck(XSession& x)
{
    const std::vector<long> check = x.Cardinals(x.Root(), "_NET_SUPPORTING_WM_CHECK");
    return check.empty() ? 0 : static_cast<WindowId>(check.front());
}

// The soak's own window manager, started in place of the display's at the start and again at
// each restart: openbox with one desktop, no key bindings (every key typed here is meant for the
// program) and no mouse bindings but a press in a window focusing and raising it
// (WindowManager::OpenboxFocusOnly).
class SoakWindowManager
{
public:
    // Replaces the running one and returns once the new one has announced itself.
    void Start(XSession& x)
    {
        if (!home_) {
            home_ = std::make_unique<TempDir>();
            WriteOpenboxConfiguration(WindowManager::OpenboxFocusOnly, home_->Path() / ".config");
        }
        const WindowId before = ManagerCheck(x);
        ProcessOptions options;
        options.program = "/usr/bin/openbox";
        options.arguments = {"--replace", "--sm-disable"};
        options.setEnvironment["HOME"] = home_->Path().string();
        options.setEnvironment["XDG_CONFIG_HOME"] = (home_->Path() / ".config").string();
        auto next = std::make_unique<Process>(options);
        x.PollUntil(
            "the new window manager to announce itself",
            [&] {
                const WindowId now = ManagerCheck(x);
                return now != 0 && now != before;
            },
            Deadline(), next.get());
        // A window mapped before the one it replaced has left would have its request go to the
        // leaving one, and be lost: the old check window goes when that one has left.
        if (before != 0)
            x.PollUntil(
                "the window manager replaced to leave",
                [&] {
                    const std::vector<WindowId> children = x.Children(x.Root());
                    return std::find(children.begin(), children.end(), before) == children.end();
                },
                Deadline(), next.get());
        process_ = std::move(next);
    }

    // What the manager said, for a failure report.
    std::string Said() const { return process_ ? process_->StandardError() : std::string(); }

private:
    std::unique_ptr<TempDir> home_;
    std::unique_ptr<Process> process_;
};

SoakWindowManager windowManager;

void Run::RestartWindowManager()
{
    const WindowId frameBefore = x_.FrameOf(window_);
    windowManager.Start(x_);
    x_.PollUntil(
        "the window to be framed by the new window manager",
        [&] {
            const WindowId frame = x_.FrameOf(window_);
            return frame != frameBefore && frame != window_ && x_.WindowIsViewable(window_);
        },
        Deadline(), program_.get());
    Activate();
}

int Soak(const Options& options)
{
    {
        XSession x;
        windowManager.Start(x);
    }
    for (const std::string& ending : options.endings) {
        std::cout << "run seed=" << options.seed << " actions=" << options.actions
                  << " ending=" << ending << std::endl;
        // A session of its own for each run: the next program's window may get the same id as the
        // last one's, which a session would take for a window it already watches.
        XSession x;
        ActionSource source(options.seed);
        Run run(x, options, ending);
        run.Sample(0);
        for (int taken = 1; taken <= options.actions; ++taken) {
            const Action action = source.Next();
            if (!options.quiet)
                std::cout << '#' << taken << ' ' << action << std::endl;
            try {
                run.Take(action);
            } catch (const DriverError& failure) {
                std::cout << "FAILED at action " << taken << " (" << action << "), ending "
                          << ending << ": " << failure.what() << "\n"
                          << run.Describe() << std::endl;
                return 1;
            }
            if (taken % options.sampleEvery == 0)
                run.Sample(taken);
        }
        try {
            run.End();
        } catch (const DriverError& failure) {
            std::cout << "FAILED at the end by " << ending << ": " << failure.what() << std::endl;
            return 1;
        }
        std::cout << "ended by " << ending << " with status 0" << std::endl;
    }
    std::cout << "soak passed: seed " << options.seed << ", " << options.actions
              << " actions, each ending" << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = ReadOptions(argc, argv);
    try {
        return Soak(options);
    } catch (const std::exception& failure) {
        std::cout << "FAILED: " << failure.what()
                  << "\nthe window manager said: " << windowManager.Said() << std::endl;
        return 1;
    }
}
