// Failures as the user meets them: the failure box and what each answer to it does, failures
// in event handlers (processor faults among them), during start-up, and during another report.
#include "xdriver.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace xdriver;

const std::string kFixture = std::string(CORVANEL_BUILD_DIR) + "/fixture_failures";
const std::string kWithoutForm = std::string(CORVANEL_BUILD_DIR) + "/fixture_without_form";

// The fixture's buttons, 30 pixels high each from the top of its client area.
enum FixtureButton
{
    Raise,
    RaiseWithStop,
    Abort,
    BadAccess,
    DivideByZero,
    Nested
};

class FailureReport : public testing::Test
{
protected:
    ProcessOptions Run(const std::string& program, std::vector<std::string> arguments = {})
    {
        ProcessOptions options;
        options.program = program;
        options.arguments = std::move(arguments);
        options.setEnvironment["HOME"] = home_.Path().string();
        return options;
    }

    // The fixture's window once it is drawn, so that clicks reach the buttons it shows.
    WindowId WaitForFixtureWindow(const Process& program)
    {
        const WindowId window = x_.WaitForClientWindow({"Failures", program.Pid()}, &program);
        x_.WaitForImage(x_.ClientGeometry(window), "the fixture's buttons drawn",
                        [](const Image& image) { return image.DistinctColours() > 8; });
        return window;
    }

    void ClickButton(WindowId window, FixtureButton button)
    {
        const Rect client = x_.ClientGeometry(window);
        x_.MovePointer({client.x + 100, client.y + 30 * button + 15});
        x_.Click();
    }

    // The failure box: a window of its own whose caption is the program's name.
    WindowId WaitForFailureBox(const Process& program, const std::string& caption)
    {
        return x_.WaitForClientWindow({caption, program.Pid()}, &program);
    }

    // Answers the box with a key and waits until it is gone from the screen, frame and all, so
    // that the next click reaches the window underneath.
    void AnswerBox(WindowId box, KeySymbol key)
    {
        const WindowId frame = x_.FrameOf(box);
        x_.TapKey(key);
        x_.WaitUntilClosed(box);
        x_.WaitUntilClosed(frame);
    }

    TempDir home_;
    XSession x_;
};

TEST_F(FailureReport, AfterOkTheProgramGoesOn)
{
    for (FixtureButton button : {Raise, RaiseWithStop, BadAccess, DivideByZero}) {
        Process program(Run(kFixture));
        const WindowId window = WaitForFixtureWindow(program);
        // Twice: the program is fully usable after the first report.
        for (int round = 0; round < 2; ++round) {
            ClickButton(window, button);
            const WindowId box = WaitForFailureBox(program, "fixture_failures");
            EXPECT_EQ(x_.TransientFor(box), window) << "button " << button;
            EXPECT_EQ(x_.AtomNames(box, "_NET_WM_WINDOW_TYPE"),
                      std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
            // Enter chooses OK, the default.
            AnswerBox(box, XK_Return);
            EXPECT_TRUE(x_.WindowIsViewable(window)) << "button " << button;
            EXPECT_FALSE(program.ExitedStatus()) << "button " << button;
        }
        x_.Close(window);
        EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0)) << "button " << button;
    }
}

TEST_F(FailureReport, AProgramWithoutAnIconGroupRunsWithoutAnIconAndSaysNothing)
{
    // The fixture embeds no MAINICON, so its window hands no icon of its own to the window
    // manager (which may put its default one there: never the 16 and 128 pixel pair).
    Process program(Run(kFixture));
    const WindowId window = WaitForFixtureWindow(program);
    for (const ArgbImage& icon : x_.Icons(window))
        EXPECT_TRUE(icon.width != 16 && icon.width != 128) << icon.width << " pixels wide";
    x_.Close(window);
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(program.StandardOutput(), "");
    EXPECT_EQ(program.StandardError(), "");
}

TEST_F(FailureReport, ASilentFailureShowsNothing)
{
    Process program(Run(kFixture));
    const WindowId window = WaitForFixtureWindow(program);
    ClickButton(window, Abort);
    // The next report is the only box: the silent one left nothing behind.
    ClickButton(window, Raise);
    const WindowId box = WaitForFailureBox(program, "fixture_failures");
    EXPECT_EQ(x_.ManagedWindowsOf(program.Pid()).size(), 2u);
    AnswerBox(box, XK_Return);
    EXPECT_EQ(x_.ManagedWindowsOf(program.Pid()), std::vector<WindowId>{window});
    x_.Close(window);
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
}

TEST_F(FailureReport, CancelEscapeOrClosingTheBoxEndTheProgramWithStatus0)
{
    enum class Answer
    {
        Escape,
        CloseFromFrame,
        PressCancel
    };
    for (Answer answer : {Answer::Escape, Answer::CloseFromFrame, Answer::PressCancel}) {
        Process program(Run(kFixture));
        const WindowId window = WaitForFixtureWindow(program);
        ClickButton(window, Raise);
        const WindowId box = WaitForFailureBox(program, "fixture_failures");
        switch (answer) {
        case Answer::Escape:
            x_.TapKey(XK_Escape);
            break;
        case Answer::CloseFromFrame:
            x_.Close(box);
            break;
        case Answer::PressCancel:
            // The focus starts on OK; Shift+Tab moves it to Cancel and Space presses that.
            x_.TapCombination({XK_Shift_L}, XK_Tab);
            x_.TapKey(XK_space);
            break;
        }
        EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(program.StandardOutput().find("exception at"), std::string::npos);
    }
}

TEST_F(FailureReport, AFailureDuringAnotherReportEndsTheProgramWithStatus0)
{
    Process program(Run(kFixture));
    const WindowId window = WaitForFixtureWindow(program);
    ClickButton(window, Nested);
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
}

