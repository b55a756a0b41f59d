#include "components/core/executable_files.h"

#include <unistd.h>

#include <climits>

namespace {

// The position of the file name's extension dot, or npos. A dot that starts the name (a hidden
// file) or lies in a directory name is no extension.
std::string::size_type ExtensionDot(const std::string& path)
{
    const std::string::size_type nameStart = path.find_last_of('/') + 1;
    const std::string::size_type dot = path.find_last_of('.');
    if (dot == std::string::npos || dot <= nameStart)
        return std::string::npos;
    return dot;
}

} // namespace

std::string ExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string ResourceFileBeside(const std::string& executablePath)
{
    const std::string::size_type dot = ExtensionDot(executablePath);
    return (dot == std::string::npos ? executablePath : executablePath.substr(0, dot)) + ".gtkrc";
}

std::string ExecutableTitle(const std::string& executablePath)
{
    const std::string::size_type nameStart = executablePath.find_last_of('/') + 1;
    const std::string::size_type dot = ExtensionDot(executablePath);
    return executablePath.substr(nameStart,
                                 dot == std::string::npos ? std::string::npos : dot - nameStart);
}
