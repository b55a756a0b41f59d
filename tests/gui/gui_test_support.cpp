/*
 * Drives the toolkit's default main loop for tests and supplies the program's entry point. Waiting
 * is done by running loop iterations until a condition holds or a one-shot timeout sets a flag.
 * Dialogs are answered by a watch made of two competing timeouts: one polls for a visible message
 * dialog, the other gives up, and whichever finishes first cancels the other. Separate queries to
 * the X server turn a window's state into one line of text for failure messages.
 */
#include "gui_test_support.h"

#include <gtest/gtest.h>

// After the test library, whose names Xlib's macros (None, Bool) would replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

constexpr guint kDeadlineSeconds = 20;
constexpr guint kBoxPollMilliseconds = 10;

// The flag is the caller's variable, so it has to outlive the source. Returning FALSE makes GLib
// drop the source, whose id must not be removed again afterwards.
gboolean DeadlinePassed(gpointer flag)
{
    *static_cast<bool*>(flag) = true;
    return FALSE;
}

gboolean RunIdleAction(gpointer data)
{
    // Takes back the ownership that WhenIdle released, so the copy is freed once its single run is
    // over.
    std::unique_ptr<std::function<void()>> action(static_cast<std::function<void()>*>(data));
    (*action)();
    return FALSE;
}

// The first 32-bit item of a window's property, if it has one.
std::optional<unsigned long> CardinalProperty(Display* display, Window window, const char* name,
                                              Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    // Reads one 32-bit unit from offset 0. An absent property or one of another type still yields
    // Success, so the type, format and count are checked below.
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format,
                           &count, &after, &data) != Success)
        return std::nullopt;
    const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (actualType != type || format != 32 || count < 1)
        return std::nullopt;
    // Xlib hands format 32 items over as C longs, even where a long has 64 bits, hence the cast to
    // unsigned long rather than to a 32-bit type.
    return *reinterpret_cast<unsigned long*>(data);
}

std::string OptionalText(const std::optional<unsigned long>& value)
{
    return value ? std::to_string(*value) : std::string("none");
}

const char* MapStateName(int state)
{
    switch (state) {
    case IsViewable:
        return "viewable";
    // Mapped itself, but with an unmapped ancestor, such as a frame not yet shown.
    case IsUnviewable:
        return "mapped, unviewable";
    default:
        return "unmapped";
    }
}

} // namespace

