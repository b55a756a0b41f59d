/*
 * Gives tests scratch space that lives as long as its owner, and whole-file reads and writes that
 * turn failures into DriverError. Content passes through in binary mode, byte for byte.
 */
#include "files.h"

#include "wait.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace xdriver {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvanel-e2e-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp overwrites the X characters in place, so it needs a writable, NUL-terminated buffer.
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw DriverError("Cannot create a temporary directory from " + pattern + ": " +
                          std::strerror(errno));
    path_ = buffer.data();
}

TempDir::~TempDir()
{
    // The error-code overload reports a failed removal here instead of throwing, which in a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DriverError("Cannot read " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Flushing now brings out write errors that the stream's destructor would swallow.
    if (!out.flush())
        throw DriverError("Cannot write " + path.string());
}

} // namespace xdriver
