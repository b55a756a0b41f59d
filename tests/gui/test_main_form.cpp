// The real main window, built from its description, laid out at many client sizes.
#include "main_form_fixture.h"

#include "../common/main_window_layout.h"

#include <gtest/gtest.h>

#include <array>

using namespace components;

namespace {

// Resizes the client area of the real main window and compares what the form's controls report
// with what the GTK widgets actually got. The layout tests go through AllocateClient first and
// then read bounds, column widths or scroll bars, so each expectation belongs to the size set just
// before it. The remaining tests check focus, accessibility and the settings of the form without
// resizing it. Controls() gives the layout and focus tests their common list of controls.
class MainForm : public MainFormTest
{
protected:
    // The order matters: the list comes first, then the buttons in the order ButtonPlace numbers
    // them, so button i is element i + 1. A control added or moved here must keep that match.
    static std::array<TControl*, 7> Controls()
    {
        return {frmMain->lvVMs,     frmMain->btnStart,   frmMain->btnAdd, frmMain->btnEdit,
                frmMain->btnDelete, frmMain->btnOptions, frmMain->btnExit};
    }

    static GtkWidget* HorizontalScrollBar()
    {
        return gtk_scrolled_window_get_hscrollbar(GTK_SCROLLED_WINDOW(frmMain->lvVMs->Handle()));
    }
};

TEST_F(MainForm, EveryControlFollowsTheAnchoringRule)
{
    using namespace main_window_layout;
    for (const ButtonTops& row : kButtonTops) {
        for (const int width : kWidths) {
            AllocateClient(width, row.height);
            const Place place = ListPlace(width, row.height);
            const TRect list{place.x, place.y, place.width, place.height};
            EXPECT_EQ(frmMain->lvVMs->BoundsRect(), list) << width << "x" << row.height;
            // The control's own record of its bounds could be right while the widget sits
            // elsewhere, so GTK's allocation is compared as well.
            GtkAllocation allocation;
            gtk_widget_get_allocation(frmMain->lvVMs->Handle(), &allocation);
            EXPECT_EQ((TRect{allocation.x, allocation.y, allocation.width, allocation.height}),
                      list)
                << "list widget at " << width << "x" << row.height;
            for (int i = 0; i < kButtonCount; ++i) {
                const Place button = ButtonPlace(i, width, row.height);
                TControl* control = Controls()[static_cast<std::size_t>(i) + 1];
                EXPECT_EQ(control->BoundsRect(),
                          (TRect{button.x, button.y, button.width, button.height}))
                    << control->Name() << " at " << width << "x" << row.height;
            }
        }
    }
}

TEST_F(MainForm, BackAtTheDesignedSizeEveryRectangleIsRestored)
{
    // Jumps through 300 different sizes, widths from 400 to 1299 and heights from 160 to 859: step
    // 0 gives 400x160, step 1 gives 437x213, step 25 gives 425x785. If each layout were worked out
    // from the previous one, rounding errors would pile up here and show at the end.
    for (int step = 0; step < 300; ++step)
        AllocateClient(400 + (step * 37) % 900, 160 + (step * 53) % 700);
    AllocateClient(699, 185);
    for (TControl* control : Controls())
        EXPECT_EQ(control->BoundsRect(), control->DesignedBounds()) << control->Name();
}

TEST_F(MainForm, ColumnsAtTheDesignedSize)
{
    AllocateClient(699, 185);
    GtkTreeView* tree = GTK_TREE_VIEW(frmMain->lvVMs->TreeView());
    // The first four columns take 350. At client width 699 the list has 699 - 104 - 4 = 591
    // inside, which leaves 241 for the last.
    const int expected[] = {20, 30, 150, 150, 241};
    const char* titles[] = {"", "#", "Name", "VM name", "Drive"};
    for (int i = 0; i < 5; ++i) {
        GtkTreeViewColumn* column = gtk_tree_view_get_column(tree, i);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(gtk_tree_view_column_get_width(column), expected[i]) << titles[i];
        EXPECT_STREQ(gtk_tree_view_column_get_title(column), titles[i]);
        EXPECT_FALSE(gtk_tree_view_column_get_resizable(column)) << titles[i];
        // No column shows a picture in its header.
        EXPECT_EQ(gtk_tree_view_column_get_widget(column), nullptr) << titles[i];
    }
    EXPECT_FLOAT_EQ(gtk_tree_view_column_get_alignment(gtk_tree_view_get_column(tree, 1)), 0.5f);
    EXPECT_TRUE(gtk_tree_view_get_headers_visible(tree));
    EXPECT_TRUE(gtk_tree_view_get_headers_clickable(tree));
    // With a null iterator this counts the top-level rows, so the list must be empty.
    EXPECT_EQ(gtk_tree_model_iter_n_children(gtk_tree_view_get_model(tree), nullptr), 0);
}

TEST_F(MainForm, HorizontalScrollBarOnlyBelowWhatTheColumnsNeed)
{
    // Inner width = client width - 104 - 4 (the frame); the columns need 500.
    struct Case
    {
        int width;
        bool shown;
    };
    // 608 leaves exactly 500, which still fits; 607 leaves 499, one too few. 1200 comes after 400
    // to check that the bar goes away again once there is room.
    for (const Case& c : {Case{699, false}, Case{608, false}, Case{607, true}, Case{400, true},
                          Case{1200, false}}) {
        AllocateClient(c.width, 185);
        EXPECT_EQ(gtk_widget_get_visible(HorizontalScrollBar()), c.shown) << c.width;
        EXPECT_FALSE(gtk_widget_get_visible(
            gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(frmMain->lvVMs->Handle()))))
            << c.width;
    }
}

