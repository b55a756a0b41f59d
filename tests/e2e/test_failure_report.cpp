// Failures as the user meets them: the failure box and what each answer to it does, failures
// in event handlers (processor faults among them), during start-up, and during another report.
#include "../common/sanitized_build.h"
#include "components/runtime/processor_faults.h"
#include "xdriver.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iconv.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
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
    NullStore,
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
    if (kSanitizedBuild)
        GTEST_SKIP() << kFaultsAreUndefinedBehaviour;
    std::vector<FixtureButton> buttons = {Raise, RaiseWithStop, NullStore};
    // Where the processor gives a quotient instead, the button divides and nothing happens.
    if (components::kIntegerDivisionByZeroFaults)
        buttons.push_back(DivideByZero);
    for (FixtureButton button : buttons) {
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
    if (kSanitizedBuild)
        GTEST_SKIP() << kFaultsAreUndefinedBehaviour;
    const auto log = home_ / "diagnostics.log";
    Process program(Run(kFixture, {"--debug-log=" + log.string()}));
    const WindowId window = WaitForFixtureWindow(program);
    ClickButton(window, NullStore);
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

// What a reader of the log reads once it starts reading: the lines, and how many the program
// said it dropped.
struct DrainedLog
{
    std::vector<std::string> lines;
    long dropped = 0;
    int droppedNotices = 0;
};

void TakeLines(const std::string& text, DrainedLog& log)
{
    static const std::regex notice("([0-9]+) lines? of diagnostics dropped: the log was not read "
                                   "in time");
    std::istringstream stream(text);
    std::smatch match;
    for (std::string line; std::getline(stream, line);) {
        if (std::regex_match(line, match, notice)) {
            log.dropped += std::stol(match[1]);
            ++log.droppedNotices;
        } else {
            log.lines.push_back(line);
        }
    }
}

// Reads `fd` as the program writes to it until `enough` holds for the complete lines read.
DrainedLog Drain(int fd, const std::function<bool(const DrainedLog&)>& enough)
{
    const Deadline deadline;
    std::string text;
    DrainedLog log;
    while (!enough(log)) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, deadline.RemainingMilliseconds()) <= 0)
            throw deadline.TimedOut("the rest of the log");
        char buffer[4096];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0)
            throw DriverError("the log ended early");
        text.append(buffer, static_cast<std::size_t>(count));
        log = DrainedLog();
        TakeLines(text.substr(0, text.rfind('\n') + 1), log);
    }
    return log;
}

// A log whose reader does not read (a FIFO, or standard output a pipe nobody drains) never holds
// the program up: forty failures in a row each show the box and are answered, and the close
// request ends the program. Once the reader reads, it gets every line but those the program said
// it dropped.
TEST_F(FailureReport, AnUnreadLogNeverHoldsTheProgramUp)
{
    constexpr int kFailures = 40;
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "standard output");
        ProcessOptions options = Run(kFixture);
        int ends[2];
        if (fifo) {
            const auto path = home_ / "log.fifo";
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            ends[0] = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ends[1] = -1;
            options.arguments = {"--debug-log=" + path.string()};
        } else {
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
            options.standardOutput = ends[1];
        }
        ASSERT_GE(ends[0], 0);
        // A small pipe: it holds the first report whole, and a few more fill it.
        ASSERT_GT(fcntl(ends[0], F_SETPIPE_SZ, 16384), 0);
        Process program(options);
        if (ends[1] >= 0)
            close(ends[1]);
        const WindowId window = WaitForFixtureWindow(program);
        for (int failure = 0; failure < kFailures; ++failure) {
            ClickButton(window, Raise);
            AnswerBox(WaitForFailureBox(program, "fixture_failures"), XK_Return);
        }

        // Every report has as many lines as the first one.
        const DrainedLog log = Drain(ends[0], [](const DrainedLog& read) {
            std::size_t reportLines = 0;
            for (std::size_t i = 1; i < read.lines.size() && !reportLines; ++i)
                if (read.lines[i].rfind("TApplication.HandleException", 0) == 0)
                    reportLines = i;
            return reportLines > 0 && read.lines.size() + static_cast<std::size_t>(read.dropped) ==
                                          reportLines * kFailures;
        });
        EXPECT_EQ(log.lines.front(), "TApplication.HandleException Access violation");
        EXPECT_EQ(log.droppedNotices, 1);
        EXPECT_GT(log.dropped, 0);
        EXPECT_EQ(log.lines.back().rfind("  $", 0), 0u) << "the last report's stack trace";

        x_.Close(window);
        EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
        close(ends[0]);
    }
}

// A log that cannot be written is said once on standard error; the reports still show.
TEST_F(FailureReport, ALogThatCannotBeWrittenIsSaidOnceAndTheBoxStillShows)
{
    if (kSanitizedBuild)
        GTEST_SKIP() << kFaultsAreUndefinedBehaviour;
    Process program(Run(kFixture, {"--debug-log=/dev/full"}));
    const WindowId window = WaitForFixtureWindow(program);
    for (FixtureButton button : {Raise, NullStore, Raise}) {
        ClickButton(window, button);
        AnswerBox(WaitForFailureBox(program, "fixture_failures"), XK_Return);
    }
    x_.Close(window);
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(program.StandardError(),
              "Diagnostic lines cannot be written to /dev/full: No space left on device\n");
    EXPECT_EQ(program.StandardOutput(), "");
}

