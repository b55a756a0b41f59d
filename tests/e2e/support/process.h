// Programs under test: started with their output captured, awaited with a deadline, and killed
// when the test is done with them, so that no test leaves a process behind.
#pragma once

#include "wait.h"

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace xdriver {

struct ProcessOptions
{
    std::filesystem::path program = {};
    std::vector<std::string> arguments = {};
    // Applied over this process's environment: set ones replace inherited ones of the same name.
    std::map<std::string, std::string> setEnvironment = {};
    std::vector<std::string> unsetEnvironment = {};
    // Empty: the working directory of the test.
    std::filesystem::path workingDirectory = {};
    // Standard streams (0, 1, 2) the program starts with closed, as some launchers leave them.
    std::vector<int> closedStreams = {};
    // A descriptor the program gets as its standard output (the write end of a pipe, say) in
    // place of the capture; -1 for the capture.
    int standardOutput = -1;
};

// How a process ended: either its exit code or the signal that terminated it.
struct ExitStatus
{
    std::optional<int> code;
    std::optional<int> signal;

    static ExitStatus Exited(int code) { return {code, std::nullopt}; }
    static ExitStatus Killed(int signal) { return {std::nullopt, signal}; }
    static ExitStatus FromWaitStatus(int waitStatus);

    std::string Describe() const;
    bool operator==(const ExitStatus&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

class Process
{
public:
    // Starts the program with stdin from /dev/null and stdout and stderr captured. Throws
    // DriverError when it cannot be started (missing program, bad working directory).
    explicit Process(const ProcessOptions& options);
    // Kills the process if it is still running, and reaps it, and whatever is left of its
    // process group.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid_; }
    // Becomes readable when the process ends: for waits that also watch other things.
    int ExitNotificationFd() const { return exitNotificationFd_; }
    // The exit status once the process has ended (reaps it); nothing while it runs.
    std::optional<ExitStatus> ExitedStatus() const;
    ExitStatus WaitForExit(const Deadline& deadline = Deadline()) const;

    // Everything the process has written so far.
    std::string StandardOutput() const;
    std::string StandardError() const;
    // "name (pid N)", for failure messages.
    std::string Describe() const;

private:
    std::string name_;
    pid_t pid_ = -1;
    int exitNotificationFd_ = -1;
    int standardOutputFd_ = -1;
    int standardErrorFd_ = -1;
    mutable std::optional<ExitStatus> exitStatus_;
};

} // namespace xdriver
