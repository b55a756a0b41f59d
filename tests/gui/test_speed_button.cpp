// The speed button: how the mouse moves it between its looks and when it clicks, as a table of
// transitions; and the theme style it paints with, attached once to the window it paints on.
#include "gui_test_support.h"

#include "components/controls/speed_button.h"
#include "components/controls/theme_widgets.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace components;

namespace {

struct WidgetDestroyer
{
    void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};
using TWindow = std::unique_ptr<GtkWidget, WidgetDestroyer>;

// A realised top-level window, of the screen's own colormap or of a new one of its own (as a
// window of another visual has): the toolkit attaches a copy of a style to the latter.
TWindow RealisedWindow(bool ownColormap)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (ownColormap) {
        GdkColormap* colormap =
            gdk_colormap_new(gdk_screen_get_system_visual(gdk_screen_get_default()), FALSE);
        gtk_widget_set_colormap(window, colormap);
        g_object_unref(colormap);
    }
    gtk_widget_realize(window);
    return TWindow(window);
}

GtkStyle* ThemeStyle()
{
    return gtk_widget_get_style(ToolButtonStyleWidget());
}

// The style attached for `colormap` among those made from `source`, or nullptr.
GtkStyle* AttachedFor(GtkStyle* source, GdkColormap* colormap)
{
    for (GSList* item = source->styles; item; item = item->next) {
        auto* style = static_cast<GtkStyle*>(item->data);
        if (style->colormap == colormap && style->attach_count > 0)
            return style;
    }
    return nullptr;
}

// How often the style made from `source` for `colormap` is attached. The test's own windows
// attach their styles too, which may be the button's where no theme tells them apart.
int Attachments(GtkStyle* source, GdkColormap* colormap)
{
    const GtkStyle* style = AttachedFor(source, colormap);
    return style ? style->attach_count : 0;
}

class SpeedButtonPaint : public testing::Test
{
protected:
    void SetUp() override { button_->SetBounds(TRect{0, 0, 60, 30}); }

    void Paint(GtkWidget* window)
    {
        const GdkRectangle area{0, 0, 60, 30};
        button_->Paint(window, area);
    }

    std::unique_ptr<TSpeedButton> button_ = std::make_unique<TSpeedButton>(nullptr);
};

// One thing the mouse does to the button, at a point in the button's own coordinates (it is
// 60 x 30), and the state it must be in afterwards.
struct Step
{
    enum Kind
    {
        Enter,
        Leave,
        Press,
        Move,
        Release,
        GrabLost
    } kind;
    int x = 5;
    int y = 5;
    guint button = 1;
    TButtonState after = TButtonState::Normal;
};

struct Transitions
{
    const char* name;
    std::vector<Step> steps;
    int clicks;
};

constexpr int kOutside = -5;
using S = Step;
using B = TButtonState;

const Transitions kTransitions[] = {
    {"HoverLightsItUp", {{S::Enter, 5, 5, 1, B::Hot}, {S::Leave, 5, 5, 1, B::Normal}}, 0},
    {"PressAndReleaseInsideClicks",
     {{S::Enter, 5, 5, 1, B::Hot}, {S::Press, 5, 5, 1, B::Pressed}, {S::Release, 5, 5, 1, B::Hot}},
     1},
    {"ReleaseOutsideDoesNotClick",
     {{S::Enter, 5, 5, 1, B::Hot},
      {S::Press, 5, 5, 1, B::Pressed},
      {S::Leave, 5, 5, 1, B::Normal},
      {S::Release, kOutside, 5, 1, B::Normal}},
     0},
    {"DraggedOutAndBackStillClicks",
     {{S::Enter, 5, 5, 1, B::Hot},
      {S::Press, 5, 5, 1, B::Pressed},
      {S::Move, kOutside, 5, 1, B::Normal},
      {S::Move, 59, 29, 1, B::Pressed},
      {S::Move, 60, 29, 1, B::Normal},
      {S::Move, 5, 5, 1, B::Pressed},
      {S::Release, 5, 5, 1, B::Hot}},
     1},
    {"AGrabLostEndsThePressWithoutAClick",
     {{S::Enter, 5, 5, 1, B::Hot},
      {S::Press, 5, 5, 1, B::Pressed},
      {S::GrabLost, 5, 5, 1, B::Normal},
      {S::Release, 5, 5, 1, B::Normal}},
     0},
    {"OtherButtonsNeitherPressNorClick",
     {{S::Enter, 5, 5, 1, B::Hot},
      {S::Press, 5, 5, 3, B::Hot},
      {S::Release, 5, 5, 3, B::Hot},
      {S::Press, 5, 5, 2, B::Hot},
      {S::Release, 5, 5, 2, B::Hot}},
     0},
    {"AReleaseWithoutAPressDoesNotClick",
     {{S::Enter, 5, 5, 1, B::Hot}, {S::Release, 5, 5, 1, B::Hot}},
     0},
    {"MovesWithoutAPressChangeNothing",
     {{S::Enter, 5, 5, 1, B::Hot}, {S::Move, kOutside, 5, 1, B::Hot}},
     0},
    {"TwoClicksInARow",
     {{S::Enter, 5, 5, 1, B::Hot},
      {S::Press, 5, 5, 1, B::Pressed},
      {S::Release, 5, 5, 1, B::Hot},
      {S::Press, 5, 5, 1, B::Pressed},
      {S::Release, 5, 5, 1, B::Hot}},
     2},
};

void PrintTo(const Transitions& transitions, std::ostream* out)
{
    *out << transitions.name;
}

const char* StepName(Step::Kind kind)
{
    static const char* const names[] = {"enter", "leave", "press", "move", "release", "grab lost"};
    return names[kind];
}

