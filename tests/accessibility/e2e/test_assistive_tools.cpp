// The main window as an assistive tool sees it through AT-SPI, with the toolkit's accessibility
// bridge loaded: the speed buttons as push buttons after the list, where they are on screen after
// any resize, what a probe at a point finds, and their "click" action.
#include "../../common/sanitized_build.h"
#include "assistive_buses.h"
#include "components/runtime/processor_faults.h"
#include "main_window.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>
#include <vector>

namespace {

using namespace main_window;
using namespace xdriver;
using assistive::Accessible;

assistive::Buses* buses = nullptr;

class BusesEnvironment : public testing::Environment
{
public:
    void SetUp() override { buses = new assistive::Buses; }
    void TearDown() override
    {
        delete buses;
        buses = nullptr;
    }
};

class AssistiveTool : public MainWindowTest
{
protected:
    ProcessOptions RunWithBridge()
    {
        ProcessOptions options = Run();
        buses->AddTo(options);
        return options;
    }

    // The form's surface: the frame's one child, a panel holding the list and the buttons.
    Accessible Surface(const Process& program, const std::string& title = kTitle)
    {
        Accessible application = assistive::WaitForApplication(program);
        Accessible frame;
        assistive::WaitUntil(
            "the main window's frame",
            [&] {
                for (int i = 0; i < assistive::ChildCount(application.get()) && !frame; ++i) {
                    Accessible child = assistive::Child(application.get(), i);
                    if (child && assistive::Role(child.get()) == ATSPI_ROLE_FRAME &&
                        assistive::Name(child.get()) == title)
                        frame = std::move(child);
                }
                return frame != nullptr;
            },
            program);
        EXPECT_EQ(assistive::ChildCount(frame.get()), 1);
        Accessible surface = assistive::Child(frame.get(), 0);
        EXPECT_EQ(assistive::Role(surface.get()), ATSPI_ROLE_PANEL);
        return surface;
    }

