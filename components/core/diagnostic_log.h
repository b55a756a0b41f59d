// Diagnostic lines (failure reports with stack traces): to standard output, or appended to the
// file named by the last "--debug-log=" argument.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Picks the log file from the command line. The file is opened when the first line is written.
void ConfigureDiagnosticLog(int argc, char** argv);
void DiagnosticLine(std::string_view line);
// One line per frame of a stack trace.
void DiagnosticBacktrace(const std::vector<void*>& frames);
// Flushes the log at the end of the program.
void FlushDiagnosticLog();
// Ends the process at once with `status`, after flushing what was written.
[[noreturn]] void EndProcessNow(int status);
