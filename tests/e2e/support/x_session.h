// A connection to the test display that finds, reads and drives windows as a person at the
// screen would: windows as the window manager manages them, pixels as the screen shows them,
// input through XTest, and requests that a pager or the title bar's buttons make.
//
// Every wait re-checks the X state after each event the session receives (the root window's
// structure and properties, the structure and properties of the client windows it has found,
// cursor changes) and fails with a DriverError naming what it awaited once its deadline passes.
#pragma once

#include "geometry.h"
#include "process.h"
#include "wait.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Xlib's connection, for whatever the driver does not cover. Xlib's headers are left out on
// purpose: their macros (None, Bool, Status, ...) clash with names in GoogleTest.
typedef struct _XDisplay Display;

namespace xdriver {

// An X window, as Xlib's Window.
using WindowId = unsigned long;
// A key symbol, as Xlib's KeySym: the XK_ names of <X11/keysym.h>.
using KeySymbol = unsigned long;

enum class MouseButton : unsigned
{
    Left = 1,
    Middle = 2,
    Right = 3,
    WheelUp = 4,
    WheelDown = 5,
};

// Which client window to find: its exact title and, when given, the process that owns it.
struct WindowMatch
{
    std::string title;
    std::optional<pid_t> pid;
};

// WM_NORMAL_HINTS: what a client asks of the window manager about its size and position.
struct SizeHints
{
    bool userPosition = false;
    bool programPosition = false;
    std::optional<Size> minimum;
    std::optional<Size> maximum;
    std::optional<Size> base;
    std::optional<Size> increment;
    // As X numbers gravities: 1 NorthWest ... 9 SouthEast, 10 Static.
    std::optional<int> gravity;
};

struct WmClass
{
    std::string instance;
    std::string className;
};

// The borders the window manager draws around a client (_NET_FRAME_EXTENTS).
struct FrameExtents
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

struct CursorImage
{
    // Changes whenever the screen shows another cursor.
    unsigned long serial = 0;
    Point hotspot;
    // The cursor's name where it was created by name; empty otherwise.
    std::string name;
    ArgbImage image;
};

class XSession
{
public:
    // Connects to $DISPLAY, or to the display named. Throws DriverError when there is no display
    // or it lacks XTest or XFixes.
    XSession();
    explicit XSession(const std::string& displayName);
    // Lets go of the keys and buttons it still holds and turns the locks it changed back, so that
    // a failed test leaves no input behind for the next.
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    Display* Connection() const { return display_; }
    WindowId Root() const { return root_; }
    Size ScreenSize() const;
    unsigned long GetAtom(const char* name) const;
    std::string AtomName(unsigned long atom) const;

    // Waits until condition() holds, re-checking after every X event. Throws DriverError at the
    // deadline, or as soon as owner (when given) ends, with its exit status and stderr.
    void WaitUntil(const std::string& awaited, const std::function<bool()>& condition,
                   const Deadline& deadline = Deadline(), const Process* owner = nullptr);
    // The same, also re-checking every few milliseconds: for state that no event announces to
    // this connection, such as pixels another client draws or the pointer's position.
    void PollUntil(const std::string& awaited, const std::function<bool()>& condition,
                   const Deadline& deadline = Deadline(), const Process* owner = nullptr);

    // Windows.
    // The client windows the window manager manages (_NET_CLIENT_LIST), oldest first.
    std::vector<WindowId> ManagedWindows();
    std::vector<WindowId> ManagedWindowsOf(pid_t pid);
    // _NET_WM_NAME, or WM_NAME where that is missing.
    std::string Title(WindowId window);
    // _NET_WM_PID.
    std::optional<pid_t> WindowPid(WindowId window);
    // The managed client window that matches, once it is viewable. Fails early if owner ends.
    WindowId WaitForClientWindow(const WindowMatch& match, const Process* owner = nullptr,
                                 const Deadline& deadline = Deadline());
    bool WindowIsViewable(WindowId window);
    // Viewable and able to show pixels (not input-only); other windows may still cover it.
    bool WindowIsVisible(WindowId window);
    void WaitUntilViewable(WindowId window, const Deadline& deadline = Deadline());
    // Until the keyboard focus is on the window or one of its descendants, so that keys typed now
    // reach it. Window managers announce the active window before its client takes the focus.
    void WaitForKeyboardFocus(WindowId window, const Process* owner = nullptr,
                              const Deadline& deadline = Deadline());
    // Until the window is unmapped or destroyed.
    void WaitUntilClosed(WindowId window, const Deadline& deadline = Deadline());
    // The client area in root coordinates; for any other window, its area in root coordinates.
    Rect ClientGeometry(WindowId window);
    // The window's children, bottom to top.
    std::vector<WindowId> Children(WindowId window);
    // The window manager's frame around a client: its ancestor that is a child of the root.
    WindowId FrameOf(WindowId window);
    // The frame's outer rectangle, borders included, in root coordinates.
    Rect FrameGeometry(WindowId window);
    std::optional<FrameExtents> GetFrameExtents(WindowId window);
    // Override-redirect windows a person can see (menus, tooltips, popups): mapped, drawn and
    // at least partly on the screen; bottom to top.
    std::vector<WindowId> ViewablePopups();
    // The topmost viewable popup that is not among known. Fails early if owner ends.
    WindowId WaitForNewPopup(const std::vector<WindowId>& known,
                             const Deadline& deadline = Deadline(), const Process* owner = nullptr);
    // The window that has the keyboard focus (XGetInputFocus): toolkits often hand it to a
    // helper child of their toplevel.
    WindowId KeyboardFocus();

