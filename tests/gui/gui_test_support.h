// In-process tests with the real toolkit on the test display.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

// Runs the toolkit's loop until `done` holds, failing the test with `what` after a generous
// deadline. Blocks in the toolkit's wait between events: no fixed sleeps.
void RunUntil(const std::function<bool()>& done, const std::string& what);

// What the X server and the window manager say of a toplevel window: whether it is mapped and
// reparented, its WM_STATE and desktop, which manager runs, and whether another client holds
// the pointer or keyboard. Added to the failure of a wait for the window to appear.
std::string DescribeWindowManagement(GtkWidget* toplevel);

// Runs `action` from the toolkit's loop as soon as it is idle: for code that must act while a
// modal loop (such as a dialog's) is running.
void WhenIdle(std::function<void()> action);

// The visible message dialog (the failure box), or nullptr.
GtkWidget* FindMessageDialog();

// The failure box as it was when it was answered.
struct TFailureBox
{
    bool shown = false;
    std::string text;
    std::string title;
    bool markup = true;
    bool modal = false;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    int buttonCount = 0;
    std::string okLabel;
    std::string cancelLabel;
    bool okIsDefault = false;
};

// Watches from the toolkit's loop for the failure box, a modal dialog's loop included: once it
// is up, notes what it shows, answers it with `response` and runs `then` (which may end the loop
// the test waits in). After a generous deadline it gives up, says so, and runs `then` all the
// same, so that no loop waits for ever.
class TFailureBoxWatch
{
public:
    explicit TFailureBoxWatch(gint response, std::function<void()> then = {});
    ~TFailureBoxWatch();
    TFailureBoxWatch(const TFailureBoxWatch&) = delete;
    TFailureBoxWatch& operator=(const TFailureBoxWatch&) = delete;

    const TFailureBox& Box() const { return box_; }
    bool Late() const { return late_; }

private:
    static gboolean Poll(gpointer watch);
    static gboolean GiveUp(gpointer watch);

    gint response_;
    std::function<void()> then_;
    TFailureBox box_;
    bool late_ = false;
    guint poll_ = 0;
    guint deadline_ = 0;
};
