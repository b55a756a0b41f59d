/*
 * Runs a test's dealings with windows over one Xlib connection. The waits all end in Wait, which
 * loops over three steps: sync with the server, let DispatchEvents record what arrived, then test
 * the caller's condition. Conditions either query the server afresh or read those records, the
 * configure counts and the answered pings. A request whose answer is an event therefore notes a
 * baseline or a unique stamp before it is sent, and waits for the record to move past it. Queries
 * about a window that has gone report failure through their return values, because X errors are
 * ignored while a session is open.
 */
#include "x_session.h"

#include "x_tree.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <type_traits>

namespace xdriver {
namespace {

// NOLINTNEXTLINE(misc-redundant-expression): two different pairs of types
static_assert(std::is_same_v<WindowId, Window> && std::is_same_v<KeySymbol, KeySym>);

// Windows of other clients can vanish between two requests; every query checks its own result,
// so a late error about such a window is no failure of the test.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

// Xlib has one error handler for the whole process, not one for each connection, so the handler to
// put back is kept outside the class.
XErrorHandler previousErrorHandler = nullptr;

// Rechecks of state that no event announces: short enough to follow drawing closely.
constexpr int kPollMilliseconds = 20;

// Window 4194307 reads as 0x400003, the form in which X tools print window ids.
std::string Hex(WindowId window)
{
    std::ostringstream text;
    text << "0x" << std::hex << window;
    return text.str();
}

std::string DisplayFromEnvironment()
{
    const char* name = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset.
    if (!name || !*name)
        throw DriverError("DISPLAY is not set: run the end-to-end tests under scripts/with-x.sh");
    return name;
}

} // namespace

XSession::XSession() : XSession(DisplayFromEnvironment()) {}

XSession::XSession(const std::string& displayName)
{
    const char* name = displayName.c_str();
    display_ = XOpenDisplay(name);
    if (!display_)
        throw DriverError(std::string("Cannot open display ") + name);
    root_ = DefaultRootWindow(display_);
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor)) {
        // The destructor does not run for a constructor that throws, so the connection must be
        // closed here.
        XCloseDisplay(display_);
        throw DriverError(std::string("Display ") + name + " has no XTest extension");
    }
    if (!XFixesQueryExtension(display_, &eventBase, &errorBase)) {
        XCloseDisplay(display_);
        throw DriverError(std::string("Display ") + name + " has no XFixes extension");
    }
    // Installed after the extension checks, so that a constructor that throws leaves the process's
    // handler as it was.
    previousErrorHandler = XSetErrorHandler(IgnoreError);
    // The substructure mask reports changes to the root's children and also lets in the ping
    // answers that clients send to the root; the property mask reports changes to
    // _NET_CLIENT_LIST.
    XSelectInput(display_, root_, SubstructureNotifyMask | PropertyChangeMask);
    XFixesSelectCursorInput(display_, root_, XFixesDisplayCursorNotifyMask);
    // Once this returns the server has applied the selections, so no later change goes unreported.
    XSync(display_, False);
}

XSession::~XSession()
{
    for (const unsigned button : heldButtons_)
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
    for (const unsigned code : heldKeys_)
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
    // Tapping a lock key toggles it, so the key is tapped only where the lock now differs from its
    // earlier state: one that was off and is now on gets one tap, one already back to off gets
    // none.
    for (const auto& [lockKey, wasOn] : changedLocks_) {
        XkbStateRec state;
        const unsigned modifier = XkbKeysymToModifiers(display_, lockKey);
        if (XkbGetState(display_, XkbUseCoreKbd, &state) == Success &&
            ((state.locked_mods & modifier) != 0) != wasOn) {
            const KeyCode code = XKeysymToKeycode(display_, lockKey);
            XTestFakeKeyEvent(display_, code, True, CurrentTime);
            XTestFakeKeyEvent(display_, code, False, CurrentTime);
        }
    }
    XSync(display_, False);
    XCloseDisplay(display_);
    // Restored last, since XCloseDisplay still syncs with the server and can bring in errors from
    // the requests above.
    XSetErrorHandler(previousErrorHandler);
}

