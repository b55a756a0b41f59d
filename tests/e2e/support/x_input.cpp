/*
 * Drives the pointer and keyboard through the XTest extension and asks the server about their
 * state. Each press, release, move or lock change sends a fake event and then polls until the
 * server reports the new state, so the next step can build on it. Held buttons, held keys and the
 * first state of changed locks are recorded in the session as they change. Grabs are detected by
 * trying to take them and undoing the attempt when it succeeds.
 */
#include "x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <sstream>

namespace xdriver {
namespace {

std::string KeyName(KeySymbol key)
{
    const char* name = XKeysymToString(key);
    return name ? name : "keysym " + std::to_string(key);
}

} // namespace

void XSession::MovePointer(Point position)
{
    XTestFakeMotionEvent(display_, DefaultScreen(display_), position.x, position.y, CurrentTime);
    std::ostringstream awaited;
    awaited << "the pointer to reach " << position;
    // The server keeps the pointer on the screen, so a position outside it is never reached.
    PollUntil(awaited.str(), [&] { return PointerPosition() == position; });
}

Point XSession::PointerPosition()
{
    Window root, child;
    int rootX, rootY, windowX, windowY;
    unsigned mask;
    XQueryPointer(display_, root_, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
    return {rootX, rootY};
}

void XSession::WaitForButtonState(MouseButton button, bool down)
{
    const unsigned number = static_cast<unsigned>(button);
    PollUntil("button " + std::to_string(number) + (down ? " to be down" : " to be up"), [&] {
        Window root, child;
        int rootX, rootY, windowX, windowY;
        unsigned mask;
        XQueryPointer(display_, root_, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
        // The button masks are consecutive bits: button 3 shifts Button1Mask (0x100) by 2, giving
        // 0x400, which is Button3Mask.
        return ((mask & (Button1Mask << (number - 1))) != 0) == down;
    });
}

void XSession::PressButton(MouseButton button)
{
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
    // Recorded before the wait, so the button counts as held even if the wait fails.
    heldButtons_.insert(static_cast<unsigned>(button));
    WaitForButtonState(button, true);
}

void XSession::ReleaseButton(MouseButton button)
{
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    heldButtons_.erase(static_cast<unsigned>(button));
    WaitForButtonState(button, false);
}

void XSession::Click(MouseButton button)
{
    PressButton(button);
    ReleaseButton(button);
}

bool XSession::PointerIsGrabbed()
{
    // The server answers AlreadyGrabbed only when another client holds the pointer. A grab of this
    // connection's own would be replaced and then released below.
    const int status = XGrabPointer(display_, root_, False, 0, GrabModeAsync, GrabModeAsync, None,
                                    None, CurrentTime);
    if (status == GrabSuccess)
        XUngrabPointer(display_, CurrentTime);
    // Makes sure the server has processed the ungrab before the caller goes on; otherwise the
    // probe itself could still hold the pointer.
    XSync(display_, False);
    return status == AlreadyGrabbed;
}

void XSession::WaitForKeyState(KeySymbol key, bool down)
{
    const KeyCode code = XKeysymToKeycode(display_, key);
    PollUntil(KeyName(key) + (down ? " to be down" : " to be up"), [&] {
        char keys[32];
        XQueryKeymap(display_, keys);
        // The keymap holds one bit per keycode, eight to a byte: keycode 38 is bit 6 of byte 4.
        return ((keys[code / 8] >> (code % 8) & 1) != 0) == down;
    });
}

void XSession::PressKey(KeySymbol key)
{
    // The lookup gives the key that carries the symbol, not the modifiers it may need: the symbol
    // for a capital A presses the bare key, and Shift has to be held separately.
    const KeyCode code = XKeysymToKeycode(display_, key);
    if (code == 0)
        throw DriverError("No key of the keyboard carries " + KeyName(key));
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    // Keycodes are recorded, not symbols, so two symbols on one key share an entry.
    heldKeys_.insert(code);
    WaitForKeyState(key, true);
}

void XSession::ReleaseKey(KeySymbol key)
{
    const KeyCode code = XKeysymToKeycode(display_, key);
    if (code == 0)
        throw DriverError("No key of the keyboard carries " + KeyName(key));
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    heldKeys_.erase(code);
    WaitForKeyState(key, false);
}

void XSession::TapKey(KeySymbol key)
{
    PressKey(key);
    ReleaseKey(key);
}

void XSession::TapCombination(const std::vector<KeySymbol>& modifiers, KeySymbol key)
{
    for (const KeySymbol modifier : modifiers)
        PressKey(modifier);
    TapKey(key);
    // Modifiers come up in reverse order, as fingers would lift: Control, Shift, T is released as
    // T, Shift, Control.
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        ReleaseKey(*modifier);
}

namespace {

// Xlib passes no caller data to an error handler, so the result has to travel through a global.
bool grabRefused = false;

// Takes the place of Xlib's default handler, which would end the program on the expected
// BadAccess. Other errors that arrive meanwhile are dropped without being noted.
int NoteRefusedGrab(Display*, XErrorEvent* error)
{
    if (error->error_code == BadAccess)
        grabRefused = true;
    return 0;
}

} // namespace

// Tries to grab the key on the root window with exactly these modifiers and reports whether the
// server refused. A symbol that maps to no modifier adds nothing to the mask.
bool XSession::CombinationIsGrabbed(const std::vector<KeySymbol>& modifiers, KeySymbol key)
{
    unsigned mask = 0;
    for (const KeySymbol modifier : modifiers)
        mask |= XkbKeysymToModifiers(display_, modifier);
    const KeyCode code = XKeysymToKeycode(display_, key);
    if (code == 0)
        throw DriverError("No key of the keyboard carries " + KeyName(key));
    // The server refuses a passive grab that another client holds already.
    XSync(display_, False);
    // The sync above has delivered errors of earlier requests to the previous handler, so they
    // cannot be taken for a refusal.
    grabRefused = false;
    const XErrorHandler previous = XSetErrorHandler(NoteRefusedGrab);
    XGrabKey(display_, code, mask, root_, False, GrabModeAsync, GrabModeAsync);
    // Errors arrive asynchronously; this round trip brings in the grab's answer while the
    // temporary handler is still installed.
    XSync(display_, False);
    XSetErrorHandler(previous);
    if (!grabRefused)
        XUngrabKey(display_, code, mask, root_);
    XSync(display_, False);
    return grabRefused;
}

bool XSession::LockIsOn(KeySymbol lockKey)
{
    const unsigned modifier = XkbKeysymToModifiers(display_, lockKey);
    if (modifier == 0)
        throw DriverError(KeyName(lockKey) + " locks no modifier");
    XkbStateRec state;
    if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success)
        throw DriverError("Cannot read the keyboard's state");
    // Only locked modifiers count, not ones held down: with modifier 0x02, a locked state of 0x12
    // is on and 0x10 is off.
    return (state.locked_mods & modifier) != 0;
}

void XSession::SetLock(KeySymbol lockKey, bool on)
{
    const bool wasOn = LockIsOn(lockKey);
    // A tap toggles the lock, so tapping when it already has the wanted state would undo it.
    if (wasOn == on)
        return;
    // try_emplace keeps the first entry: after off, on and off again, the recorded state is still
    // the original off.
    changedLocks_.try_emplace(lockKey, wasOn);
    TapKey(lockKey);
    PollUntil(KeyName(lockKey) + (on ? " to be on" : " to be off"),
              [&] { return LockIsOn(lockKey) == on; });
}

} // namespace xdriver
