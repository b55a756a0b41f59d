#include "components/core/diagnostic_log.h"

#include "components/core/code_symbols.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr std::string_view kLogOption = "--debug-log=";

bool logNamed = false;
std::string logFileName;
FILE* logFile = nullptr;
bool logOpenTried = false;

FILE* LogStream()
{
    if (!logNamed)
        return stdout;
    if (!logOpenTried) {
        logOpenTried = true;
        // Non-blocking, so that a FIFO with no reader fails at once instead of hanging.
        const int fd =
            open(logFileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            logFile = fdopen(fd, "a");
            if (!logFile)
                close(fd);
        }
        if (!logFile)
            std::printf("Cannot open file: %s\n", logFileName.c_str());
    }
    return logFile ? logFile : stdout;
}

} // namespace

void ConfigureDiagnosticLog(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kLogOption.data(), kLogOption.size()) == 0) {
            logNamed = true;
            logFileName = argv[i] + kLogOption.size();
        }
}

void DiagnosticLine(std::string_view line)
{
    FILE* stream = LogStream();
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void DiagnosticBacktrace(const std::vector<void*>& frames)
{
    for (void* frame : frames) {
        char address[32];
        std::snprintf(address, sizeof address, "  $%016zx  ", reinterpret_cast<std::size_t>(frame));
        DiagnosticLine(address + DescribeCodeAddress(frame));
    }
}

void FlushDiagnosticLog()
{
    std::fflush(stdout);
    if (logFile)
        std::fflush(logFile);
}

void EndProcessNow(int status)
{
    FlushDiagnosticLog();
    std::fflush(nullptr);
    _exit(status);
}