Size XSession::ScreenSize() const
{
    return {DisplayWidth(display_, DefaultScreen(display_)),
            DisplayHeight(display_, DefaultScreen(display_))};
}

// Creates the atom when the server does not have it yet, so a name no client has used still gets a
// valid atom.
unsigned long XSession::GetAtom(const char* name) const
{
    return XInternAtom(display_, name, False);
}

std::string XSession::AtomName(unsigned long atom) const
{
    // For an atom the server does not know this gives null, and the caller gets a readable
    // substitute such as "atom 900".
    char* name = XGetAtomName(display_, atom);
    if (!name)
        return "atom " + std::to_string(atom);
    std::string result(name);
    XFree(name);
    return result;
}

// The -1 turns off timed rechecks: between checks the wait sleeps until an event, the owner's exit
// or the deadline.
void XSession::WaitUntil(const std::string& awaited, const std::function<bool()>& condition,
                         const Deadline& deadline, const Process* owner)
{
    Wait(awaited, condition, deadline, owner, -1);
}

void XSession::PollUntil(const std::string& awaited, const std::function<bool()>& condition,
                         const Deadline& deadline, const Process* owner)
{
    Wait(awaited, condition, deadline, owner, kPollMilliseconds);
}

void XSession::DispatchEvents()
{
    // XPending flushes requests and reads what has arrived without blocking, so XNextEvent finds
    // an event waiting each time.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // Counts real and synthetic notifications alike, since Xlib gives both the same type.
        // Configure compares these counts.
        if (event.type == ConfigureNotify)
            ++configureNotifications_[event.xconfigure.window];
        // Answers to pings come to the root window, where the window manager expects them.
        if (event.type == ClientMessage && event.xclient.window == root_ &&
            event.xclient.message_type == GetAtom("WM_PROTOCOLS") &&
            static_cast<unsigned long>(event.xclient.data.l[0]) == GetAtom("_NET_WM_PING"))
            answeredPings_.insert(event.xclient.data.l[1]);
    }
}

// The condition is tested before the owner's exit and the deadline, so a state already reached
// counts as success even when the owner has just ended or no time is left.
void XSession::Wait(const std::string& awaited, const std::function<bool()>& condition,
                    const Deadline& deadline, const Process* owner, int recheckMilliseconds)
{
    // poll skips an entry with a negative descriptor, so a wait without an owner needs no separate
    // path.
    pollfd sources[2] = {{ConnectionNumber(display_), POLLIN, 0},
                         {owner ? owner->ExitNotificationFd() : -1, POLLIN, 0}};
    for (;;) {
        // The round trip brings in every event the server generated before it, so the condition is
        // judged on up-to-date records.
        XSync(display_, False);
        DispatchEvents();
        if (condition())
            return;
        if (owner) {
            if (const auto status = owner->ExitedStatus())
                throw DriverError("While waiting for " + awaited + ", " + owner->Describe() + " " +
                                  status->Describe() + "; its stderr:\n" + owner->StandardError());
        }
        if (deadline.Expired())
            throw deadline.TimedOut(awaited);
        // The condition's own requests may have brought events in: look at them first.
        if (XPending(display_) > 0)
            continue;
        int timeout = deadline.RemainingMilliseconds();
        if (recheckMilliseconds >= 0)
            timeout = std::min(timeout, recheckMilliseconds);
        // Xlib's queue is empty at this point, so the next event has to come through the socket
        // and ends the sleep. With 5000 ms left, PollUntil sleeps at most 20 ms and WaitUntil up
        // to the full 5000. The result is not needed, because the next round checks everything
        // again.
        poll(sources, 2, timeout);
    }
}