TEST_F(MainForm, TheListHoldsTheFocusAndNoButtonCanTakeIt)
{
    // GTK's focus lies on the tree view inside the list, while ActiveControl names the list
    // itself.
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(frmMain->Handle())), frmMain->lvVMs->TreeView());
    EXPECT_EQ(frmMain->ActiveControl(), frmMain->lvVMs);
    for (TControl* control : Controls())
        EXPECT_EQ(control->CanFocus(), control == frmMain->lvVMs) << control->Name();
}

TEST_F(MainForm, WithoutAnAccessibilityModuleNoAccessibleOfTheButtonsIsMade)
{
    // Even when something asks, the surface gets the toolkit's inert object and nothing of the
    // buttons' accessibles exists, not even their types.
    AtkObject* surface = gtk_widget_get_accessible(ClientArea());
    EXPECT_EQ(atk_object_get_n_accessible_children(surface), 0);
    // A name that was never registered gives G_TYPE_INVALID. Static GTypes stay registered for the
    // life of the process, so a test that made these accessibles earlier in the same process would
    // make this one fail.
    EXPECT_EQ(g_type_from_name("ClientAreaAccessible"), G_TYPE_INVALID);
    EXPECT_EQ(g_type_from_name("ButtonAccessible"), G_TYPE_INVALID);
}

TEST_F(MainForm, SettingsFromTheDescription)
{
    GtkWindow* window = GTK_WINDOW(frmMain->Handle());
    EXPECT_STREQ(gtk_window_get_title(window), "Corvanel");
    EXPECT_TRUE(gtk_window_get_resizable(window));
    EXPECT_EQ(frmMain->Constraints().minWidth, 400);
    EXPECT_EQ(frmMain->Constraints().minHeight, 160);
    EXPECT_EQ(frmMain->btnStart->FontStyle(), TFontStyles{fsBold});
    EXPECT_EQ(frmMain->btnAdd->FontStyle(), TFontStyles{});
    // An assertion that stops the test, because the next lines index both items.
    ASSERT_EQ(frmMain->pmVMS->Items().size(), 2u);
    EXPECT_EQ(frmMain->pmVMS->Items()[0], frmMain->miMoveUp);
    EXPECT_EQ(frmMain->pmVMS->Items()[1], frmMain->miMoveDown);
    EXPECT_EQ(frmMain->lvVMs->PopupMenu(), frmMain->pmVMS);
    EXPECT_EQ(frmMain->lvVMs->SmallImages(), frmMain->imlVMs);
    for (TSpeedButton* button : {frmMain->btnStart, frmMain->btnAdd, frmMain->btnEdit,
                                 frmMain->btnDelete, frmMain->btnOptions, frmMain->btnExit}) {
        EXPECT_EQ(button->Margin(), 11) << button->Name();
        EXPECT_EQ(button->Spacing(), 4) << button->Name();
        // The cast asks whether a handler is set: btnExit must have one and the other five none.
        EXPECT_EQ(static_cast<bool>(button->OnClick), button == frmMain->btnExit) << button->Name();
    }
}

} // namespace
