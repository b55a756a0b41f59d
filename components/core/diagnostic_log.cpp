/*
 * Sends lines to one of two output queues, standard output or a named log file.
 * ConfigureDiagnosticLog must run before the first diagnostic line for its choice to cover them
 * all; Log then picks the queue for each line.
 */
#include "components/core/diagnostic_log.h"

#include "components/core/code_symbols.h"
#include "components/core/output_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace components {

namespace {

constexpr std::string_view kLogOption = "--debug-log=";

bool logNamed = false;
std::string logFileName;
std::unique_ptr<TOutputQueue> logFile;
bool logOpenTried = false;

TOutputQueue& StandardOutput()
{
    static TOutputQueue queue(STDOUT_FILENO, false, "standard output");
    return queue;
}

TOutputQueue& Log()
{
    if (!logNamed)
        return StandardOutput();
    if (!logOpenTried) {
        // Set before the attempt, so a file that cannot be opened is tried and reported once, and
        // later lines go to standard output.
        logOpenTried = true;
        // Non-blocking, so that a FIFO with no reader fails at once instead of hanging, and one
        // whose reader stops reading never holds the program up.
        const int fd =
            open(logFileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd >= 0)
            logFile = std::make_unique<TOutputQueue>(fd, true, logFileName);
        else
            StandardOutputLine("Cannot open file: " + logFileName);
    }
    return logFile ? *logFile : StandardOutput();
}

} // namespace

void ConfigureDiagnosticLog(int argc, char** argv)
{
    // No early exit, so the last matching argument wins.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kLogOption.data(), kLogOption.size()) == 0) {
            logNamed = true;
            logFileName = argv[i] + kLogOption.size();
        }
}

void DiagnosticLine(std::string_view line)
{
    Log().Line(line);
}

void DiagnosticBacktrace(const std::vector<void*>& frames)
{
    for (void* frame : frames) {
        char address[32];
        // Padded to 16 digits, so address 0x4010 prints as $0000000000004010.
        std::snprintf(address, sizeof address, "  $%016zx  ", reinterpret_cast<std::size_t>(frame));
        DiagnosticLine(address + DescribeCodeAddress(frame));
    }
}

void StandardOutputLine(std::string_view line)
{
    StandardOutput().Line(line);
}

void FlushDiagnosticLog()
{
    // Uses the queues directly, since Log() could open the file just to flush it.
    StandardOutput().WriteWaiting();
    if (logFile)
        logFile->WriteWaiting();
}

void EndProcessNow(int status)
{
    // _exit runs no destructors and flushes no stdio buffers, so both kinds of output are written
    // first.
    FlushDiagnosticLog();
    std::fflush(nullptr);
    _exit(status);
}

} // namespace components
