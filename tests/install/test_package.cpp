// The Debian package as apt would install it and a distribution would check it: its control
// fields, dependencies read from the binary, exactly the files an installation holds, lintian's
// verdict, a hardened program that runs once unpacked, and its documents.
#include "install_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

using namespace install_test;
using namespace xdriver;
namespace fs = std::filesystem;

// The one package of the program that the setup test built (beside it: its corvanel-dbgsym
// package).
fs::path PackageFile()
{
    std::vector<fs::path> packages;
    for (const auto& entry : fs::directory_iterator(PACKAGE_DIR)) {
        if (entry.path().extension() == ".deb" &&
            entry.path().filename().string().starts_with("corvanel_"))
            packages.push_back(entry.path());
    }
    if (packages.size() != 1)
        throw DriverError(std::to_string(packages.size()) + " corvanel_*.deb in " PACKAGE_DIR);
    return packages.front();
}

// A field of the latest entry of the sources' changelog, which names the release.
std::string ChangelogField(const std::string& name)
{
    const std::string changelog = std::string(CORVANEL_SOURCE_DIR) + "/debian/changelog";
    const CommandResult result =
        RunCommand({"dpkg-parsechangelog", "--file", changelog, "--show-field", name});
    if (result.status != ExitStatus::Exited(0))
        throw DriverError("dpkg-parsechangelog --show-field " + name + ": " + result.errors);
    return result.output.substr(0, result.output.find_last_not_of('\n') + 1);
}

// The release's date, "2026-12-15", in UTC as the changelog gives it.
std::string ReleaseDate()
{
    const std::time_t timestamp = std::stoll(ChangelogField("Timestamp"));
    std::tm utc{};
    gmtime_r(&timestamp, &utc);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
    return date;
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
    // The changelog's version: the project's, with a Debian revision where one was added.
    const std::string version = ChangelogField("Version");
    EXPECT_TRUE(version == PROJECT_VERSION || version.starts_with(PROJECT_VERSION "-")) << version;
    EXPECT_EQ(ControlField("Version"), version);
    EXPECT_EQ(ControlField("Architecture") + "\n", architecture.output);
    EXPECT_TRUE(std::regex_match(ControlField("Maintainer"), std::regex(".+ <.+@.+>")))
        << ControlField("Maintainer");
}

// The package that holds the library the program loads by this soname on this machine, as
// dpkg-shlibdeps finds it: the release decides the name (libgtk2.0-0 on Debian 12, libgtk2.0-0t64
// on Debian 13, whose libraries moved to a 64-bit time_t).
std::string PackageHoldingLibrary(const std::string& soname)
{
    const CommandResult multiarch =
        RunCommand({"dpkg-architecture", "--query", "DEB_HOST_MULTIARCH"});
    if (multiarch.status != ExitStatus::Exited(0))
        throw DriverError("dpkg-architecture: " + multiarch.errors);
    const std::string triplet = multiarch.output.substr(0, multiarch.output.find('\n'));
    // "libgtk2.0-0t64:amd64: /usr/lib/x86_64-linux-gnu/libgtk-x11-2.0.so.0", one line a file.
    const CommandResult owner =
        RunCommand({"dpkg-query", "--search", "*/" + triplet + "/" + soname});
    if (owner.status != ExitStatus::Exited(0))
        throw DriverError("no installed package holds " + soname + ": " + owner.errors);
    return owner.output.substr(0, owner.output.find_first_of(":,"));
}

TEST(Package, DependsOnThePackagesOfTheToolkitLibrariesTheBinaryLinks)
{
    const std::string depends = ControlField("Depends");
    std::vector<std::string> entries;
    std::istringstream list(depends);
    for (std::string entry; std::getline(list >> std::ws, entry, ',');)
        entries.push_back(entry);
    const auto named = [&](const std::string& prefix) {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const std::string& entry) { return entry.starts_with(prefix); });
    };

    // dpkg-shlibdeps names each library's package with the least version whose symbols the
    // binary uses; a hand-written list would rarely carry those.
    std::map<std::string, std::string> packages;
    for (const std::string soname :
         {"libgtk-x11-2.0.so.0", "libglib-2.0.so.0", "libX11.so.6", "libc.so.6"}) {
        const std::string library = packages[soname] = PackageHoldingLibrary(soname);
        EXPECT_TRUE(named(library + " (") ||
                    std::find(entries.begin(), entries.end(), library) != entries.end())
            << library << " (holding " << soname << ") is missing from: " << depends;
    }
    EXPECT_TRUE(named(packages.at("libgtk-x11-2.0.so.0") + " (>= 2."))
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
    std::set<std::string> expected = ExpectedFiles("/usr");
    expected.insert("/usr/share/lintian/overrides/corvanel");
    EXPECT_EQ(files, expected);
}

