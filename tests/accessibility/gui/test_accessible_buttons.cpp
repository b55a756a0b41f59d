// The accessible objects of the main window's speed buttons, read in process with the toolkit's
// accessibility module loaded (GTK_MODULES=gail): the tree, states, extents at many client sizes,
// hit-testing, the "click" action run from the loop, and what is left once the form is gone.
#include "main_form_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

using namespace components;

namespace {

class AccessibleButtons : public MainFormTest
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        surface_ = gtk_widget_get_accessible(ClientArea());
    }

    static std::array<TSpeedButton*, 6> Buttons()
    {
        return {frmMain->btnStart,  frmMain->btnAdd,     frmMain->btnEdit,
                frmMain->btnDelete, frmMain->btnOptions, frmMain->btnExit};
    }

    // The object of the index-th button (the list comes first); a reference of the caller's.
    AtkObject* ButtonObject(int index)
    {
        return atk_object_ref_accessible_child(surface_, index + 1);
    }

    static bool HasState(AtkObject* object, AtkStateType state)
    {
        AtkStateSet* states = atk_object_ref_state_set(object);
        const bool has = atk_state_set_contains_state(states, state);
        g_object_unref(states);
        return has;
    }

    static TRect Extents(AtkObject* object, AtkCoordType coordType)
    {
        TRect rect;
        atk_component_get_extents(ATK_COMPONENT(object), &rect.left, &rect.top, &rect.width,
                                  &rect.height, coordType);
        return rect;
    }

    // Runs the loop until everything queued so far, at idle priority, has run.
    static void RunQueuedIdleWork()
    {
        bool reached = false;
        WhenIdle([&reached] { reached = true; });
        RunUntil([&reached] { return reached; }, "the idle work queued before");
    }

    AtkObject* surface_ = nullptr;
};

TEST_F(AccessibleButtons, TheSurfaceHoldsTheListThenEachButton)
{
    EXPECT_STREQ(G_OBJECT_TYPE_NAME(surface_), "ClientAreaAccessible");
    EXPECT_EQ(atk_object_get_role(surface_), ATK_ROLE_PANEL);
    ASSERT_EQ(atk_object_get_n_accessible_children(surface_), 7);
    AtkObject* list = atk_object_ref_accessible_child(surface_, 0);
    EXPECT_EQ(list, gtk_widget_get_accessible(frmMain->lvVMs->Handle()));
    g_object_unref(list);

    for (int i = 0; i < 6; ++i) {
        TSpeedButton* button = Buttons()[i];
        SCOPED_TRACE(button->Caption());
        AtkObject* object = ButtonObject(i);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(atk_object_get_role(object), ATK_ROLE_PUSH_BUTTON);
        EXPECT_EQ(atk_object_get_name(object), button->Caption());
        EXPECT_EQ(atk_object_get_parent(object), surface_);
        EXPECT_EQ(atk_object_get_index_in_parent(object), i + 1);
        EXPECT_EQ(atk_object_get_n_accessible_children(object), 0);
        for (AtkStateType state :
             {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING})
            EXPECT_TRUE(HasState(object, state)) << atk_state_type_get_name(state);
        for (AtkStateType state : {ATK_STATE_FOCUSABLE, ATK_STATE_FOCUSED, ATK_STATE_DEFUNCT})
            EXPECT_FALSE(HasState(object, state)) << atk_state_type_get_name(state);
        ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(object)), 1);
        EXPECT_STREQ(atk_action_get_name(ATK_ACTION(object), 0), "click");
        EXPECT_EQ(atk_action_get_name(ATK_ACTION(object), 1), nullptr);
        // Asked again, the same object.
        AtkObject* again = ButtonObject(i);
        EXPECT_EQ(again, object);
        g_object_unref(again);
        g_object_unref(object);
    }
    EXPECT_EQ(atk_object_ref_accessible_child(surface_, 7), nullptr);
    // Asking changed nothing about the keyboard focus.
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(frmMain->Handle())), frmMain->lvVMs->TreeView());
}