class SpeedButtonTransitions : public testing::TestWithParam<Transitions>
{
};

TEST_P(SpeedButtonTransitions, EachStepLeavesTheStateOfTheTable)
{
    TSpeedButton button(nullptr);
    button.SetBounds(TRect{0, 0, 60, 30});
    int clicks = 0;
    button.OnClick = [&clicks, &button](TObject* sender) {
        EXPECT_EQ(sender, &button);
        ++clicks;
    };
    ASSERT_EQ(button.State(), TButtonState::Normal);
    int index = 0;
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
        case Step::Enter:
            button.MouseEnter();
            break;
        case Step::Leave:
            button.MouseLeave();
            break;
        case Step::Press:
            button.MouseDown(step.button, step.x, step.y);
            break;
        case Step::Move:
            button.MouseMove(step.x, step.y);
            break;
        case Step::Release:
            button.MouseUp(step.button, step.x, step.y);
            break;
        case Step::GrabLost:
            button.MouseCaptureLost();
            break;
        }
        EXPECT_EQ(static_cast<int>(button.State()), static_cast<int>(step.after))
            << "after step " << index << ", " << StepName(step.kind) << " at " << step.x << ","
            << step.y << " with button " << step.button;
        ++index;
    }
    EXPECT_EQ(clicks, GetParam().clicks);
}

INSTANTIATE_TEST_SUITE_P(SpeedButton, SpeedButtonTransitions, testing::ValuesIn(kTransitions),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(SpeedButtonPaint, AWindowOfItsOwnColormapGetsOneCopyAttachedWhileTheThemeKeepsItsStyle)
{
    const TWindow screenWindow = RealisedWindow(false);
    GtkStyle* source = ThemeStyle();
    // Held attached to the screen's colormap, as the realised widgets of a theme hold its
    // styles: a window of another colormap then gets a copy.
    GtkStyle* heldElsewhere = gtk_style_attach(static_cast<GtkStyle*>(g_object_ref(source)),
                                               gtk_widget_get_window(screenWindow.get()));
    ASSERT_EQ(heldElsewhere, source);
    const TWindow window = RealisedWindow(true);
    GdkColormap* colormap = gtk_widget_get_colormap(window.get());
    GdkColormap* screenColormap = gtk_widget_get_colormap(screenWindow.get());
    ASSERT_NE(colormap, screenColormap);
    const guint referencesBefore = G_OBJECT(source)->ref_count;
    const int copyAttachedBefore = Attachments(source, colormap);
    const int attachedBefore = Attachments(source, screenColormap);

    for (int paint = 0; paint < 3; ++paint)
        Paint(window.get());
    GtkStyle* copy = AttachedFor(source, colormap);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->attach_count, copyAttachedBefore + 1) << "attached once for three paints";
    EXPECT_EQ(Attachments(source, screenColormap), attachedBefore);

    // Painting on a window of the screen's colormap lets go of the copy.
    Paint(screenWindow.get());
    EXPECT_EQ(Attachments(source, colormap), copyAttachedBefore);
    EXPECT_EQ(Attachments(source, screenColormap), attachedBefore + 1);

    button_.reset();
    EXPECT_EQ(Attachments(source, screenColormap), attachedBefore) << "detached when it goes";
    EXPECT_EQ(G_OBJECT(source)->ref_count, referencesBefore)
        << "the tool button still holds the style it was given";
    gtk_style_detach(heldElsewhere);
    g_object_unref(heldElsewhere);
}

TEST_F(SpeedButtonPaint, AThemeChangeLetsGoOfTheOldStyle)
{
    const TWindow window = RealisedWindow(false);
    GdkColormap* colormap = gtk_widget_get_colormap(window.get());
    GtkStyle* before = ThemeStyle();
    g_object_ref(before);
    const int attachedBefore = Attachments(before, colormap);
    Paint(window.get());
    Paint(window.get());
    EXPECT_EQ(Attachments(before, colormap), attachedBefore + 1);

    // A theme's settings changed, as the desktop's settings announce them.
    gtk_rc_parse_string("style \"corvanel-test-thick\" { xthickness = 5 }\n"
                        "class \"GtkButton\" style \"corvanel-test-thick\"\n");
    gtk_rc_reset_styles(gtk_settings_get_default());
    GtkStyle* after = ThemeStyle();
    ASSERT_NE(after, before);
    ASSERT_EQ(after->xthickness, 5);
    const int oldAttached = Attachments(before, colormap);
    const int newAttached = Attachments(after, colormap);
    Paint(window.get());
    EXPECT_EQ(Attachments(before, colormap), oldAttached - 1) << "the old style detached";
    EXPECT_EQ(Attachments(after, colormap), newAttached + 1);
    g_object_unref(before);
}

TEST_F(SpeedButtonPaint, AWindowMadeAgainIsAttachedAgain)
{
    TWindow window = RealisedWindow(true);
    GdkColormap* firstColormap = gtk_widget_get_colormap(window.get());
    g_object_ref(firstColormap);
    Paint(window.get());
    GtkStyle* source = ThemeStyle();
    ASSERT_NE(AttachedFor(source, firstColormap), nullptr);
    window = RealisedWindow(true);
    GdkColormap* secondColormap = gtk_widget_get_colormap(window.get());
    const int secondAttachedBefore = Attachments(source, secondColormap);
    Paint(window.get());
    EXPECT_EQ(AttachedFor(source, firstColormap), nullptr) << "the destroyed window's let go";
    EXPECT_EQ(Attachments(source, secondColormap), secondAttachedBefore + 1);
    g_object_unref(firstColormap);
}

} // namespace
