// Names derived from the executable: the resource file beside it and the application title.
#include "components/core/executable_files.h"

#include <gtest/gtest.h>

using namespace components;

TEST(ExecutableFiles, ResourceFileAndTitle)
{
    struct Case
    {
        const char* executable;
        const char* resourceFile;
        const char* title;
    };
    for (const Case& c : {Case{"/opt/x/prog.bin", "/opt/x/prog.gtkrc", "prog"},
                          Case{"/opt/x/prog", "/opt/x/prog.gtkrc", "prog"},
                          Case{"/opt/x.d/prog", "/opt/x.d/prog.gtkrc", "prog"},
                          Case{"/opt/x/prog.tar.gz", "/opt/x/prog.tar.gtkrc", "prog.tar"},
                          Case{"/opt/x/.hidden", "/opt/x/.hidden.gtkrc", ".hidden"},
                          Case{"/usr/bin/corvanel", "/usr/bin/corvanel.gtkrc", "corvanel"}}) {
        EXPECT_EQ(ResourceFileBeside(c.executable), c.resourceFile) << c.executable;
        EXPECT_EQ(ExecutableTitle(c.executable), c.title) << c.executable;
    }
}

// A resource file can load code: one found by a guess (such as ./.gtkrc) is never read.
TEST(ExecutableFiles, AnUnknownPathNamesNoResourceFile)
{
    EXPECT_EQ(PathOfLink("/nonexistent/link"), "");
    EXPECT_EQ(ResourceFileBeside(""), "");
}

// Names are shown as they read where they are UTF-8; other bytes never reach the screen raw. (The
// conversion from a locale's character set: e2e/test_failure_report.cpp, under those locales.)
TEST(ExecutableFiles, AFileNameAsTextIsAlwaysUtf8)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    for (const Case& c : {Case{"prog", "prog"}, Case{"pr\xc3\xa9 og", "pr\xc3\xa9 og"},
                          Case{"\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"},
                          Case{"pr og\xe9 x", "pr og\xef\xbf\xbd x"},
                          Case{"\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd"}, Case{"", ""}})
        EXPECT_EQ(FileNameAsText(c.name), c.text) << c.name;
}
