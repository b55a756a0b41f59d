// Diagnostic lines (failure reports with stack traces): to standard output, or appended to the
// file named by the last "--debug-log=" argument. Writing never makes the program wait: what the
// reader has not taken yet waits in a bounded queue, written as the reader drains it.
#pragma once

#include <string_view>
#include <vector>

namespace components {

// Picks the log file from the command line. The file is opened when the first line is written.
void ConfigureDiagnosticLog(int argc, char** argv);
void DiagnosticLine(std::string_view line);
// One line per frame of a stack trace.
void DiagnosticBacktrace(const std::vector<void*>& frames);
// A line for standard output whatever the log is, written the same way.
void StandardOutputLine(std::string_view line);
// Writes what can be written without waiting, at the end of the program; the rest is lost.
void FlushDiagnosticLog();
// Ends the process at once with `status`, after writing what can be written without waiting.
[[noreturn]] void EndProcessNow(int status);

} // namespace components
