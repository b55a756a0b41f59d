// Controls against the toolkit: the modifiers their keys report, what their destruction leaves
// behind, and what the state they keep for the process gives back.
#include "gui_test_support.h"

#include "components/controls/controls_state.h"
#include "components/controls/cursors.h"
#include "components/controls/keyboard.h"
#include "components/controls/mouse_capture.h"
#include "components/controls/theme_widgets.h"
#include "components/controls/win_control.h"

#include "../common/finalize_counter.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <vector>

using namespace components;

namespace {

// A control whose keys go to a widget inside its own, as a list's go to its tree.
class TBoxedEntry : public TWinControl
{
public:
    using TWinControl::TWinControl;
    GtkWidget* Entry() const { return entry_; }

protected:
    GtkWidget* CreateWidget() override
    {
        GtkWidget* box = gtk_event_box_new();
        entry_ = gtk_entry_new();
        gtk_container_add(GTK_CONTAINER(box), entry_);
        return box;
    }
    GtkWidget* KeyWidget() override { return entry_; }

private:
    GtkWidget* entry_ = nullptr;
};

GdkEventKey KeyEvent(GdkEventType type, guint keyval, guint state, GdkWindow* window)
{
    GdkEventKey event{};
    event.type = type;
    event.window = window;
    event.send_event = TRUE;
    event.keyval = keyval;
    event.state = state;
    return event;
}

TEST(Controls, DestructionLeavesNoSignalOfTheKeyWidgetConnected)
{
    auto* control = new TBoxedEntry(nullptr);
    control->HandleNeeded();
    GtkWidget* entry = g_object_ref(control->Entry());
    // Every handler that carries the control as its data: found one at a time, each blocked so
    // that the next search passes over it.
    std::vector<gulong> handlers;
    const auto matchControl = GSignalMatchType(G_SIGNAL_MATCH_DATA | G_SIGNAL_MATCH_UNBLOCKED);
    while (const gulong handler =
               g_signal_handler_find(entry, matchControl, 0, 0, nullptr, nullptr, control)) {
        handlers.push_back(handler);
        g_signal_handler_block(entry, handler);
    }
    ASSERT_FALSE(handlers.empty());
    for (const gulong handler : handlers)
        g_signal_handler_unblock(entry, handler);
    delete control;
    for (const gulong handler : handlers)
        EXPECT_FALSE(g_signal_handler_is_connected(entry, handler)) << "handler " << handler;
    g_object_unref(entry);
}

// The left logo key went down in the control, then the focus went elsewhere, where the key was
// let go. The test display's keyboard holds no key, so nothing but a stale note could claim it.
TEST(Controls, TheLeftLogoKeyIsNotHeldAfterTheFocusLeft)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* control = new TBoxedEntry(nullptr);
    control->HandleNeeded();
    gtk_container_add(GTK_CONTAINER(window), control->Handle());
    gtk_widget_show_all(window);
    RunUntil([window] { return gtk_widget_get_mapped(window); }, "the window on screen");
    GdkWindow* keysWindow = gtk_widget_get_window(control->Entry());
    const guint logoHeld = GDK_MOD4_MASK | GDK_SUPER_MASK;

    GdkEventKey press = KeyEvent(GDK_KEY_PRESS, GDK_Super_L, 0, keysWindow);
    gtk_widget_event(control->Entry(), reinterpret_cast<GdkEvent*>(&press));
    const GdkEventKey letter = KeyEvent(GDK_KEY_PRESS, GDK_a, logoHeld, keysWindow);
    EXPECT_TRUE(ShiftStateOf(letter).Contains(ssMeta)) << "the press was followed";

    GdkEventFocus focusOut{GDK_FOCUS_CHANGE, keysWindow, TRUE, FALSE};
    gtk_widget_event(control->Entry(), reinterpret_cast<GdkEvent*>(&focusOut));
    EXPECT_FALSE(ShiftStateOf(letter).Contains(ssMeta));

    delete control;
    gtk_widget_destroy(window);
}

TEST(ControlsState, OneCallGivesBackEverythingTheControlsKeep)
{
    FinalizeCounter finalized;
    GtkWidget* styleWindow = gtk_widget_get_toplevel(ToolButtonStyleWidget());
    ASSERT_TRUE(GTK_IS_WINDOW(styleWindow));
    finalized.Watch(styleWindow);
    // The test's own reference keeps the cursor readable after the call: the toolkit holds on to
    // the cursors it makes by name, not to one made from the program's picture.
    GdkCursor* cursor = gdk_cursor_ref(NoDropCursor(gdk_display_get_default()));
    const guint cursorReferences = cursor->ref_count;
    TBoxedEntry control(nullptr);
    SetCaptureControl(&control);

    FreeControlsState();
    EXPECT_EQ(finalized.Count(), 1) << "the style widgets' window";
    EXPECT_EQ(cursor->ref_count, cursorReferences - 1) << "the cursor's reference";
    EXPECT_EQ(GetCaptureControl(), nullptr);
    gdk_cursor_unref(cursor);

    // A later use makes its own anew, and the call gives that back too.
    FinalizeCounter finalizedAnew;
    GtkWidget* styleWidget = ToolButtonStyleWidget();
    ASSERT_TRUE(GTK_IS_BUTTON(styleWidget));
    finalizedAnew.Watch(gtk_widget_get_toplevel(styleWidget));
    FreeControlsState();
    EXPECT_EQ(finalizedAnew.Count(), 1);
}

} // namespace