TEST_F(AccessibleButtons, ExtentsAndHitTestingFollowEveryLayout)
{
    const std::array<std::array<int, 2>, 5> sizes{
        {{699, 185}, {400, 160}, {699, 300}, {1200, 900}, {699, 185}}};
    for (const auto& [width, height] : sizes) {
        AllocateClient(width, height);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " +
                         Buttons()[i]->Caption());
            AtkObject* object = ButtonObject(i);
            const TRect& bounds = Buttons()[i]->BoundsRect();
            EXPECT_EQ(Extents(object, ATK_XY_PARENT), bounds);
            // The client area fills the toplevel window.
            EXPECT_EQ(Extents(object, ATK_XY_WINDOW), bounds);
            // The window manager may still be placing the window: the origin is read from the X
            // server before and after, until both agree.
            TRect onScreen;
            int originX = 0;
            int originY = 0;
            RunUntil(
                [&] {
                    gdk_window_get_origin(gtk_widget_get_window(ClientArea()), &originX, &originY);
                    onScreen = Extents(object, ATK_XY_SCREEN);
                    int laterX = 0;
                    int laterY = 0;
                    gdk_window_get_origin(gtk_widget_get_window(ClientArea()), &laterX, &laterY);
                    return laterX == originX && laterY == originY;
                },
                "the window in one place");
            EXPECT_EQ(onScreen, (TRect{originX + bounds.left, originY + bounds.top, bounds.width,
                                       bounds.height}));
            for (const auto& [x, y] :
                 {std::array<int, 2>{bounds.left, bounds.top},
                  {bounds.left + bounds.width - 1, bounds.top + bounds.height - 1}}) {
                AtkObject* found = atk_component_ref_accessible_at_point(ATK_COMPONENT(surface_), x,
                                                                         y, ATK_XY_WINDOW);
                EXPECT_EQ(found, object) << x << "," << y;
                if (found)
                    g_object_unref(found);
            }
            EXPECT_FALSE(atk_component_contains(ATK_COMPONENT(object), bounds.left - 1, bounds.top,
                                                ATK_XY_WINDOW));
            EXPECT_FALSE(atk_component_contains(ATK_COMPONENT(object), bounds.left,
                                                bounds.top + bounds.height, ATK_XY_WINDOW));
            g_object_unref(object);
        }
    }
}

TEST_F(AccessibleButtons, ClickOnExitClosesFromTheLoopAfterTheAnswer)
{
    AtkObject* exit = ButtonObject(5);
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(exit), 0));
    // The tool has its answer before anything happens.
    EXPECT_FALSE(Application->Terminated());
    RunUntil([] { return Application->Terminated(); }, "the click on Exit");
    g_object_unref(exit);
}

TEST_F(AccessibleButtons, ClickOnTheOtherButtonsDoesNothing)
{
    for (int i = 0; i < 5; ++i) {
        AtkObject* object = ButtonObject(i);
        EXPECT_TRUE(atk_action_do_action(ATK_ACTION(object), 0));
        EXPECT_FALSE(atk_action_do_action(ATK_ACTION(object), 1));
        g_object_unref(object);
    }
    RunQueuedIdleWork();
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(gtk_widget_get_visible(frmMain->Handle()));
}

TEST_F(AccessibleButtons, AFailureOfTheClickIsReportedLikeAnyOther)
{
    frmMain->btnAdd->OnClick = [](TObject*) { throw std::runtime_error("Add failed here"); };
    AtkObject* add = ButtonObject(1);
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(add), 0));
    g_object_unref(add);

    // The failure box comes up from the application's loop; OK there, then the loop is ended.
    const TFailureBoxWatch watch(GTK_RESPONSE_OK, [] { Application->Terminate(); });
    Application->Run();
    ASSERT_FALSE(watch.Late()) << "no failure box";
    const std::string& shown = watch.Box().text;
    EXPECT_EQ(shown.rfind("Add failed here.\n\n", 0), 0u) << shown;
}

TEST_F(AccessibleButtons, ObjectsHeldAfterTheFormIsGoneAreDefunct)
{
    std::array<AtkObject*, 6> objects{};
    for (int i = 0; i < 6; ++i)
        objects[i] = ButtonObject(i);
    g_object_ref(surface_);
    // A click asked for just before the form goes runs against nothing.
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(objects[5]), 0));
    DestroyApplication();
    RunQueuedIdleWork();

    EXPECT_EQ(atk_object_get_n_accessible_children(surface_), 0);
    for (AtkObject* object : objects) {
        EXPECT_TRUE(HasState(object, ATK_STATE_DEFUNCT));
        EXPECT_FALSE(HasState(object, ATK_STATE_SHOWING));
        EXPECT_EQ(atk_object_get_name(object), nullptr);
        EXPECT_EQ(atk_object_get_index_in_parent(object), -1);
        EXPECT_EQ(Extents(object, ATK_XY_SCREEN), (TRect{-1, -1, -1, -1}));
        EXPECT_FALSE(atk_action_do_action(ATK_ACTION(object), 0));
    }
    // With the surface's object gone too, the buttons' objects still answer.
    g_object_unref(surface_);
    for (AtkObject* object : objects) {
        EXPECT_EQ(atk_object_get_parent(object), nullptr);
        EXPECT_TRUE(HasState(object, ATK_STATE_DEFUNCT));
        g_object_unref(object);
    }
}

} // namespace