std::string DescribeWindowManagement(GtkWidget* toplevel)
{
    GdkWindow* gdkWindow = gtk_widget_get_window(toplevel);
    if (!gdkWindow)
        return "the window is not realised";
    Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
    const Window window = GDK_WINDOW_XID(gdkWindow);
    const Window rootWindow = DefaultRootWindow(display);
    std::ostringstream out;
    // The windows asked about may vanish at any time. Without the trap, GDK's handler would end
    // the process on the resulting X error.
    gdk_error_trap_push();

    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes))
        out << "X map state: " << MapStateName(attributes.map_state);
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int childCount = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &childCount)) {
        XFree(children);
        // A window manager that adds a frame makes the frame the parent, so a parent equal to the
        // root means that this has not happened.
        out << (parent == rootWindow ? "; not reparented" : "; reparented into a frame");
    }
    // The property's type is the atom of the same name, so it serves as both name and type.
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const auto state = CardinalProperty(display, window, "WM_STATE", wmState);
    const auto desktop = CardinalProperty(display, window, "_NET_WM_DESKTOP", XA_CARDINAL);
    const auto current = CardinalProperty(display, rootWindow, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    const auto showing = CardinalProperty(display, rootWindow, "_NET_SHOWING_DESKTOP", XA_CARDINAL);
    out << "; WM_STATE " << OptionalText(state) << "; desktop " << OptionalText(desktop)
        << " of current " << OptionalText(current) << "; showing the desktop "
        << OptionalText(showing);
    const auto manager =
        CardinalProperty(display, rootWindow, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    // The root's property can outlast the manager that set it, so the window it names is looked up
    // too.
    XWindowAttributes managerAttributes{};
    if (!manager)
        out << "; no window manager";
    else if (!XGetWindowAttributes(display, *manager, &managerAttributes))
        out << "; the window manager's window is gone";

    // Asked on a connection of its own, which holds nothing itself.
    Display* otherDisplay = XOpenDisplay(DisplayString(display));
    const std::unique_ptr<Display, int (*)(Display*)> other(otherDisplay, XCloseDisplay);
    if (other) {
        const Window otherRoot = DefaultRootWindow(other.get());
        // A grab succeeds only if no other connection holds the pointer, and this test's own GDK
        // connection counts as another. It is released at once, as is the keyboard's below.
        const int pointer = XGrabPointer(other.get(), otherRoot, False, 0, GrabModeAsync,
                                         GrabModeAsync, None, None, CurrentTime);
        XUngrabPointer(other.get(), CurrentTime);
        const int keyboard =
            XGrabKeyboard(other.get(), otherRoot, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        XUngrabKeyboard(other.get(), CurrentTime);
        XSync(other.get(), False);
        out << "; pointer " << (pointer == GrabSuccess ? "free" : "held by a client")
            << "; keyboard " << (keyboard == GrabSuccess ? "free" : "held by a client");
    }
    gdk_error_trap_pop();
    return out.str();
}

void RunUntil(const std::function<bool()>& done, const std::string& what)
{
    bool late = false;
    const guint deadline = g_timeout_add_seconds(kDeadlineSeconds, DeadlinePassed, &late);
    // The condition is tested before the first iteration, so one that already holds returns
    // without running the loop. The iteration blocks, and the timeout wakes it if nothing else
    // does. Once the deadline has fired the wait fails, even if the condition came true in the
    // same iteration.
    while (!done() && !late)
        g_main_context_iteration(nullptr, TRUE);
    // The source points at a local variable, so it must go before this function returns. If it has
    // fired, it has already removed itself.
    if (!late)
        g_source_remove(deadline);
    // Thrown, not asserted: an assertion would leave this function only, and the test would go
    // on as though the wait had ended.
    if (late)
        throw std::runtime_error("gave up waiting for " + what);
}

void WhenIdle(std::function<void()> action)
{
    g_idle_add(RunIdleAction, new std::function<void()>(std::move(action)));
}

// Both sources carry this object's address, so it must stay in place while they are pending. An id
// of 0 means that the source is gone, and the destructor removes only what is left.
TFailureBoxWatch::TFailureBoxWatch(gint response, std::function<void()> then)
    : response_(response), then_(std::move(then))
{
    poll_ = g_timeout_add(kBoxPollMilliseconds, Poll, this);
    deadline_ = g_timeout_add_seconds(kDeadlineSeconds, GiveUp, this);
}

TFailureBoxWatch::~TFailureBoxWatch()
{
    if (poll_)
        g_source_remove(poll_);
    if (deadline_)
        g_source_remove(deadline_);
}

gboolean TFailureBoxWatch::Poll(gpointer data)
{
    auto* watch = static_cast<TFailureBoxWatch*>(data);
    GtkWidget* dialog = FindMessageDialog();
    if (!dialog)
        return G_SOURCE_CONTINUE;
    // This source ends through the return value below. Clearing the id keeps the destructor from
    // removing it a second time.
    watch->poll_ = 0;
    g_source_remove(std::exchange(watch->deadline_, 0));
    TFailureBox& box = watch->box_;
    box.shown = true;
    gchar* text = nullptr;
    // g_object_get writes a gboolean, which is an int, so the value cannot go straight into the
    // bool field.
    gboolean markup = TRUE;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    // The text comes back as a newly allocated copy, freed below.
    g_object_get(dialog, "text", &text, "use-markup", &markup, "message-type", &type, nullptr);
    box.text = text ? text : "";
    g_free(text);
    box.markup = markup;
    box.type = type;
    box.title = gtk_window_get_title(GTK_WINDOW(dialog));
    box.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
    GList* buttons =
        gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_action_area(GTK_DIALOG(dialog))));
    box.buttonCount = static_cast<int>(g_list_length(buttons));
    g_list_free(buttons);
    GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    GtkWidget* cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    box.okLabel = ok ? gtk_button_get_label(GTK_BUTTON(ok)) : "";
    box.cancelLabel = cancel ? gtk_button_get_label(GTK_BUTTON(cancel)) : "";
    box.okIsDefault = ok && gtk_widget_has_default(ok);
    // Answered only after everything is noted, since the response may lead to the dialog's
    // destruction. The callback follows, so it finds the box already filled in and answered.
    gtk_dialog_response(GTK_DIALOG(dialog), watch->response_);
    if (watch->then_)
        watch->then_();
    return G_SOURCE_REMOVE;
}

gboolean TFailureBoxWatch::GiveUp(gpointer data)
{
    auto* watch = static_cast<TFailureBoxWatch*>(data);
    watch->deadline_ = 0;
    // The poll is still pending here, because finding a dialog would have cancelled this deadline.
    // The box keeps its defaults, with shown false.
    g_source_remove(std::exchange(watch->poll_, 0));
    watch->late_ = true;
    if (watch->then_)
        watch->then_();
    return G_SOURCE_REMOVE;
}

// If several are visible, the last in the toolkit's list is returned. Only the list is freed, as
// it holds no references to the windows.
GtkWidget* FindMessageDialog()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next)
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    g_list_free(windows);
    return found;
}

int main(int argc, char** argv)
{
    // Each library takes its own options out of the arguments, the toolkit first.
    gtk_init(&argc, &argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
