#include "components/controls/keyboard.h"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

TWord VirtualKeyOf(guint keyval)
{
    if (keyval >= GDK_a && keyval <= GDK_z)
        return static_cast<TWord>('A' + (keyval - GDK_a));
    if ((keyval >= GDK_A && keyval <= GDK_Z) || (keyval >= GDK_0 && keyval <= GDK_9))
        return static_cast<TWord>(keyval);
    if (keyval >= GDK_F1 && keyval <= GDK_F24)
        return static_cast<TWord>(112 + (keyval - GDK_F1));
    if (keyval >= GDK_KP_0 && keyval <= GDK_KP_9)
        return static_cast<TWord>(96 + (keyval - GDK_KP_0));
    switch (keyval) {
    case GDK_BackSpace:
        return 8;
    case GDK_Tab:
    case GDK_ISO_Left_Tab:
        return 9;
    case GDK_Return:
    case GDK_KP_Enter:
        return 13;
    case GDK_Shift_L:
    case GDK_Shift_R:
        return 16;
    case GDK_Control_L:
    case GDK_Control_R:
        return VK_CONTROL;
    case GDK_Alt_L:
    case GDK_Alt_R:
        return 18;
    case GDK_Pause:
        return 19;
    case GDK_Caps_Lock:
        return 20;
    case GDK_Escape:
        return VK_ESCAPE;
    case GDK_space:
        return 32;
    case GDK_Page_Up:
        return 33;
    case GDK_Page_Down:
        return 34;
    case GDK_End:
        return 35;
    case GDK_Home:
        return 36;
    case GDK_Left:
        return 37;
    case GDK_Up:
        return 38;
    case GDK_Right:
        return 39;
    case GDK_Down:
        return 40;
    case GDK_Insert:
        return 45;
    case GDK_Delete:
        return 46;
    case GDK_Super_L:
        return 91;
    case GDK_Super_R:
        return 92;
    case GDK_Menu:
        return 93;
    case GDK_Num_Lock:
        return 144;
    case GDK_Scroll_Lock:
        return 145;
    default:
        return 0;
    }
}

namespace {

// Whether the left logo key went down, and not up since, in a key event this program received.
bool leftLogoPressed = false;

bool LeftLogoKeyDownOnKeyboard(GdkWindow* window)
{
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const KeyCode code = XKeysymToKeycode(display, XK_Super_L);
    if (code == 0)
        return false;
    char keys[32];
    XQueryKeymap(display, keys);
    return (keys[code / 8] & (1 << (code % 8))) != 0;
}

// Whether the modifier the left logo key sets was held when the event happened. The state says
// so for the moment of the event, where the keyboard can only be asked about the moment of the
// question. A keyboard that maps no modifier to the key leaves the question open (true).
bool LogoModifierHeld(const GdkEventKey& event)
{
    const unsigned mask = XkbKeysymToModifiers(GDK_WINDOW_XDISPLAY(event.window), XK_Super_L);
    return mask == 0 || (event.state & mask) != 0;
}

} // namespace

TShiftState ShiftStateOf(const GdkEventKey& event)
{
    TShiftState shift;
    if (event.state & GDK_SHIFT_MASK)
        shift.Include(ssShift);
    if (event.state & GDK_CONTROL_MASK)
        shift.Include(ssCtrl);
    if (event.state & GDK_MOD1_MASK)
        shift.Include(ssAlt);
    if (event.window && LogoModifierHeld(event) &&
        (leftLogoPressed || LeftLogoKeyDownOnKeyboard(event.window)))
        shift.Include(ssMeta);
    return shift;
}

void NoteKeyEvent(const GdkEventKey& event)
{
    if (event.keyval == GDK_Super_L)
        leftLogoPressed = event.type == GDK_KEY_PRESS;
}

void NoteKeyFocusLeft()
{
    // The release may now go to another window; from here on the keyboard itself is asked.
    leftLogoPressed = false;
}
