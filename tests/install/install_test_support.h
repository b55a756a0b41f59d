// What the installation tests share: the files an installation must hold, commands run to their
// end, and launcher entries read as key-value pairs.
#pragma once

#include "xdriver.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace install_test {

// The sizes of the icon in the hicolor theme.
inline const std::vector<int> kIconSizes = {16, 32, 48, 64, 128, 256};
// The window's WM_CLASS class, which the launcher entry names so that the task bar groups them.
inline constexpr const char* kWindowClass = "Corvanel";

// Every file an installation under prefix holds, as absolute paths: the program, its launcher
// entry, icons, manual page, AppStream metadata, licence and changelog.
std::set<std::string> ExpectedFiles(const std::string& prefix);
// Everything but folders under root, as absolute paths below it ("/usr/bin/corvanel" for
// root/usr/bin/corvanel).
std::set<std::string> FilesUnder(const std::filesystem::path& root);

struct CommandResult
{
    xdriver::ExitStatus status;
    std::string output;
    std::string errors;
};

// Runs a command found on PATH to its end, waiting for it at most timeout.
CommandResult RunCommand(const std::vector<std::string>& command,
                         std::chrono::milliseconds timeout = xdriver::kDefaultTimeout);

// The keys of the [Desktop Entry] group of a launcher entry.
std::map<std::string, std::string> ReadDesktopEntry(const std::filesystem::path& path);

} // namespace install_test