void XSession::Watch(WindowId window)
{
    // XSelectInput replaces the mask this connection had on the window, so the set keeps it to one
    // request for each id.
    if (watched_.insert(window).second)
        XSelectInput(display_, window, StructureNotifyMask | PropertyChangeMask);
}

std::vector<WindowId> XSession::ManagedWindows()
{
    std::vector<WindowId> windows;
    for (const long value : Cardinals(root_, "_NET_CLIENT_LIST"))
        windows.push_back(static_cast<Window>(value));
    return windows;
}

std::vector<WindowId> XSession::ManagedWindowsOf(pid_t pid)
{
    std::vector<WindowId> windows;
    for (const Window window : ManagedWindows())
        if (WindowPid(window) == pid)
            windows.push_back(window);
    return windows;
}

// An empty _NET_WM_NAME still counts as present; WM_NAME is read only when the first property
// gives no text at all.
std::string XSession::Title(WindowId window)
{
    if (auto title = Text(window, "_NET_WM_NAME"))
        return *title;
    return Text(window, "WM_NAME").value_or("");
}

std::optional<pid_t> XSession::WindowPid(WindowId window)
{
    const std::vector<long> values = Cardinals(window, "_NET_WM_PID");
    if (values.empty())
        return std::nullopt;
    return static_cast<pid_t>(values.front());
}

// Each round lists the managed windows it looked at in seen, so that a timeout or an early exit of
// the owner reports which titles and pids were there instead.
WindowId XSession::WaitForClientWindow(const WindowMatch& match, const Process* owner,
                                       const Deadline& deadline)
{
    std::string awaited = "a viewable client window titled \"" + match.title + "\"";
    if (match.pid)
        awaited += " of pid " + std::to_string(*match.pid);
    Window found = None;
    std::string seen;
    try {
        WaitUntil(
            awaited,
            [&] {
                // Cleared each round, so that the message shows the last state and not a pile of
                // earlier ones.
                seen.clear();
                for (const Window window : ManagedWindows()) {
                    // Selected before the queries below, so that a title or mapping that changes
                    // after them raises an event and starts another round.
                    Watch(window);
                    const std::string title = Title(window);
                    const std::optional<pid_t> pid = WindowPid(window);
                    const bool viewable = WindowIsViewable(window);
                    seen += "\n  " + Hex(window) + " \"" + title + "\" pid " +
                            (pid ? std::to_string(*pid) : "unknown") +
                            (viewable ? "" : " (not viewable)");
                    // When a pid is asked for, a window that does not state its own never matches,
                    // as an empty optional differs from any value.
                    if (title == match.title && (!match.pid || pid == match.pid) && viewable) {
                        found = window;
                        return true;
                    }
                }
                return false;
            },
            deadline, owner);
    } catch (const DriverError& failure) {
        throw DriverError(std::string(failure.what()) +
                          "; managed windows:" + (seen.empty() ? " none" : seen));
    }
    return found;
}

// A window is viewable only when it and all its ancestors are mapped. One that is gone fails the
// query and reads as not viewable.
bool XSession::WindowIsViewable(WindowId window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) &&
           attributes.map_state == IsViewable;
}

bool XSession::WindowIsVisible(WindowId window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) &&
           attributes.map_state == IsViewable && attributes.c_class == InputOutput;
}

void XSession::WaitUntilViewable(WindowId window, const Deadline& deadline)
{
    // Selecting events before the first check means that a window mapped just after that check
    // still wakes the wait.
    Watch(window);
    WaitUntil(
        "window " + Hex(window) + " to be viewable", [&] { return WindowIsViewable(window); },
        deadline);
}

// The focus can also be None or PointerRoot. IsWithin finds neither inside any window, so the wait
// goes on while either is reported.
void XSession::WaitForKeyboardFocus(WindowId window, const Process* owner, const Deadline& deadline)
{
    WaitUntil(
        "the keyboard focus to be in window " + Hex(window),
        [&] { return IsWithin(display_, KeyboardFocus(), window); }, deadline, owner);
}

