// The application object, and the real main window built from its description and shown, for
// in-process tests.
#pragma once

#include "gui_test_support.h"

#include "components/runtime/application.h"
#include "ui/main/main.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

// Beside the rectangle's type, where the test framework's printer finds it.
namespace components {

inline void PrintTo(const TRect& rect, std::ostream* out)
{
    *out << "(" << rect.left << ", " << rect.top << ", " << rect.width << " x " << rect.height
         << ")";
}

} // namespace components

// A fresh application object for each test, initialised.
class ApplicationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        components::Application = new components::TApplication(nullptr);
        components::Application->Initialize();
    }

    void TearDown() override { DestroyApplication(); }

    // The application goes with its forms.
    static void DestroyApplication()
    {
        delete components::Application;
        components::Application = nullptr;
        frmMain = nullptr;
    }

    // Makes the main form and waits until its window is on screen. The toolkit calls a window
    // mapped as soon as it asks for the map; a window manager reparents, places and shows it
    // later, and only the X server's map notice says it has.
    static void ShowMainForm()
    {
        components::Application->CreateForm(frmMain);
        frmMain->Show();
        bool shown = false;
        const gulong handler =
            g_signal_connect(frmMain->Handle(), "map-event", G_CALLBACK(NoteMapped), &shown);
        try {
            RunUntil([&] { return shown; }, "the window on screen");
        } catch (const std::runtime_error& late) {
            throw std::runtime_error(std::string(late.what()) + " (" +
                                     DescribeWindowManagement(frmMain->Handle()) + ")");
        }
        g_signal_handler_disconnect(frmMain->Handle(), handler);
    }

    static gboolean NoteMapped(GtkWidget*, GdkEvent*, gpointer shown)
    {
        *static_cast<bool*>(shown) = true;
        return FALSE;
    }
};

class MainFormTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        ShowMainForm();
    }

    static GtkWidget* ClientArea() { return gtk_bin_get_child(GTK_BIN(frmMain->Handle())); }

    // Lays the client area out at the given size, as a resize by the window manager would.
    static void AllocateClient(int width, int height)
    {
        GtkAllocation allocation{0, 0, width, height};
        gtk_widget_size_allocate(ClientArea(), &allocation);
    }
};
