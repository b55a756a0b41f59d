// The program shell as a person meets it: how the program starts, shows its window, treats its
// arguments and its resource file, and ends when the window manager closes it.
#include "xdriver.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace xdriver;

constexpr const char* kTitle = "Corvanel";
constexpr Size kClientSize{699, 185};
// Where the program asks for its window. With the window's NorthWest gravity this is the outer
// corner of the frame the window manager puts around the client.
constexpr Point kRequestedPosition{92, 285};
constexpr Size kMinimumSize{400, 160};
constexpr Size kMaximumSize{32767, 32767};
// GTK's built-in default style: the background a window has when no resource file styles it.
constexpr Rgb kDefaultBackground = Rgb::FromHex(0xdcdad5);
// Until the program draws, its client area is one flat background colour; drawn text and bevels
// bring many more.
constexpr std::size_t kDrawnColours = 16;

class ProgramShell : public testing::Test
{
protected:
    // A run cut off from the desktop settings of whoever runs the tests: a home of its own (no
    // ~/.gtkrc-2.0) and no resource files named in the environment.
    ProcessOptions Run(std::vector<std::string> arguments = {},
                       std::filesystem::path program = CORVANEL_BINARY)
    {
        ProcessOptions options;
        options.program = std::move(program);
        options.arguments = std::move(arguments);
        options.setEnvironment["HOME"] = home_.Path().string();
        options.unsetEnvironment = {"GTK2_RC_FILES", "GTK_RC_FILES"};
        return options;
    }

    WindowId WaitForMainWindow(const Process& program)
    {
        return x_.WaitForClientWindow({kTitle, program.Pid()}, &program);
    }

    // Closes the window as its title bar's close button does; returns how the program ended.
    ExitStatus CloseAndWaitForExit(const Process& program, WindowId window)
    {
        x_.Close(window);
        return program.WaitForExit();
    }

    TempDir home_;
    XSession x_;
};

// --- Without a display

struct DisplayCase
{
    const char* name;
    // The DISPLAY the program gets; none: DISPLAY is unset.
    std::optional<std::string> display;
};

// GoogleTest names a failing case by this (each table below has one).
void PrintTo(const DisplayCase& given, std::ostream* out)
{
    *out << given.name;
}

class WithoutDisplay : public ProgramShell, public testing::WithParamInterface<DisplayCase>
{
};

