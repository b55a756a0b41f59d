// Locales compiled for a test into a directory of its own, which programs are told through
// LOCPATH: the machine's own list of locales does not matter.
#pragma once

#include "files.h"

#include <filesystem>
#include <string>

namespace xdriver {

class CompiledLocales
{
public:
    // Compiles the locale `name` from the C library's locale source and character map of those
    // names (en_US, UTF-8). Throws DriverError when no locale comes of it.
    void Compile(const std::string& name, const std::string& source, const std::string& charmap);
    // For LOCPATH.
    const std::filesystem::path& Path() const { return dir_.Path(); }

private:
    TempDir dir_;
};

} // namespace xdriver
