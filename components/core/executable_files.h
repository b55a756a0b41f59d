// Names derived from the running executable's path.
#pragma once

#include <string>

// The path of the running executable.
std::string ExecutablePath();
// The toolkit resource file read at start: the executable's path with the file name's
// extension replaced by ".gtkrc" (appended when the name has none).
std::string ResourceFileBeside(const std::string& executablePath);
// The executable's file name without its directory and extension.
std::string ExecutableTitle(const std::string& executablePath);
