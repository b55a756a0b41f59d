#include "components/core/executable_files.h"

#include <glib.h>
#include <unistd.h>

#include <climits>

namespace components {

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

std::string PathOfLink(const char* link)
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink(link, buffer, sizeof buffer);
    // A path that fills the buffer may have been cut short.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

const std::string& ExecutablePath()
{
    static const std::string path = PathOfLink("/proc/self/exe");
    return path;
}

std::string ResourceFileBeside(const std::string& executablePath)
{
    if (executablePath.empty())
        return {};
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

std::string FileNameAsText(const std::string& fileName)
{
    gchar* text = g_filename_display_name(fileName.c_str());
    std::string result(text);
    g_free(text);
    return result;
}

} // namespace components
