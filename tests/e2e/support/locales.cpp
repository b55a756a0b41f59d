#include "locales.h"

#include "process.h"

#include <chrono>

namespace xdriver {

void CompiledLocales::Compile(const std::string& name, const std::string& source,
                              const std::string& charmap)
{
    ProcessOptions options;
    options.program = "/usr/bin/localedef";
    options.arguments = {"-i", source, "-f", charmap, "--no-archive", (dir_ / name).string()};
    Process localedef(options);
    // Warnings about the sources end it with 1; the compiled locale is what counts.
    localedef.WaitForExit(Deadline(std::chrono::seconds(120)));
    if (!std::filesystem::exists(dir_ / name / "LC_CTYPE"))
        throw DriverError("localedef made no " + name + ": " + localedef.StandardError());
}

} // namespace xdriver
