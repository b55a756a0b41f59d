#include "gui_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace {

constexpr guint kDeadlineSeconds = 20;
constexpr guint kBoxPollMilliseconds = 10;

gboolean DeadlinePassed(gpointer flag)
{
    *static_cast<bool*>(flag) = true;
    return FALSE;
}

gboolean RunIdleAction(gpointer data)
{
    std::unique_ptr<std::function<void()>> action(static_cast<std::function<void()>*>(data));
    (*action)();
    return FALSE;
}

} // namespace

void RunUntil(const std::function<bool()>& done, const std::string& what)
{
    bool late = false;
    const guint deadline = g_timeout_add_seconds(kDeadlineSeconds, DeadlinePassed, &late);
    while (!done() && !late)
        g_main_context_iteration(nullptr, TRUE);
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
    watch->poll_ = 0;
    g_source_remove(std::exchange(watch->deadline_, 0));
    TFailureBox& box = watch->box_;
    box.shown = true;
    gchar* text = nullptr;
    gboolean markup = TRUE;
    GtkMessageType type = GTK_MESSAGE_OTHER;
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
    gtk_dialog_response(GTK_DIALOG(dialog), watch->response_);
    if (watch->then_)
        watch->then_();
    return G_SOURCE_REMOVE;
}

gboolean TFailureBoxWatch::GiveUp(gpointer data)
{
    auto* watch = static_cast<TFailureBoxWatch*>(data);
    watch->deadline_ = 0;
    g_source_remove(std::exchange(watch->poll_, 0));
    watch->late_ = true;
    if (watch->then_)
        watch->then_();
    return G_SOURCE_REMOVE;
}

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
    gtk_init(&argc, &argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