TEST_F(FailureReport, AFailureThatEscapesStartUpAfterInitialize)
{
    struct Case
    {
        KeySymbol answer;
        int status;
    };
    for (const Case& c : {Case{XK_Return, 217}, Case{XK_Escape, 0}}) {
        Process program(Run(kFixture, {"startup-after-init"}));
        WaitForFailureBox(program, "fixture_failures");
        EXPECT_EQ(x_.ManagedWindowsOf(program.Pid()).size(), 1u) << "only the box is shown";
        x_.TapKey(c.answer);
        EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(c.status));
    }
}

TEST_F(FailureReport, AFailureBeforeInitializeIsPrintedAndEndsWith217)
{
    Process program(Run(kFixture, {"startup-before-init"}));
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(217));
    const std::string output = program.StandardOutput();
    // The diagnostic lines (with nothing named by --debug-log=, on standard output) come first;
    // the report itself ends the output.
    EXPECT_TRUE(std::regex_search(
        output, std::regex("(^|\n)exception at [0-9a-f]{16}:\nStart-up failed\\.\n$")))
        << output;
    EXPECT_NE(output.find("An unhandled failure of class Exception: Start-up failed\n"),
              std::string::npos)
        << output;
}

TEST_F(FailureReport, AMissingFormDescriptionIsReportedAndTheWindowNeverShows)
{
    struct Case
    {
        KeySymbol answer;
        int status;
    };
    for (const Case& c : {Case{XK_Return, 217}, Case{XK_Escape, 0}}) {
        Process program(Run(kWithoutForm));
        const WindowId box = WaitForFailureBox(program, "fixture_without_form");
        EXPECT_EQ(x_.ManagedWindowsOf(program.Pid()), std::vector<WindowId>{box});
        x_.TapKey(c.answer);
        EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(c.status));
        for (WindowId window : x_.ManagedWindows())
            EXPECT_NE(x_.Title(window), "Corvanel");
    }
}

TEST_F(FailureReport, TheReportReachesTheDiagnosticLog)
{
    const auto log = home_ / "diagnostics.log";
    Process program(Run(kFixture, {"--debug-log=" + log.string()}));
    const WindowId window = WaitForFixtureWindow(program);
    ClickButton(window, BadAccess);
    const WindowId box = WaitForFailureBox(program, "fixture_failures");
    AnswerBox(box, XK_Return);
    x_.Close(window);
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
    const std::string text = ReadFile(log);
    EXPECT_EQ(text.rfind("TApplication.HandleException Access violation\n", 0), 0u) << text;
    // A stack trace follows, naming the handler that faulted.
    EXPECT_NE(text.find("btnBadAccessClick"), std::string::npos) << text;
    EXPECT_EQ(program.StandardOutput(), "");
}

// A fault signal sent by another process comes from no instruction of the program: it is reported
// as a failure of its own and leaves the handling of real faults as it was.
TEST_F(FailureReport, SentFaultSignalsAreReportedAndRealFaultsStillAre)
{
    const auto log = home_ / "diagnostics.log";
    Process program(Run(kFixture, {"--debug-log=" + log.string()}));
    const WindowId window = WaitForFixtureWindow(program);
    for (int signal : {SIGSEGV, SIGFPE}) {
        ASSERT_EQ(kill(program.Pid(), signal), 0);
        AnswerBox(WaitForFailureBox(program, "fixture_failures"), XK_Return);
    }
    ClickButton(window, BadAccess);
    AnswerBox(WaitForFailureBox(program, "fixture_failures"), XK_Return);
    EXPECT_FALSE(program.ExitedStatus());
    x_.Close(window);
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));

    const std::string text = ReadFile(log);
    const std::string sender = " was sent to the program by process " + std::to_string(getpid());
    const std::size_t segv = text.find("HandleException The signal SIGSEGV" + sender + "\n");
    const std::size_t fpe = text.find("HandleException The signal SIGFPE" + sender + "\n");
    const std::size_t fault = text.find("HandleException Access violation\n");
    EXPECT_NE(segv, std::string::npos) << text;
    EXPECT_NE(fpe, std::string::npos) << text;
    EXPECT_NE(fault, std::string::npos) << text;
    EXPECT_TRUE(segv < fpe && fpe < fault) << text;
}

// A fault that a failure could only leave by unwinding code not built for it (the run-time linked
// into the program, or the toolkit's C code around a callback that skips the guard) keeps the
// signal's default action: never a throw that ends in std::terminate or crosses C frames.
TEST_F(FailureReport, AFaultOutsideGuardedOwnCodeEndsTheProgramByTheSignal)
{
    for (const char* mode : {"runtime-fault", "unguarded-fault"}) {
        Process program(Run(kFixture, {mode}));
        EXPECT_EQ(program.WaitForExit(), ExitStatus::Killed(SIGSEGV)) << mode;
        EXPECT_EQ(program.StandardOutput(), "") << mode;
    }
}

// A package upgrade renames a new file over the running program; the box still names it.
TEST_F(FailureReport, TheBoxKeepsTheProgramsNameAfterItsFileWasReplaced)
{
    const TempDir directory;
    const std::filesystem::path program = directory / "upgraded";
    std::filesystem::copy_file(kFixture, program);
    Process running(Run(program.string()));
    const WindowId window = WaitForFixtureWindow(running);
    std::filesystem::copy_file(kFixture, directory / "upgraded.new");
    std::filesystem::rename(directory / "upgraded.new", program);

    ClickButton(window, Raise);
    AnswerBox(WaitForFailureBox(running, "upgraded"), XK_Return);
    x_.Close(window);
    EXPECT_EQ(running.WaitForExit(), ExitStatus::Exited(0));
}

} // namespace
