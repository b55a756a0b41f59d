// In-process tests with the real toolkit on the test display.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

// Runs the toolkit's loop until `done` holds, failing the test with `what` after a generous
// deadline. Blocks in the toolkit's wait between events: no fixed sleeps.
void RunUntil(const std::function<bool()>& done, const std::string& what);

// Runs `action` from the toolkit's loop as soon as it is idle: for code that must act while a
// modal loop (such as a dialog's) is running.
void WhenIdle(std::function<void()> action);

// The visible message dialog (the failure box), or nullptr.
GtkWidget* FindMessageDialog();
