#include "components/controls/keyboard.h"

#include "components/controls/controls_state.h"
#include "components/core/guarded_call.h"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>

#include <iterator>

namespace components {

TWord VirtualKeyOf(guint keyval)
{
    if (keyval >= GDK_a && keyval <= GDK_z)
        return static_cast<TWord>('A' + (keyval - GDK_a));
    if ((keyval >= GDK_A && keyval <= GDK_Z) || (keyval >= GDK_0 && keyval <= GDK_9))
        return static_cast<TWord>(keyval);
    if (keyval >= GDK_F1 && keyval <= GDK_F24)
        return static_cast<TWord>(VK_F1 + (keyval - GDK_F1));
    if (keyval >= GDK_KP_0 && keyval <= GDK_KP_9)
        return static_cast<TWord>(VK_NUMPAD0 + (keyval - GDK_KP_0));
    switch (keyval) {
    case GDK_BackSpace:
        return VK_BACK;
    case GDK_Tab:
    case GDK_ISO_Left_Tab:
        return VK_TAB;
    case GDK_Return:
    case GDK_KP_Enter:
        return VK_RETURN;
    case GDK_Shift_L:
    case GDK_Shift_R:
        return VK_SHIFT;
    case GDK_Control_L:
    case GDK_Control_R:
        return VK_CONTROL;
    case GDK_Alt_L:
    case GDK_Alt_R:
        return VK_MENU;
    case GDK_Pause:
        return VK_PAUSE;
    case GDK_Caps_Lock:
        return VK_CAPITAL;
    case GDK_Escape:
        return VK_ESCAPE;
    case GDK_space:
        return VK_SPACE;
    case GDK_Page_Up:
        return VK_PRIOR;
    case GDK_Page_Down:
        return VK_NEXT;
    case GDK_End:
        return VK_END;
    case GDK_Home:
        return VK_HOME;
    case GDK_Left:
        return VK_LEFT;
    case GDK_Up:
        return VK_UP;
    case GDK_Right:
        return VK_RIGHT;
    case GDK_Down:
        return VK_DOWN;
    case GDK_Insert:
        return VK_INSERT;
    case GDK_Delete:
        return VK_DELETE;
    case GDK_Super_L:
        return VK_LWIN;
    case GDK_Super_R:
        return VK_RWIN;
    case GDK_Menu:
        return VK_APPS;
    case GDK_Num_Lock:
        return VK_NUMLOCK;
    case GDK_Scroll_Lock:
        return VK_SCROLL;
    default:
        return 0;
    }
}

namespace {

// The key code of the left logo key in the toolkit's keyboard map; 0 when no key has it.
guint LeftLogoKeyCode(GdkKeymap* keymap)
{
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    guint code = 0;
    if (gdk_keymap_get_entries_for_keyval(keymap, GDK_Super_L, &keys, &count) && count > 0)
        code = keys[0].keycode;
    g_free(keys);
    return code;
}

bool LeftLogoKeyDownOnKeyboard(GdkWindow* window)
{
    const guint code =
        LeftLogoKeyCode(gdk_keymap_get_for_display(gdk_drawable_get_display(window)));
    if (code == 0)
        return false;
    char keys[32];
    XQueryKeymap(GDK_WINDOW_XDISPLAY(window), keys);
    return (keys[code / 8] & (1 << (code % 8))) != 0;
}

// Whether the modifier the logo keys set was held when the event happened. The state says so
// for the moment of the event, where the keyboard can only be asked about the moment of the
// question. The toolkit's keyboard map, which translated the event already, tells which real
// modifier that is; a map that gives the logo keys none leaves the question open (true).
bool LogoModifierHeld(const GdkEventKey& event)
{
    GdkModifierType logo = GDK_SUPER_MASK;
    gdk_keymap_map_virtual_modifiers(
        gdk_keymap_get_for_display(gdk_drawable_get_display(event.window)), &logo);
    const unsigned mask =
        logo & (GDK_MOD1_MASK | GDK_MOD2_MASK | GDK_MOD3_MASK | GDK_MOD4_MASK | GDK_MOD5_MASK);
    return mask == 0 || (event.state & mask) != 0;
}

void PrepareKeyboard(GdkWindow* window)
{
    GdkDisplay* display = gdk_drawable_get_display(window);
    // Asked together, in one round trip; the toolkit then finds them in the library's cache of
    // atoms instead of asking for each at the first key: the virtual modifiers the keyboard map
    // names, and what the window manager check reads.
    static char meta[] = "Meta", super[] = "Super", hyper[] = "Hyper",
                check[] = "_NET_SUPPORTING_WM_CHECK", supported[] = "_NET_SUPPORTED",
                userTimeWindow[] = "_NET_WM_USER_TIME_WINDOW";
    char* names[] = {meta, super, hyper, check, supported, userTimeWindow};
    Atom atoms[std::size(names)];
    XInternAtoms(GDK_DISPLAY_XDISPLAY(display), names, static_cast<int>(std::size(names)), False,
                 atoms);
    // The keyboard map, through which the toolkit translates every key event.
    LeftLogoKeyCode(gdk_keymap_get_for_display(display));
    // Every key or button press records its time for the window manager, on a window of the
    // manager's choice: whether it supports that is asked once.
    gdk_x11_screen_supports_net_wm_hint(gdk_drawable_get_screen(window),
                                        gdk_atom_intern_static_string("_NET_WM_USER_TIME_WINDOW"));
}

gboolean PrepareKeyboardWhenIdle(gpointer window)
{
    GuardedCall([window] { PrepareKeyboard(static_cast<GdkWindow*>(window)); });
    return FALSE;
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
        (ControlsState().leftLogoPressed || LeftLogoKeyDownOnKeyboard(event.window)))
        shift.Include(ssMeta);
    return shift;
}

void NoteKeyEvent(const GdkEventKey& event)
{
    if (event.keyval == GDK_Super_L)
        ControlsState().leftLogoPressed = event.type == GDK_KEY_PRESS;
}

void NoteKeyFocusLeft()
{
    // The release may now go to another window; from here on the keyboard itself is asked.
    ControlsState().leftLogoPressed = false;
}

void PrepareKeyboardAfterPainting(GdkWindow* window)
{
    bool& scheduled = ControlsState().keyboardPreparationScheduled;
    if (scheduled)
        return;
    scheduled = true;
    // At idle priority: after the paint and everything else the toolkit has pending.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, PrepareKeyboardWhenIdle, g_object_ref(window),
                    g_object_unref);
}

} // namespace components
