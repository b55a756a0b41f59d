// The program in the locales users have: it starts, shows its window and works whatever the
// language, including those whose case rules differ from English ('i' upper-cases to a dotted
// capital in Turkish and Azerbaijani) and those that write numbers otherwise (a decimal comma).
#include "main_window.h"
#include "xdriver.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace main_window;
using namespace xdriver;

struct LocaleCase
{
    const char* name;
    // Empty for the locales the C library has built in.
    const char* source;
};

void PrintTo(const LocaleCase& given, std::ostream* out)
{
    *out << given.name;
}

constexpr LocaleCase kLocales[] = {{"tr_TR.UTF-8", "tr_TR"},
                                   {"az_AZ.UTF-8", "az_AZ"},
                                   {"de_DE.UTF-8", "de_DE"},
                                   {"ja_JP.UTF-8", "ja_JP"},
                                   {"C", ""},
                                   {"POSIX", ""}};

class Locales : public MainWindowTest, public testing::WithParamInterface<LocaleCase>
{
};

TEST_P(Locales, TheProgramStartsWorksAndEnds)
{
    // Each test runs in a process of its own, so one locale each is the least work.
    CompiledLocales compiled;
    if (*GetParam().source != '\0')
        compiled.Compile(GetParam().name, GetParam().source, "UTF-8");
    ProcessOptions options = Run();
    for (const char* variable : {"LC_ALL", "LANG", "LC_CTYPE", "LC_NUMERIC"})
        options.setEnvironment[variable] = GetParam().name;
    options.setEnvironment["LOCPATH"] = compiled.Path().string();
    Process program(options);
    const WindowId window = WaitForMainWindow(program);
    // The toolkit warns when the C library cannot take the locale and goes on in C: the test
    // would then prove nothing.
    EXPECT_EQ(program.StandardError().find("Locale not supported"), std::string::npos)
        << program.StandardError();

    // The buttons react to the pointer, and Exit ends the program normally.
    const Rect start = PlainPartOf(ButtonRect(kStart, kDesignedSize));
    x_.MovePointer(OnScreen(window, start).Center());
    WaitUntilAll(window, start, kPrelight, "Start to look hot");
    x_.MovePointer(OnScreen(window, PlainPartOf(ButtonRect(kExit, kDesignedSize))).Center());
    x_.Click();
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0)) << program.StandardOutput();
}

INSTANTIATE_TEST_SUITE_P(Locales, Locales, testing::ValuesIn(kLocales), [](const auto& instance) {
    std::string name = instance.param.name;
    for (char& c : name)
        if (c == '.' || c == '-')
            c = '_';
    return name;
});

} // namespace