TEST(Package, LintianFindsNoErrorAndNoWarning)
{
    // Every tag down to the informational ones is listed, should one fail. Lintian runs some
    // hundred checks: seconds on an idle machine, far longer on a busy one.
    const CommandResult result =
        RunCommand({"lintian", "--fail-on", "error,warning", "--info", PackageFile().string()},
                   std::chrono::minutes(3));
    EXPECT_EQ(result.status, ExitStatus::Exited(0))
        << result.output << result.errors << " (lintian comes with the package lintian)";
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
    }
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

// The build-id note of an ELF file, as hexadecimal digits.
std::string BuildId(const fs::path& file)
{
    const CommandResult notes = RunCommand({"readelf", "--notes", "--wide", file.string()});
    if (notes.status != ExitStatus::Exited(0))
        throw DriverError("readelf --notes " + file.string() + ": " + notes.errors);
    std::smatch id;
    if (!std::regex_search(notes.output, id, std::regex(R"(Build ID: ([0-9a-f]+))")))
        throw DriverError("no build-id in " + file.string() + ":\n" + notes.output);
    return id[1];
}

TEST_F(UnpackedPackage, DebugInformationIsInTheDbgsymPackageUnderTheProgramsBuildId)
{
    std::vector<fs::path> packages;
    for (const auto& entry : fs::directory_iterator(PACKAGE_DIR)) {
        if (entry.path().filename().string().starts_with("corvanel-dbgsym_") &&
            entry.path().extension() == ".deb")
            packages.push_back(entry.path());
    }
    ASSERT_EQ(packages.size(), 1u) << "corvanel-dbgsym_*.deb in " PACKAGE_DIR;
    TempDir debugRoot;
    const CommandResult unpacked =
        RunCommand({"dpkg-deb", "--extract", packages.front().string(), debugRoot.Path().string()});
    ASSERT_EQ(unpacked.status, ExitStatus::Exited(0)) << unpacked.errors;

    // Where debuggers look for it: /usr/lib/debug/.build-id/<first two digits>/<the rest>.debug.
    const std::string id = BuildId(root_ / "usr/bin/corvanel");
    const fs::path debugFile =
        debugRoot / "usr/lib/debug/.build-id" / id.substr(0, 2) / (id.substr(2) + ".debug");
    ASSERT_TRUE(fs::is_regular_file(debugFile)) << debugFile;
    EXPECT_EQ(BuildId(debugFile), id);
    const CommandResult sections =
        RunCommand({"readelf", "--section-headers", "--wide", debugFile.string()});
    ASSERT_EQ(sections.status, ExitStatus::Exited(0)) << sections.errors;
    EXPECT_NE(sections.output.find(" .debug_info "), std::string::npos) << sections.output;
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

TEST_F(UnpackedPackage, ProgramIsHardenedAsDebianBuildsItsPrograms)
{
    const fs::path program = root_ / "usr/bin/corvanel";
    const CommandResult headers = RunCommand(
        {"readelf", "--file-header", "--program-headers", "--dynamic", "--wide", program.string()});
    ASSERT_EQ(headers.status, ExitStatus::Exited(0)) << headers.errors;
    const std::string& elf = headers.output;

    // Position-independent, so that its address is random at every start.
    EXPECT_TRUE(std::regex_search(elf, std::regex(R"(Type:\s+DYN)"))) << elf;
    EXPECT_TRUE(std::regex_search(elf, std::regex(R"(\(FLAGS_1\).*\bPIE\b)"))) << elf;
    // No executable stack.
    EXPECT_TRUE(std::regex_search(elf, std::regex(R"(GNU_STACK( +\S+){5} +RW )"))) << elf;
    // Relocations made read-only once the loader has applied them, all of them at start.
    EXPECT_TRUE(std::regex_search(elf, std::regex(R"(\bGNU_RELRO\b)"))) << elf;
    EXPECT_TRUE(std::regex_search(elf, std::regex(R"(\(FLAGS\).*\bBIND_NOW\b)"))) << elf;

    const CommandResult symbols = RunCommand({"readelf", "--dyn-syms", "--wide", program.string()});
    ASSERT_EQ(symbols.status, ExitStatus::Exited(0)) << symbols.errors;
    // Stack protector: functions with arrays on the stack check their canary.
    EXPECT_TRUE(std::regex_search(symbols.output, std::regex(R"(\b__stack_chk_fail\b)")))
        << symbols.output;
    // _FORTIFY_SOURCE: calls whose buffer sizes are known go to the checking variants.
    EXPECT_TRUE(std::regex_search(symbols.output, std::regex(R"(\b__\w+_chk\b)")))
        << symbols.output;
}

TEST_F(UnpackedPackage, CopyrightIsMachineReadableAndCarriesTheProjectsLicence)
{
    std::ifstream copyrightFile(root_ / "usr/share/doc/corvanel/copyright");
    std::ifstream licenceFile(fs::path(CORVANEL_SOURCE_DIR) / "LICENSE");
    ASSERT_TRUE(copyrightFile && licenceFile);
    std::string copyright((std::istreambuf_iterator<char>(copyrightFile)), {});
    std::string licence((std::istreambuf_iterator<char>(licenceFile)), {});

    EXPECT_TRUE(copyright.starts_with(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    EXPECT_NE(copyright.find("Copyright: 2026 The Corvanel developers\n"), std::string::npos);
    // The licence's text from its permission grant on, as the field's continuation lines write
    // it: every line indented by one space, empty ones as " .".
    const std::string grant = licence.substr(licence.find("Permission is hereby granted"));
    std::string continued;
    std::istringstream lines(grant);
    for (std::string line; std::getline(lines, line);)
        continued += line.empty() ? " .\n" : " " + line + "\n";
    EXPECT_NE(copyright.find(continued), std::string::npos) << copyright;
}

TEST_F(UnpackedPackage, ChangelogNamesThePackagesVersion)
{
    const fs::path changelog = root_ / "changelog";
    const CommandResult unpacked =
        RunCommand({"sh", "-c", "gzip -dc \"$1\" >\"$2\"", "sh",
                    (root_ / "usr/share/doc/corvanel/changelog.gz").string(), changelog.string()});
    ASSERT_EQ(unpacked.status, ExitStatus::Exited(0)) << unpacked.errors;
    const CommandResult entry = RunCommand(
        {"dpkg-parsechangelog", "--file", changelog.string(), "--show-field", "Version"});
    ASSERT_EQ(entry.status, ExitStatus::Exited(0)) << entry.errors;
    EXPECT_EQ(entry.output, ChangelogField("Version") + "\n");
}

TEST_F(UnpackedPackage, ManualPageFormatsCleanlyAndDocumentsTheCommandLineExitStatusesAndFiles)
{
    const CommandResult page =
        RunCommand({"env", "MANWIDTH=200", "man", "--warnings", "--local-file",
                    (root_ / "usr/share/man/man1/corvanel.1.gz").string()});
    ASSERT_EQ(page.status, ExitStatus::Exited(0)) << page.errors;
    EXPECT_EQ(page.errors, "") << "groff's warnings";
    for (const char* text : {"--debug-log=file", "--display=display", "EXIT STATUS", "217",
                             "/usr/bin/corvanel.gtkrc"}) {
        EXPECT_NE(page.output.find(text), std::string::npos) << text << " in:\n" << page.output;
    }
    // The footer names the release and its date, both from the changelog.
    const std::string footer = "Corvanel " PROJECT_VERSION;
    const std::string lastLine =
        page.output.substr(page.output.find_last_of('\n', page.output.find_last_not_of('\n')) + 1);
    EXPECT_NE(lastLine.find(footer), std::string::npos) << lastLine;
    EXPECT_NE(lastLine.find(ReleaseDate()), std::string::npos) << lastLine;
}

TEST_F(UnpackedPackage, AppStreamMetadataIsValidAndNamesTheLauncherEntryAndTheRelease)
{
    // The whole installed tree, as lintian has it checked: the metadata, its file's name, the
    // launcher entry and the icons it names.
    const fs::path metadata = root_ / "usr/share/metainfo/invalid.corvanel.Corvanel.metainfo.xml";
    const CommandResult result = RunCommand(
        {"appstreamcli", "validate-tree", "--no-net", "--no-color", root_.Path().string()},
        std::chrono::minutes(1));
    // Corvanel has no home page, and no made-up address stands in for one: the validator from
    // AppStream 1.0 on (Debian 13) warns that it is missing, and fails for that warning. It is
    // the one warning accepted; with it alone the validator fails, with nothing it passes.
    bool noHomePage = false;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines >> std::ws, line);) {
        if (line.starts_with("W: ") && line.ends_with(": url-homepage-missing")) {
            noHomePage = true;
            continue;
        }
        EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
    }
    EXPECT_EQ(result.status, ExitStatus::Exited(noHomePage ? 3 : 0))
        << result.output << result.errors;

    std::ifstream file(metadata);
    ASSERT_TRUE(file) << metadata;
    const std::string xml((std::istreambuf_iterator<char>(file)), {});
    std::smatch launchable;
    ASSERT_TRUE(std::regex_search(
        xml, launchable, std::regex(R"(<launchable type="desktop-id">([^<]+)</launchable>)")))
        << xml;
    EXPECT_TRUE(fs::is_regular_file(root_ / "usr/share/applications" / launchable[1].str()))
        << launchable[1] << " is not an installed launcher entry";
    const std::string release =
        "<release version=\"" PROJECT_VERSION "\" date=\"" + ReleaseDate() + "\"/>";
    EXPECT_NE(xml.find(release), std::string::npos) << release << " in:\n" << xml;
}

} // namespace
