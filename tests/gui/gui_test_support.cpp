#include "gui_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr guint kDeadlineSeconds = 20;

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
    ASSERT_FALSE(late) << "gave up waiting for " << what;
}

void WhenIdle(std::function<void()> action)
{
    g_idle_add(RunIdleAction, new std::function<void()>(std::move(action)));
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