// A window destroyed earlier ends the wait at once: the error from selecting its events is
// ignored, and the failed query reads as not viewable.
void XSession::WaitUntilClosed(WindowId window, const Deadline& deadline)
{
    Watch(window);
    WaitUntil(
        "window " + Hex(window) + " to be unmapped or destroyed",
        [&] { return !WindowIsViewable(window); }, deadline);
}

// XGetGeometry gives a position relative to the parent, which for a framed client is not the root,
// so translating the window's own origin overwrites x and y. A client at (4, 24) in a borderless
// frame at (100, 80) comes out at (104, 104).
Rect XSession::ClientGeometry(WindowId window)
{
    Window parent, child;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(display_, window, &parent, &x, &y, &width, &height, &border, &depth) ||
        !XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child))
        throw DriverError("Window " + Hex(window) + " is gone");
    return {x, y, static_cast<int>(width), static_cast<int>(height)};
}

std::vector<WindowId> XSession::Children(WindowId window)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, window, &root, &parent, &children, &count))
        throw DriverError("Window " + Hex(window) + " is gone");
    // With no children the pointer is null and the count 0, which makes an empty vector.
    std::vector<WindowId> result(children, children + count);
    if (children)
        XFree(children);
    return result;
}

// Climbs one parent at a time until the next one would be the root. A window that has no frame is
// returned itself, and so is the root, whose parent is None.
WindowId XSession::FrameOf(WindowId window)
{
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned count;
        if (!XQueryTree(display_, window, &root, &parent, &children, &count))
            throw DriverError("Window " + Hex(window) + " is gone");
        if (children)
            XFree(children);
        if (parent == root_ || parent == None)
            return window;
        window = parent;
    }
}

Rect XSession::FrameGeometry(WindowId window)
{
    const Window frame = FrameOf(window);
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(display_, frame, &root, &x, &y, &width, &height, &border, &depth))
        throw DriverError("Window " + Hex(frame) + " is gone");
    // The frame is a child of the root, so its position is already in root coordinates and marks
    // the border's outer corner. The reported size leaves the border out: a width of 300 with a
    // border of 2 gives 304.
    return {x, y, static_cast<int>(width + 2 * border), static_cast<int>(height + 2 * border)};
}

std::optional<FrameExtents> XSession::GetFrameExtents(WindowId window)
{
    const std::vector<long> values = Cardinals(window, "_NET_FRAME_EXTENTS");
    // The property holds left, right, top and bottom in that order; any other count is treated as
    // missing.
    if (values.size() != 4)
        return std::nullopt;
    return FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]),
                        static_cast<int>(values[2]), static_cast<int>(values[3])};
}

std::vector<WindowId> XSession::ViewablePopups()
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<WindowId> popups;
    if (!XQueryTree(display_, root_, &root, &parent, &children, &count))
        return popups;
    const int screenWidth = DisplayWidth(display_, DefaultScreen(display_));
    const int screenHeight = DisplayHeight(display_, DefaultScreen(display_));
    for (unsigned i = 0; i < count; ++i) {
        // Positions are relative to the root here. A popup 50 wide at x = -50 ends at 0, which is
        // not above 0, so it counts as off the screen; at x = -49 one column shows and it is kept.
        // Windows that vanish during the loop are skipped.
        XWindowAttributes attributes;
        // Toolkits keep input-only and off-screen helper windows mapped; nobody sees those.
        if (XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.override_redirect && attributes.map_state == IsViewable &&
            attributes.c_class == InputOutput && attributes.x < screenWidth &&
            attributes.y < screenHeight && attributes.x + attributes.width > 0 &&
            attributes.y + attributes.height > 0)
            popups.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return popups;
}

