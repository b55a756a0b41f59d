// A modal window that comes up while the left button is held on the main window: it takes the
// program's input without taking the pointer, so the press never sees its release. A held button
// gives no click, and a drag in the list ends and lets the pointer go.
#include "main_form_fixture.h"

#include "components/controls/list_view.h"
#include "components/controls/mouse_capture.h"
#include "components/controls/speed_button.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace components;

namespace {

enum class Holder
{
    ExitButton,
    DragInList,
};

struct ShadowCase
{
    const char* name;
    Holder holder;
};

void PrintTo(const ShadowCase& given, std::ostream* out)
{
    *out << given.name;
}

Display* XDisplay()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// Moves the pointer to the middle of a control through XTest, and waits until the X server puts
// it in a window of that control: the list's own, or the client area's for a button painted on it.
// The fixture has waited for the window manager to show the window, so its place on screen is
// known; the focus is not needed, and a window manager may keep it elsewhere.
void MovePointerOnto(const TControl& control, GtkWidget* clientArea)
{
    gint originX = 0;
    gint originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(clientArea), &originX, &originY);
    const TRect& bounds = control.BoundsRect();
    XTestFakeMotionEvent(XDisplay(), -1, originX + bounds.left + bounds.width / 2,
                         originY + bounds.top + bounds.height / 2, CurrentTime);
    XFlush(XDisplay());
    const auto* windowed = dynamic_cast<const TWinControl*>(&control);
    GtkWidget* expected = windowed ? windowed->Handle() : clientArea;
    RunUntil(
        [&] {
            GdkWindow* under =
                gdk_display_get_window_at_pointer(gdk_display_get_default(), nullptr, nullptr);
            gpointer owner = nullptr;
            if (under)
                gdk_window_get_user_data(under, &owner);
            return owner &&
                   (owner == expected || gtk_widget_is_ancestor(GTK_WIDGET(owner), expected));
        },
        "the pointer on the control");
}

void LeftButton(bool down)
{
    XTestFakeButtonEvent(XDisplay(), 1, down ? True : False, CurrentTime);
    XFlush(XDisplay());
}

// Whether another client can take the pointer, that is, whether no client holds it: asked on a
// connection of its own once the server has handled everything this program sent.
bool PointerFreeForAnotherClient()
{
    XSync(XDisplay(), False);
    const std::unique_ptr<Display, int (*)(Display*)> other(XOpenDisplay(nullptr), XCloseDisplay);
    if (!other)
        return false;
    const int status = XGrabPointer(other.get(), DefaultRootWindow(other.get()), False, 0,
                                    GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XUngrabPointer(other.get(), CurrentTime);
    XSync(other.get(), False);
    return status == GrabSuccess;
}

gboolean NoteRelease(GtkWidget*, GdkEventButton*, gpointer seen)
{
    *static_cast<bool*>(seen) = true;
    return FALSE;
}

class GrabShadow : public MainFormTest, public testing::WithParamInterface<ShadowCase>
{
};

TEST_P(GrabShadow, AModalWindowEndsThePressWithoutAClick)
{
    const Holder holder = GetParam().holder;
    TControl& pressed =
        holder == Holder::ExitButton ? static_cast<TControl&>(*frmMain->btnExit) : *frmMain->lvVMs;
    MovePointerOnto(pressed, ClientArea());
    LeftButton(true);
    RunUntil([&] { return GetCaptureControl() == &pressed; }, "the press to take the mouse");
    if (holder == Holder::ExitButton)
        ASSERT_EQ(frmMain->btnExit->State(), TButtonState::Pressed);
    else
        ASSERT_FALSE(PointerFreeForAnotherClient()) << "the drag holds the pointer";

    GtkWidget* modal = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_modal(GTK_WINDOW(modal), TRUE);
    gtk_window_set_transient_for(GTK_WINDOW(modal), GTK_WINDOW(frmMain->Handle()));
    gtk_widget_add_events(modal, GDK_BUTTON_RELEASE_MASK);
    bool releaseSeen = false;
    g_signal_connect(modal, "button-release-event", G_CALLBACK(NoteRelease), &releaseSeen);
    gtk_widget_show(modal);
    RunUntil([&] { return GetCaptureControl() == nullptr; }, "the press to end");
    if (holder == Holder::ExitButton)
        EXPECT_EQ(frmMain->btnExit->State(), TButtonState::Normal);
    else
        EXPECT_TRUE(PointerFreeForAnotherClient()) << "the drag still holds the pointer";

    // The release goes to the modal window, the one that takes input now.
    LeftButton(false);
    RunUntil([&] { return releaseSeen; }, "the release to arrive");
    gtk_widget_destroy(modal);
    EXPECT_FALSE(Application->Terminated()) << "Exit was clicked";
    EXPECT_EQ(GetCaptureControl(), nullptr);
    EXPECT_NE(frmMain->btnExit->State(), TButtonState::Pressed);
}

INSTANTIATE_TEST_SUITE_P(MainForm, GrabShadow,
                         testing::Values(ShadowCase{"HeldExitButton", Holder::ExitButton},
                                         ShadowCase{"DragInTheList", Holder::DragInList}),
                         [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