    // The button's object among the surface's children, found by its name.
    static Accessible ButtonObject(AtspiAccessible* surface, const std::string& name)
    {
        for (int i = 0; i < assistive::ChildCount(surface); ++i) {
            Accessible child = assistive::Child(surface, i);
            if (child && assistive::Name(child.get()) == name)
                return child;
        }
        ADD_FAILURE() << "no object named " << name;
        return nullptr;
    }
};

TEST_F(AssistiveTool, EveryButtonIsAPushButtonAfterTheList)
{
    const Process program(RunWithBridge());
    const WindowId window = WaitForMainWindow(program);
    const Accessible surface = Surface(program);

    ASSERT_EQ(assistive::ChildCount(surface.get()), 7);
    const Accessible list = assistive::Child(surface.get(), 0);
    EXPECT_EQ(assistive::Role(list.get()), ATSPI_ROLE_SCROLL_PANE);
    for (int i = 0; i < 6; ++i) {
        const Accessible object = assistive::Child(surface.get(), i + 1);
        ASSERT_TRUE(object) << i;
        SCOPED_TRACE(kButtons[i].name);
        EXPECT_EQ(assistive::Name(object.get()), kButtons[i].name);
        EXPECT_EQ(assistive::Role(object.get()), ATSPI_ROLE_PUSH_BUTTON);
        EXPECT_EQ(atspi_accessible_get_index_in_parent(object.get(), nullptr), i + 1);
        const Accessible parent(atspi_accessible_get_parent(object.get(), nullptr));
        EXPECT_EQ(parent.get(), surface.get());
        EXPECT_EQ(assistive::ChildCount(object.get()), 0);
        for (const AtspiStateType state :
             {ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE, ATSPI_STATE_VISIBLE, ATSPI_STATE_SHOWING})
            EXPECT_TRUE(assistive::HasState(object.get(), state)) << "state " << state;
        // The buttons take no keyboard focus, whatever asks.
        EXPECT_FALSE(assistive::HasState(object.get(), ATSPI_STATE_FOCUSABLE));
        EXPECT_FALSE(assistive::HasState(object.get(), ATSPI_STATE_FOCUSED));
        EXPECT_FALSE(assistive::HasState(object.get(), ATSPI_STATE_DEFUNCT));
        ASSERT_EQ(assistive::ActionCount(object.get()), 1);
        EXPECT_EQ(assistive::ActionName(object.get(), 0), "click");
        EXPECT_EQ(assistive::Extents(object.get()),
                  OnScreen(window, ButtonRect(kButtons[i], kDesignedSize)));
    }
}

TEST_F(AssistiveTool, ExtentsFollowEveryResizeAndAProbeFindsTheButton)
{
    const Process program(RunWithBridge());
    const WindowId window = WaitForMainWindow(program);
    const Accessible surface = Surface(program);
    const Accessible frame(atspi_accessible_get_parent(surface.get(), nullptr));

    for (const Size requested : {Size{900, 300}, kMinimumSize, Size{1000, 170}, kDesignedSize}) {
        const Size client = x_.RequestClientSize(window, requested).Extent();
        SCOPED_TRACE(std::to_string(client.width) + "x" + std::to_string(client.height));
        for (const Button& button : kButtons) {
            const Accessible object = ButtonObject(surface.get(), button.name);
            ASSERT_TRUE(object);
            const Rect expected = OnScreen(window, ButtonRect(button, client));
            assistive::WaitUntil(
                std::string(button.name) + "'s extents after the resize",
                [&] { return assistive::Extents(object.get()) == expected; }, program);
            // From the frame down, as a screen reader probes under the pointer.
            for (const Point probe :
                 {expected.Center(), expected.Origin(),
                  Point{expected.x + expected.width - 1, expected.y + expected.height - 1}}) {
                const Accessible found = assistive::ObjectAt(frame.get(), probe);
                ASSERT_TRUE(found);
                EXPECT_EQ(assistive::Name(found.get()), button.name)
                    << "at " << probe.x << "," << probe.y;
            }
        }
        // Right of the buttons there is only the surface.
        const Point margin = OnScreen(window, Point{client.width - 2, client.height / 2});
        EXPECT_EQ(assistive::ObjectAt(frame.get(), margin).get(), surface.get());
    }
}

TEST_F(AssistiveTool, ClickOnExitEndsTheProgramWithStatusZero)
{
    const Process program(RunWithBridge());
    WaitForMainWindow(program);
    const Accessible surface = Surface(program);
    const Accessible exit = ButtonObject(surface.get(), kExit.name);
    ASSERT_TRUE(exit);

    EXPECT_TRUE(assistive::DoAction(exit.get(), 0));
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(program.StandardError(), "");
}

TEST_F(AssistiveTool, ClickOnTheOtherButtonsLeavesTheWindowOpen)
{
    const Process program(RunWithBridge());
    const WindowId window = WaitForMainWindow(program);
    const Accessible surface = Surface(program);

    for (const Button& button : {kStart, kAdd, kEdit, kDelete, kOptions}) {
        const Accessible object = ButtonObject(surface.get(), button.name);
        ASSERT_TRUE(object);
        EXPECT_TRUE(assistive::DoAction(object.get(), 0)) << button.name;
    }
    // Each click ran from the program's loop once its answer was sent; the loop has come round
    // since, having answered the window manager.
    x_.Ping(window, &program);
    EXPECT_FALSE(program.ExitedStatus());
    EXPECT_TRUE(x_.WindowIsViewable(window));
    EXPECT_FALSE(
        assistive::HasState(ButtonObject(surface.get(), kAdd.name).get(), ATSPI_STATE_DEFUNCT));

    // The clicks queued before this one have all run when it ends the program.
    EXPECT_TRUE(assistive::DoAction(ButtonObject(surface.get(), kExit.name).get(), 0));
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
}

// The click runs the handler from the program's loop, as a mouse click does; a processor fault in
// it is reported in the failure box like any other failure, and OK carries on.
TEST_F(AssistiveTool, AFaultInAClickedHandlerShowsTheFailureBoxAndOkCarriesOn)
{
    if (kSanitizedBuild)
        GTEST_SKIP() << kFaultsAreUndefinedBehaviour;
    std::vector<const char*> buttons = {"Bad access"};
    // Where the processor gives a quotient instead, the button divides and nothing happens.
    if (components::kIntegerDivisionByZeroFaults)
        buttons.push_back("Divide by zero");
    for (const char* button : buttons) {
        SCOPED_TRACE(button);
        ProcessOptions options = RunWithBridge();
        options.program = FAILURES_FIXTURE;
        const Process program(options);
        const WindowId window = x_.WaitForClientWindow({"Failures", program.Pid()}, &program);
        const Accessible surface = Surface(program, "Failures");
        const Accessible object = ButtonObject(surface.get(), button);
        ASSERT_TRUE(object);
        // Twice: the program is fully usable after the first report.
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(assistive::DoAction(object.get(), 0));
            const WindowId box =
                x_.WaitForClientWindow({"fixture_failures", program.Pid()}, &program);
            EXPECT_EQ(x_.TransientFor(box), window);
            const WindowId frame = x_.FrameOf(box);
            // Enter chooses OK, the default.
            x_.TapKey(XK_Return);
            x_.WaitUntilClosed(box);
            x_.WaitUntilClosed(frame);
            EXPECT_FALSE(program.ExitedStatus());
            EXPECT_TRUE(x_.WindowIsViewable(window));
        }
        x_.Close(window);
        EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(program.StandardError(), "");
    }
}

TEST_F(AssistiveTool, TheBridgeLoadsWithoutAToolkitWarning)
{
    const Process program(RunWithBridge());
    WaitForMainWindow(program);
    const Accessible surface = Surface(program);
    // The whole tree read once, as a screen reader does on start.
    for (int i = 0; i < assistive::ChildCount(surface.get()); ++i) {
        const Accessible child = assistive::Child(surface.get(), i);
        ASSERT_TRUE(child);
        assistive::Name(child.get());
        assistive::Extents(child.get());
    }
    x_.TapKey(XK_Escape);
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(program.StandardError(), "");
    EXPECT_EQ(program.StandardOutput(), "");
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new BusesEnvironment);
    return RUN_ALL_TESTS();
}
