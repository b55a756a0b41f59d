// Names derived from the running executable's path.
#pragma once

#include <string>

namespace components {

// The path that a symbolic link names; empty when it cannot be read or does not fit PATH_MAX.
std::string PathOfLink(const char* link);
// The path of the running executable as it was on the first call (the program takes it at
// start); empty when unknown (no /proc, or a path too long).
const std::string& ExecutablePath();
// The toolkit resource file read at start: the executable's path with the file name's
// extension replaced by ".gtkrc" (appended when the name has none); empty for an unknown path.
std::string ResourceFileBeside(const std::string& executablePath);
// The executable's file name without its directory and extension, as the bytes it has.
std::string ExecutableTitle(const std::string& executablePath);
// A file name as text to show, always UTF-8: the name itself where it is UTF-8, otherwise
// converted from the character set of the file names (the locale's, unless G_FILENAME_ENCODING
// names others), with the bytes that convert neither way each shown as U+FFFD.
std::string FileNameAsText(const std::string& fileName);

} // namespace components