WindowId XSession::WaitForNewPopup(const std::vector<WindowId>& known, const Deadline& deadline,
                                   const Process* owner)
{
    Window found = None;
    WaitUntil(
        "a new popup window to be mapped",
        [&] {
            const std::vector<WindowId> popups = ViewablePopups();
            // The list runs bottom to top, so walking it backwards meets the topmost popup first.
            for (auto popup = popups.rbegin(); popup != popups.rend(); ++popup) {
                if (std::find(known.begin(), known.end(), *popup) == known.end()) {
                    found = *popup;
                    return true;
                }
            }
            return false;
        },
        deadline, owner);
    return found;
}

WindowId XSession::KeyboardFocus()
{
    Window focus = None;
    int revertTo;
    XGetInputFocus(display_, &focus, &revertTo);
    return focus;
}

// Events already on their way are counted before the baseline is taken; otherwise a
// ConfigureNotify from an earlier change would pass for the answer. With a count of 3 before the
// request, the wait ends at 4 or more.
Rect XSession::Configure(WindowId window, unsigned mask, Rect geometry)
{
    Watch(window);
    XSync(display_, False);
    DispatchEvents();
    const unsigned long before = configureNotifications_[window];

    // Only the fields named in mask take effect, so the zeros callers pass for the others change
    // nothing.
    XWindowChanges changes{};
    changes.x = geometry.x;
    changes.y = geometry.y;
    changes.width = geometry.width;
    changes.height = geometry.height;
    XConfigureWindow(display_, window, mask, &changes);

    WaitUntil("a ConfigureNotify of window " + Hex(window) + " in answer to a configure request",
              [&] { return configureNotifications_[window] > before; });
    // The notification shows only that the answer came; the geometry is read from the server,
    // which serves for real and synthetic ones alike.
    return ClientGeometry(window);
}

Rect XSession::RequestClientSize(WindowId window, Size size)
{
    return Configure(window, CWWidth | CWHeight, {0, 0, size.width, size.height});
}

Rect XSession::RequestPosition(WindowId window, Point position)
{
    return Configure(window, CWX | CWY, {position.x, position.y, 0, 0});
}

// The client answers by sending the message on to the root window, where DispatchEvents stores its
// stamp. Stamps are not repeated within a session, so a late answer to an earlier ping cannot end
// this wait.
void XSession::Ping(WindowId window, const Process* owner, const Deadline& deadline)
{
    // Stands where a timestamp goes: the client sends it back unchanged.
    const long stamp = ++lastPing_;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = GetAtom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(GetAtom("_NET_WM_PING"));
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    // With an empty event mask the server delivers the message to the client that created the
    // window, whatever events that client selected.
    XSendEvent(display_, window, False, NoEventMask, &event);
    WaitUntil(
        "window " + Hex(window) + " to answer ping " + std::to_string(stamp),
        [&] { return answeredPings_.contains(stamp); }, deadline, owner);
}

namespace {

// Zero-initialised, so data fields the caller does not set are sent as 0. The format tells the
// server the width of the data items in bits.
XEvent ClientMessageAbout(WindowId window, unsigned long type, int format)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = format;
    return event;
}

} // namespace

// Goes to the root window with the masks a window manager listens on. It returns once the server
// has handled the request, not when the window has closed; WaitUntilClosed or the program's exit
// shows that.
void XSession::Close(WindowId window)
{
    XEvent event = ClientMessageAbout(window, GetAtom("_NET_CLOSE_WINDOW"), 32);
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // source: a direct user action
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
}

void XSession::AnnounceThemeChange(WindowId window)
{
    XEvent event = ClientMessageAbout(window, GetAtom("_GTK_READ_RCFILES"), 8);
    // A mask of 0 addresses the client that created the window.
    XSendEvent(display_, window, False, 0, &event);
    XSync(display_, False);
}

// Returns when the server has processed the clear, which may be before the client has drawn
// anything again.
void XSession::ExposeWhole(WindowId window)
{
    // A width and height of 0 reach to the window's edges.
    XClearArea(display_, window, 0, 0, 0, 0, True);
    XSync(display_, False);
}

} // namespace xdriver
