/*
 * Gives the expected and the actual files of an installation in one form, path strings in ordered
 * sets, so that a test can compare the two directly. Command results and launcher entries become
 * plain values which the tests judge themselves. A command's failing exit status is returned, not
 * thrown, whereas a launcher entry that cannot be opened throws.
 */
#include "install_test_support.h"

#include <fstream>

namespace install_test {

std::set<std::string> ExpectedFiles(const std::string& prefix)
{
    std::set<std::string> files = {prefix + "/bin/corvanel",
                                   prefix + "/share/applications/corvanel.desktop",
                                   prefix + "/share/man/man1/corvanel.1.gz",
                                   prefix + "/share/doc/corvanel/copyright",
                                   prefix + "/share/doc/corvanel/changelog.gz",
                                   prefix +
                                       "/share/metainfo/invalid.corvanel.Corvanel.metainfo.xml"};
    for (const int size : kIconSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        files.insert(prefix + "/share/icons/hicolor/" + folder + "/apps/corvanel.png");
    }
    return files;
}

std::set<std::string> FilesUnder(const std::filesystem::path& root)
{
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // The relative path has no leading slash; the one added matches the form ExpectedFiles
        // gives for an absolute prefix.
        if (!entry.is_directory())
            files.insert("/" + entry.path().lexically_relative(root).string());
    }
    return files;
}

CommandResult RunCommand(const std::vector<std::string>& command, std::chrono::milliseconds timeout)
{
    // Through env, which looks the command up on PATH.
    xdriver::Process process({.program = "/usr/bin/env", .arguments = command});
    // A command missing from PATH still starts env, which then exits with 127, so the caller sees
    // it in the status.
    const xdriver::ExitStatus status = process.WaitForExit(xdriver::Deadline(timeout));
    return {status, process.StandardOutput(), process.StandardError()};
}

std::map<std::string, std::string> ReadDesktopEntry(const std::filesystem::path& path)
{
    std::ifstream in(path);
    if (!in)
        throw xdriver::DriverError("Cannot read " + path.string());
    std::map<std::string, std::string> keys;
    std::string group;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            group = line;
            continue;
        }
        const std::size_t equals = line.find('=');
        // Only the first '=' splits, so "Exec=a --b=c" keeps "a --b=c" as its value. A repeated
        // key keeps its last value, and spaces around '=' are not trimmed.
        if (group == "[Desktop Entry]" && equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

} // namespace install_test