// A fault signal sent by another process comes from no instruction of the program: it is reported
// as a failure of its own and leaves the handling of real faults as it was.
TEST_F(FailureReport, SentFaultSignalsAreReportedAndRealFaultsStillAre)
{
    if (kSanitizedBuild)
        GTEST_SKIP() << kFaultsAreUndefinedBehaviour;
    const auto log = home_ / "diagnostics.log";
    Process program(Run(kFixture, {"--debug-log=" + log.string()}));
    const WindowId window = WaitForFixtureWindow(program);
    for (int signal : {SIGSEGV, SIGFPE}) {
        ASSERT_EQ(kill(program.Pid(), signal), 0);
        AnswerBox(WaitForFailureBox(program, "fixture_failures"), XK_Return);
    }
    ClickButton(window, NullStore);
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
// into the program, the toolkit's C code around a callback that skips the guard, or a thread
// whose own stack holds no boundary while another thread's does) keeps the signal's default
// action: never a throw that ends in std::terminate or crosses C frames.
TEST_F(FailureReport, AFaultOutsideGuardedOwnCodeEndsTheProgramByTheSignal)
{
    for (const char* mode : {"runtime-fault", "unguarded-fault", "other-thread-fault"}) {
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

// --- The box's caption in the locale's character set

bool IsUtf8(const std::string& text)
{
    const iconv_t converter = iconv_open("UTF-32", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw DriverError("no converter from UTF-8");
    std::string input = text;
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::string output(4 * input.size() + 8, '\0');
    char* out = output.data();
    std::size_t outLeft = output.size();
    const bool valid =
        iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    return valid && inLeft == 0;
}

struct CaptionCase
{
    const char* name;
    const char* locale;
    // The C library's locale source and character map it is compiled from; none for one it has
    // built in.
    const char* source;
    const char* charmap;
    // The program's file name, in the locale's character set.
    std::string fileName;
    // The caption, as UTF-8: the whole of it, or what it starts and ends with around text of
    // the toolkit's choosing.
    std::string starts;
    std::optional<std::string> ends = std::nullopt;
};

void PrintTo(const CaptionCase& given, std::ostream* out)
{
    *out << given.name;
}

class Caption : public FailureReport, public testing::WithParamInterface<CaptionCase>
{
};

// The program's name is bytes, the caption text: window managers read _NET_WM_NAME as UTF-8.
TEST_P(Caption, ShowsTheProgramsNameInItsCharacters)
{
    const CaptionCase& given = GetParam();
    CompiledLocales locales;
    if (given.source)
        locales.Compile(given.locale, given.source, given.charmap);
    const TempDir directory;
    const std::filesystem::path program = directory / given.fileName;
    std::filesystem::copy_file(kFixture, program);
    ProcessOptions options = Run(program.string());
    for (const char* variable : {"LC_ALL", "LANG", "LC_CTYPE"})
        options.setEnvironment[variable] = given.locale;
    options.setEnvironment["LOCPATH"] = locales.Path().string();
    options.unsetEnvironment = {"G_FILENAME_ENCODING", "G_BROKEN_FILENAMES"};
    Process running(options);
    const WindowId window = WaitForFixtureWindow(running);
    ClickButton(window, Raise);

    WindowId box = 0;
    x_.WaitUntil(
        "the failure box",
        [&] {
            for (const WindowId managed : x_.ManagedWindowsOf(running.Pid()))
                if (managed != window && x_.WindowIsViewable(managed))
                    box = managed;
            return box != 0;
        },
        Deadline(), &running);
    const std::optional<std::string> caption = x_.Text(box, "_NET_WM_NAME");
    ASSERT_TRUE(caption) << "the box has no _NET_WM_NAME";
    EXPECT_TRUE(IsUtf8(*caption)) << *caption;
    if (given.ends) {
        EXPECT_TRUE(caption->starts_with(given.starts)) << *caption;
        EXPECT_TRUE(caption->ends_with(*given.ends)) << *caption;
        EXPECT_GT(caption->size(), given.starts.size() + given.ends->size()) << *caption;
    } else {
        EXPECT_EQ(*caption, given.starts);
    }
    AnswerBox(box, XK_Escape);
    EXPECT_EQ(running.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(running.StandardError(), "") << "the toolkit warned";
}

// "Привет" and "日本", each in the character set of its locale and in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    FailureReport, Caption,
    testing::Values(
        CaptionCase{"Koi8r", "ru_RU.KOI8-R", "ru_RU", "KOI8-R", "\xf0\xd2\xc9\xd7\xc5\xd4.bin",
                    "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
        CaptionCase{"EucJp", "ja_JP.EUC-JP", "ja_JP", "EUC-JP", "\xc6\xfc\xcb\xdc.bin",
                    "\xe6\x97\xa5\xe6\x9c\xac"},
        CaptionCase{"Utf8", "C.UTF-8", nullptr, nullptr,
                    "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.bin",
                    "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
        // A byte that is neither UTF-8 nor of the locale's character set.
        CaptionCase{"StrayByte", "C.UTF-8", nullptr, nullptr, "pr og\xe9 x.bin", "pr og", " x"}),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