    // Monitors, as RandR 1.5 lists them (XRRGetMonitors): what the toolkit reads as its monitors.
    std::vector<Rect> Monitors();
    // Makes the screen's monitors these, in place of any set before, and announces the change as
    // a monitor's hotplug does; fails unless the server then lists exactly these. The first
    // takes over the screen's output, whose own monitor (the whole screen) then goes.
    void SetMonitors(const std::vector<Rect>& monitors);

    // Properties. Missing properties read as empty results.
    std::optional<SizeHints> NormalHints(WindowId window);
    // The values of a 32-bit property of any type (CARDINAL, WINDOW, ...).
    std::vector<long> Cardinals(WindowId window, const char* property);
    std::vector<std::string> AtomNames(WindowId window, const char* property);
    // A text property (UTF8_STRING, STRING or COMPOUND_TEXT) as UTF-8.
    std::optional<std::string> Text(WindowId window, const char* property);
    std::optional<WmClass> GetWmClass(WindowId window);
    std::optional<WindowId> TransientFor(WindowId window);
    // The images of _NET_WM_ICON in the order the property lists them.
    std::vector<ArgbImage> Icons(WindowId window);

    // Pixels and the cursor.
    // What the screen shows in area (root coordinates, inside the screen).
    Image Capture(const Rect& area);
    // The first capture of area that accept() takes; polls, as drawing sends no event here.
    Image WaitForImage(const Rect& area, const std::string& awaited,
                       const std::function<bool(const Image&)>& accept,
                       const Deadline& deadline = Deadline());
    CursorImage Cursor();
    // The cursor once the screen shows one with another serial than fromSerial.
    CursorImage WaitForCursorChange(unsigned long fromSerial,
                                    const Deadline& deadline = Deadline());

    // Input through XTest. Each call returns once the server's state shows the input.
    void MovePointer(Point position);
    Point PointerPosition();
    void PressButton(MouseButton button);
    void ReleaseButton(MouseButton button);
    void Click(MouseButton button = MouseButton::Left);
    // Whether some client holds the pointer: found by trying to grab it, let go at once when that
    // succeeds.
    bool PointerIsGrabbed();
    // Keys by keysym, pressed as the key that carries it; a shifted symbol needs Shift_L held.
    void PressKey(KeySymbol key);
    void ReleaseKey(KeySymbol key);
    void TapKey(KeySymbol key);
    // Holds the modifiers in order, taps key, and lets go of the modifiers in reverse.
    void TapCombination(const std::vector<KeySymbol>& modifiers, KeySymbol key);
    // Whether another client (a window manager's key binding) has grabbed this combination on the
    // root window: then no window ever gets it.
    bool CombinationIsGrabbed(const std::vector<KeySymbol>& modifiers, KeySymbol key);
    // Caps_Lock, Num_Lock and the like.
    bool LockIsOn(KeySymbol lockKey);
    void SetLock(KeySymbol lockKey, bool on);

    // Geometry requests for a client window, made as configure requests that the window manager
    // intercepts. It answers each with a real or a synthetic ConfigureNotify even when it grants
    // nothing, so each returns the client geometry once that answer has arrived.
    Rect RequestClientSize(WindowId window, Size size);
    // position is where the window's gravity puts it: the frame's corner for NorthWest.
    Rect RequestPosition(WindowId window, Point position);
    // Sends the client of window a _NET_WM_PING and waits for its answer: by then it has handled
    // all input delivered to it before. Fails early if owner ends.
    void Ping(WindowId window, const Process* owner = nullptr,
              const Deadline& deadline = Deadline());
    // Closes the window as the title bar's close button does (_NET_CLOSE_WINDOW): the window
    // manager sends the client WM_DELETE_WINDOW.
    void Close(WindowId window);
    // Tells the toolkit client of window to read its resource files again (_GTK_READ_RCFILES),
    // as the toolkit's clients are told when the desktop's theme changes.
    void AnnounceThemeChange(WindowId window);
    // Has the server clear window to its background and tell its client that all of it must be
    // drawn again (Expose events), as when a window that covered it goes away.
    void ExposeWhole(WindowId window);

private:
    // Selects the structure and property events of a client window, once.
    void Watch(WindowId window);
    void DispatchEvents();
    void Wait(const std::string& awaited, const std::function<bool()>& condition,
              const Deadline& deadline, const Process* owner, int recheckMilliseconds);
    Rect Configure(WindowId window, unsigned mask, Rect geometry);
    void WaitForKeyState(KeySymbol key, bool down);
    void WaitForButtonState(MouseButton button, bool down);

    Display* display_ = nullptr;
    WindowId root_ = 0;
    std::unordered_set<WindowId> watched_;
    std::unordered_set<unsigned> heldButtons_;
    std::unordered_set<unsigned> heldKeys_;
    // The lock keys SetLock changed, with the state each had before.
    std::unordered_map<KeySymbol, bool> changedLocks_;
    std::unordered_map<WindowId, unsigned long> configureNotifications_;
    long lastPing_ = 0;
    long monitorChanges_ = 0;
    std::unordered_set<long> answeredPings_;
};

} // namespace xdriver
