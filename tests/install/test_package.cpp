// The Debian package as apt would install it: its control fields, dependencies read from the
// binary, exactly the files an installation holds, and a program that runs once unpacked.
#include "install_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

namespace {

using namespace install_test;
using namespace xdriver;
namespace fs = std::filesystem;

// The one package the setup test built.
fs::path PackageFile()
{
    std::vector<fs::path> packages;
    for (const auto& entry : fs::directory_iterator(PACKAGE_DIR)) {
        if (entry.path().extension() == ".deb")
            packages.push_back(entry.path());
    }
    if (packages.size() != 1)
        throw DriverError(std::to_string(packages.size()) + " packages in " PACKAGE_DIR);
    return packages.front();
}

std::string ControlField(const std::string& name)
{
    const CommandResult result = RunCommand({"dpkg-deb", "--field", PackageFile().string(), name});
    if (result.status != ExitStatus::Exited(0))
        throw DriverError("dpkg-deb --field " + name + ": " + result.errors);
    return result.output.substr(0, result.output.find_last_not_of('\n') + 1);
}

TEST(Package, ControlNamesThePackageItsVersionMaintainerAndArchitecture)
{
    const CommandResult architecture = RunCommand({"dpkg", "--print-architecture"});
    ASSERT_EQ(architecture.status, ExitStatus::Exited(0)) << architecture.errors;

    EXPECT_EQ(ControlField("Package"), "corvanel");
    EXPECT_EQ(ControlField("Version"), PROJECT_VERSION);
    EXPECT_EQ(ControlField("Architecture") + "\n", architecture.output);
    EXPECT_TRUE(std::regex_match(ControlField("Maintainer"), std::regex(".+ <.+@.+>")))
        << ControlField("Maintainer");
}

TEST(Package, DependsOnTheToolkitLibrariesTheBinaryLinks)
{
    const std::string depends = ControlField("Depends");
    std::vector<std::string> entries;
    std::istringstream list(depends);
    for (std::string entry; std::getline(list >> std::ws, entry, ',');)
        entries.push_back(entry);

    // dpkg-shlibdeps names each library's package with the least version whose symbols the
    // binary uses; a hand-written list would rarely carry those.
    for (const std::string library : {"libgtk2.0-0", "libglib2.0-0", "libx11-6", "libc6"}) {
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                [&](const std::string& entry) {
                                    return entry == library || entry.starts_with(library + " (");
                                }))
            << library << " is missing from: " << depends;
    }
    EXPECT_TRUE(std::find_if(entries.begin(), entries.end(),
                             [](const std::string& entry) {
                                 return entry.starts_with("libgtk2.0-0 (>= 2.");
                             }) != entries.end())
        << "no least version of GTK+ 2 in: " << depends;
}

TEST(Package, HoldsExactlyTheFilesOfAnInstallation)
{
    const CommandResult contents = RunCommand({"dpkg-deb", "--contents", PackageFile().string()});
    ASSERT_EQ(contents.status, ExitStatus::Exited(0)) << contents.errors;

    // Lines as tar lists them: mode, owner, size, date, time, then the path ("./usr/bin/...").
    std::set<std::string> files;
    std::istringstream lines(contents.output);
    for (std::string line; std::getline(lines, line);) {
        const std::string path = line.substr(line.find("./") + 1);
        if (!path.ends_with("/"))
            files.insert(path);
    }
    EXPECT_EQ(files, ExpectedFiles("/usr"));
}

// --- Unpacked as dpkg would unpack it.

class UnpackedPackage : public testing::Test
{
protected:
    void SetUp() override
    {
        const CommandResult unpacked =
            RunCommand({"dpkg-deb", "--extract", PackageFile().string(), root_.Path().string()});
        ASSERT_EQ(unpacked.status, ExitStatus::Exited(0)) << unpacked.errors;
    }

    TempDir root_;
};

TEST_F(UnpackedPackage, LauncherEntryPassesTheValidatorAndStartsThePackagedProgram)
{
    const fs::path entry = root_ / "usr/share/applications/corvanel.desktop";
    const CommandResult result = RunCommand({"desktop-file-validate", entry.string()});
    EXPECT_EQ(result.status, ExitStatus::Exited(0)) << result.errors;
    EXPECT_EQ(result.output, "");

    const auto keys = ReadDesktopEntry(entry);
    ASSERT_TRUE(keys.contains("Exec"));
    EXPECT_EQ(keys.at("Exec"), "/usr/bin/corvanel");
    EXPECT_TRUE(ExpectedFiles("/usr").contains(keys.at("Exec")));
}

TEST_F(UnpackedPackage, ProgramKeepsItsSymbolTableForStackTracesButNoDebugInformation)
{
    const CommandResult sections = RunCommand(
        {"readelf", "--section-headers", "--wide", (root_ / "usr/bin/corvanel").string()});
    ASSERT_EQ(sections.status, ExitStatus::Exited(0)) << sections.errors;
    EXPECT_NE(sections.output.find(" .symtab "), std::string::npos) << sections.output;
    EXPECT_EQ(sections.output.find(" .debug_"), std::string::npos) << sections.output;
}

TEST_F(UnpackedPackage, ProgramShowsItsWindowUnderTheLauncherEntrysClassAndClosesCleanly)
{
    TempDir home;
    XSession x;
    Process program({.program = root_ / "usr/bin/corvanel",
                     .setEnvironment = {{"HOME", home.Path().string()}},
                     .unsetEnvironment = {"GTK2_RC_FILES", "GTK_RC_FILES"}});
    const WindowId window = x.WaitForClientWindow({"Corvanel", program.Pid()}, &program);

    const std::optional<WmClass> windowClass = x.GetWmClass(window);
    ASSERT_TRUE(windowClass) << "WM_CLASS is missing";
    const auto keys = ReadDesktopEntry(root_ / "usr/share/applications/corvanel.desktop");
    ASSERT_TRUE(keys.contains("StartupWMClass"));
    EXPECT_EQ(windowClass->className, keys.at("StartupWMClass"))
        << "the task bar groups the window under the launcher entry by this class";

    x.Close(window);
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0)) << program.StandardError();
}

} // namespace
