// The application hands the forms it makes itself as their host, the one way a form reaches it.
#include "main_form_fixture.h"

#include <gtest/gtest.h>

using namespace components;

namespace {

// Reads only the start of the window's _NET_WM_ICON property, since any content at all proves an
// icon; the widget must already have its GdkWindow.
bool CarriesAnIcon(GtkWidget* window)
{
    GdkAtom type = GDK_NONE;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    const gboolean found = gdk_property_get(
        gtk_widget_get_window(window), gdk_atom_intern_static_string("_NET_WM_ICON"),
        gdk_atom_intern_static_string("CARDINAL"), 0, 1, FALSE, &type, &format, &length, &data);
    // Still null when the property is absent, which g_free accepts.
    g_free(data);
    return found && length > 0;
}

TEST_F(ApplicationTest, ItsMainFormShowsItsIconAndClosingItEndsTheApplication)
{
    ASSERT_TRUE(Application->Icon().has_value());
    Application->CreateForm(frmMain);
    EXPECT_TRUE(CarriesAnIcon(frmMain->Handle()));
    // No event loop runs here, so the close itself must have set Terminated by the time it
    // returns.
    frmMain->Close();
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(ApplicationTest, AFormMadeOtherwiseHasNoHostAndShowsNoApplicationIcon)
{
    // Owned by the application, which deletes it in TearDown, but not made through CreateForm:
    // ownership alone must not bring the icon.
    auto* form = new TForm(Application);
    form->HandleNeeded();
    EXPECT_FALSE(CarriesAnIcon(form->Handle()));
}

} // namespace