TEST_P(WithoutDisplay, ExitsWithStatus1AndPrintsNothingOnStdout)
{
    ProcessOptions options = Run();
    if (GetParam().display)
        options.setEnvironment["DISPLAY"] = *GetParam().display;
    else
        options.unsetEnvironment.push_back("DISPLAY");
    Process program(options);

    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(1));
    EXPECT_EQ(program.StandardOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Shell, WithoutDisplay,
                         testing::Values(DisplayCase{"Unset", std::nullopt},
                                         DisplayCase{"Empty", ""}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// --- Arguments: the program has none of its own, so none changes how it comes up.

struct ArgumentsCase
{
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const ArgumentsCase& given, std::ostream* out)
{
    *out << given.name;
}

class Arguments : public ProgramShell, public testing::WithParamInterface<ArgumentsCase>
{
};

TEST_P(Arguments, WindowComesUpAsUsualAndClosesCleanly)
{
    Process program(Run(GetParam().arguments));
    const WindowId window = WaitForMainWindow(program);

    EXPECT_EQ(x_.ManagedWindowsOf(program.Pid()), std::vector<WindowId>{window})
        << "the program shows exactly one top-level window";
    EXPECT_EQ(x_.ClientGeometry(window).Extent(), kClientSize);
    EXPECT_EQ(x_.FrameGeometry(window).Origin(), kRequestedPosition);
    EXPECT_EQ(program.StandardOutput(), "") << "no help or other text";

    EXPECT_EQ(CloseAndWaitForExit(program, window), ExitStatus::Exited(0));
    EXPECT_EQ(program.StandardOutput(), "");
    EXPECT_EQ(program.StandardError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Shell, Arguments,
    testing::Values(ArgumentsCase{"None", {}}, ArgumentsCase{"UnknownLongOption", {"--frobnicate"}},
                    ArgumentsCase{"UnknownShortOption", {"-x"}}, ArgumentsCase{"Word", {"foo"}},
                    ArgumentsCase{"Help", {"--help"}},
                    ArgumentsCase{"AllTogether", {"--frobnicate", "-x", "foo", "--help"}}),
    [](const auto& instance) { return std::string(instance.param.name); });

// --- Size limits

TEST_F(ProgramShell, NormalHintsCarryMinimumAndMaximumSizeAndPosition)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);

    const std::optional<SizeHints> hints = x_.NormalHints(window);
    ASSERT_TRUE(hints) << "WM_NORMAL_HINTS is missing";
    EXPECT_EQ(hints->minimum, kMinimumSize);
    EXPECT_EQ(hints->maximum, kMaximumSize);
    EXPECT_TRUE(hints->programPosition || hints->userPosition);
}

struct ResizeCase
{
    const char* name;
    Size requested;
    Size expected;
};

void PrintTo(const ResizeCase& given, std::ostream* out)
{
    *out << given.name;
}

class Resize : public ProgramShell, public testing::WithParamInterface<ResizeCase>
{
};

TEST_P(Resize, StopsAtTheMinimumSize)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);

    EXPECT_EQ(x_.RequestClientSize(window, GetParam().requested).Extent(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Shell, Resize,
                         testing::Values(ResizeCase{"BothBelowMinimum", {200, 100}, kMinimumSize},
                                         ResizeCase{"WidthBelowMinimum", {300, 300}, {400, 300}},
                                         ResizeCase{"HeightBelowMinimum", {800, 50}, {800, 160}},
                                         ResizeCase{"AtMinimum", kMinimumSize, kMinimumSize},
                                         ResizeCase{"AboveMinimum", {500, 200}, {500, 200}}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// --- The resource file beside the executable: its path with the extension replaced by .gtkrc.

struct ResourceFileCase
{
    const char* name;
    // Where the copy of the program goes, relative to a fresh directory.
    const char* program;
    // Where the resource file goes; none when null.
    const char* resourceFile;
    // The background the resource file sets; it must not show where the file does not apply.
    Rgb painted;
    // The background the window shows.
    Rgb expected;
};

void PrintTo(const ResourceFileCase& given, std::ostream* out)
{
    *out << given.name;
}

class ResourceFile : public ProgramShell, public testing::WithParamInterface<ResourceFileCase>
{
};

TEST_P(ResourceFile, StylesTheWindowOfTheCopyItBelongsTo)
{
    const ResourceFileCase& given = GetParam();
    const TempDir directory;
    const std::filesystem::path program = directory / given.program;
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file(CORVANEL_BINARY, program);
    if (given.resourceFile) {
        WriteFile(directory / given.resourceFile, "style \"painted\" { bg[NORMAL] = \"" +
                                                      given.painted.Hex() +
                                                      "\" }\n"
                                                      "widget_class \"*\" style \"painted\"\n");
    }

    Process running(Run({}, program));
    const WindowId window = WaitForMainWindow(running);
    const Image shown =
        x_.WaitForImage(x_.ClientGeometry(window), "the client area to be drawn",
                        [](const Image& image) { return image.DistinctColours() > kDrawnColours; });

    // The background shows around and between the widgets, whatever the layout.
    EXPECT_GE(shown.Count(given.expected), shown.pixels.size() / 5)
        << "the client area is mostly " << shown.DominantColour();
    const Rgb other = given.expected == kDefaultBackground ? given.painted : kDefaultBackground;
    EXPECT_EQ(shown.Count(other), 0u) << "pixels of " << other;
}

INSTANTIATE_TEST_SUITE_P(
    Shell, ResourceFile,
    testing::Values(ResourceFileCase{"ExtensionReplaced", "prog.bin", "prog.gtkrc",
                                     Rgb::FromHex(0xff0000), Rgb::FromHex(0xff0000)},
                    ResourceFileCase{"OtherColour", "prog.bin", "prog.gtkrc",
                                     Rgb::FromHex(0x3366cc), Rgb::FromHex(0x3366cc)},
                    ResourceFileCase{"ExtensionAppended", "prog", "prog.gtkrc",
                                     Rgb::FromHex(0xff0000), Rgb::FromHex(0xff0000)},
                    ResourceFileCase{"DotInDirectoryOnly", "tools.d/prog", "tools.d/prog.gtkrc",
                                     Rgb::FromHex(0xff0000), Rgb::FromHex(0xff0000)},
                    ResourceFileCase{"FullNamePlusGtkrcIgnored", "prog.bin", "prog.bin.gtkrc",
                                     Rgb::FromHex(0xff0000), kDefaultBackground},
                    ResourceFileCase{"OriginalNameIgnored", "prog.bin", "corvanel.gtkrc",
                                     Rgb::FromHex(0xff0000), kDefaultBackground},
                    ResourceFileCase{"None", "prog.bin", nullptr, Rgb::FromHex(0xff0000),
                                     kDefaultBackground}),
    [](const auto& instance) { return std::string(instance.param.name); });

// --- Closed standard streams: the program opens them on /dev/null before anything else, so
// that neither the toolkit's warnings nor the failure report write into the X connection.

enum class Starts
{
    // The program, with a resource file beside it that the toolkit warns about.
    ProgramWithWarnings,
    // The failure fixture, whose start-up raises a failure after Initialize.
    FailingFixture
};

struct ClosedStreamsCase
{
    const char* name;
    std::vector<int> closed;
    Starts starts;
};

void PrintTo(const ClosedStreamsCase& given, std::ostream* out)
{
    *out << given.name;
}

class ClosedStreams : public ProgramShell, public testing::WithParamInterface<ClosedStreamsCase>
{
};

TEST_P(ClosedStreams, TheWindowOrTheFailureBoxShowsAndTheProgramEndsAsUsual)
{
    const ClosedStreamsCase& given = GetParam();
    const TempDir directory;
    if (given.starts == Starts::ProgramWithWarnings) {
        const std::filesystem::path program = directory / "prog";
        std::filesystem::copy_file(CORVANEL_BINARY, program);
        WriteFile(directory / "prog.gtkrc", "style \"broken\" { bg[NORMAL] = }\n"
                                            "no_such_statement\n");
        ProcessOptions options = Run({}, program);
        options.closedStreams = given.closed;
        Process running(options);
        const WindowId window = WaitForMainWindow(running);
        EXPECT_EQ(CloseAndWaitForExit(running, window), ExitStatus::Exited(0));
    } else {
        ProcessOptions options =
            Run({"startup-after-init"}, std::string(CORVANEL_BUILD_DIR) + "/fixture_failures");
        options.closedStreams = given.closed;
        Process running(options);
        x_.WaitForClientWindow({"fixture_failures", running.Pid()}, &running);
        x_.TapKey(XK_Return);
        EXPECT_EQ(running.WaitForExit(), ExitStatus::Exited(217));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shell, ClosedStreams,
    testing::Values(ClosedStreamsCase{"StdinWarnings", {0}, Starts::ProgramWithWarnings},
                    ClosedStreamsCase{"StdoutWarnings", {1}, Starts::ProgramWithWarnings},
                    ClosedStreamsCase{"StderrWarnings", {2}, Starts::ProgramWithWarnings},
                    ClosedStreamsCase{"AllThreeWarnings", {0, 1, 2}, Starts::ProgramWithWarnings},
                    ClosedStreamsCase{"StdinFailure", {0}, Starts::FailingFixture},
                    ClosedStreamsCase{"StdoutFailure", {1}, Starts::FailingFixture},
                    ClosedStreamsCase{"StderrFailure", {2}, Starts::FailingFixture},
                    ClosedStreamsCase{"AllThreeFailure", {0, 1, 2}, Starts::FailingFixture}),
    [](const auto& instance) { return std::string(instance.param.name); });

// --- The diagnostic log

TEST_F(ProgramShell, LastDebugLogArgumentWinsAndANormalRunAppendsNothing)
{
    const TempDir directory;
    const std::filesystem::path first = directory / "first.log";
    const std::filesystem::path last = directory / "last.log";
    const std::string earlier = "a line from an earlier run\n";
    WriteFile(last, earlier);

    Process program(Run({"--debug-log=" + first.string(), "--debug-log=" + last.string()}));
    const WindowId window = WaitForMainWindow(program);
    EXPECT_EQ(CloseAndWaitForExit(program, window), ExitStatus::Exited(0));

    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(ReadFile(last), earlier);
}

} // namespace
