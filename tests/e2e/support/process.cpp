/*
 * Starts a program with fork and execve, keeps its output in memory files and tells how it ended.
 * The constructor prepares strings, descriptors and pointer arrays before the fork, then waits on
 * a close-on-exec pipe that yields either end of file or the reason the child could not start.
 * From then on ExitedStatus reaps the process at most once and keeps the status, which WaitForExit
 * loops on and the destructor checks before waiting itself.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

extern char** environ;

namespace xdriver {
namespace {

// What the child reports through the exec pipe when it cannot become the program.
struct StartFailure
{
    enum Step
    {
        ChangeDirectory,
        Execute
    } step;
    int error;
};

// Takes errno as it stands at the call, so a caller that has done other work since the failure
// puts the saved value back first.
std::string SystemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// Unsetting filters inherited variables only: a name that is both unset and set reaches the child
// with its set value.
std::vector<std::string> ChildEnvironment(const ProcessOptions& options)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable(*entry);
        const std::string name(variable.substr(0, variable.find('=')));
        const bool unset =
            std::find(options.unsetEnvironment.begin(), options.unsetEnvironment.end(), name) !=
            options.unsetEnvironment.end();
        if (!unset && !options.setEnvironment.contains(name))
            result.emplace_back(variable);
    }
    for (const auto& [name, value] : options.setEnvironment)
        result.push_back(name + "=" + value);
    return result;
}

// The pointers lead into the strings themselves, so the vector passed in must outlive the result
// and stay unchanged until execve has used it.
std::vector<char*> NullTerminated(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (auto& text : strings)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Captured output lives in anonymous memory files: the child never blocks on a full pipe and
// the whole output stays readable after it ends.
int CaptureFile(const char* name)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        throw DriverError(SystemError("Cannot create a capture file"));
    return fd;
}

std::string ReadCapture(int fd)
{
    std::string content;
    char buffer[4096];
    for (off_t offset = 0;;) {
        // The child writes through a duplicate that shares this descriptor's file position.
        // Reading at an explicit offset leaves that position alone, so output can be read while
        // the program still writes.
        const ssize_t count = pread(fd, buffer, sizeof buffer, offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return content;
        content.append(buffer, static_cast<std::size_t>(count));
        offset += count;
    }
}

[[noreturn]] void ReportStartFailure(int pipeFd, StartFailure::Step step)
{
    // errno is copied before write can change it.
    const StartFailure failure{step, errno};
    [[maybe_unused]] const ssize_t written = write(pipeFd, &failure, sizeof failure);
    // Ends the child without running exit handlers or flushing stdio buffers it copied from the
    // test.
    _exit(127);
}

} // namespace

ExitStatus ExitStatus::FromWaitStatus(int waitStatus)
{
    // Without WUNTRACED, waitpid reports no stopped processes, so a status that is no signal's is
    // an exit. A program ended by SIGTERM gives Killed(15).
    if (WIFSIGNALED(waitStatus))
        return Killed(WTERMSIG(waitStatus));
    return Exited(WEXITSTATUS(waitStatus));
}

std::string ExitStatus::Describe() const
{
    std::ostringstream text;
    if (code)
        text << "exited with status " << *code;
    else if (signal)
        text << "killed by signal " << *signal << " (" << strsignal(*signal) << ")";
    else
        text << "no exit status";
    return text.str();
}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status)
{
    return out << status.Describe();
}

Process::Process(const ProcessOptions& options) : name_(options.program.filename().string())
{
    std::vector<std::string> argumentStrings{options.program.string()};
    argumentStrings.insert(argumentStrings.end(), options.arguments.begin(),
                           options.arguments.end());
    std::vector<std::string> environmentStrings = ChildEnvironment(options);
    const std::vector<char*> argv = NullTerminated(argumentStrings);
    const std::vector<char*> envp = NullTerminated(environmentStrings);
    const std::string program = options.program.string();
    const std::string workingDirectory = options.workingDirectory.string();

    standardOutputFd_ = CaptureFile("stdout");
    standardErrorFd_ = CaptureFile("stderr");
    int startPipe[2];
    if (pipe2(startPipe, O_CLOEXEC) != 0)
        throw DriverError(SystemError("Cannot create a pipe"));
    const int nullInput = open("/dev/null", O_RDONLY | O_CLOEXEC);

    pid_ = fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on: everything was prepared before the fork.
        // An own process group lets teardown kill whatever the program starts as well.
        setpgid(0, 0);
        close(startPipe[0]);
        // dup2 leaves close-on-exec off on the copy, so the three streams survive execve while the
        // descriptors they came from close.
        dup2(nullInput, STDIN_FILENO);
        dup2(options.standardOutput >= 0 ? options.standardOutput : standardOutputFd_,
             STDOUT_FILENO);
        dup2(standardErrorFd_, STDERR_FILENO);
        // Comes after the redirections, which would otherwise open these streams again.
        for (const int stream : options.closedStreams)
            close(stream);
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0)
            ReportStartFailure(startPipe[1], StartFailure::ChangeDirectory);
        execve(program.c_str(), argv.data(), envp.data());
        ReportStartFailure(startPipe[1], StartFailure::Execute);
    }
    const int forkError = errno;
    // The read below sees end of file only when no write end is left open, this process's own
    // included.
    close(startPipe[1]);
    close(nullInput);
    if (pid_ < 0) {
        close(startPipe[0]);
        errno = forkError;
        throw DriverError(SystemError("Cannot fork for " + program));
    }

    // The pipe closes on a successful exec; otherwise the child tells why it failed.
    StartFailure failure{};
    ssize_t count;
    do {
        count = read(startPipe[0], &failure, sizeof failure);
    } while (count < 0 && errno == EINTR);
    close(startPipe[0]);
    // For a missing program the child sends ENOENT, which becomes "Cannot execute" with the path
    // and the system's text. The child is reaped here because a constructor that throws gets no
    // destructor call.
    if (count > 0) {
        waitpid(pid_, nullptr, 0);
        exitStatus_ = ExitStatus::Exited(127);
        errno = failure.error;
        throw DriverError(SystemError(failure.step == StartFailure::ChangeDirectory
                                          ? "Cannot change to " + workingDirectory
                                          : "Cannot execute " + program));
    }

    // A descriptor for the process that poll can wait on together with a timeout, which waitpid
    // cannot do.
    exitNotificationFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (exitNotificationFd_ < 0) {
        const std::string message = SystemError("Cannot watch " + Describe());
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw DriverError(message);
    }
}

Process::~Process()
{
    // The group too once the process has ended: what it started (a message bus and the services
    // that bus started) outlives it there. Its number stays the group's while the group exists.
    if (pid_ > 0)
        kill(-pid_, SIGKILL);
    // Once the status is known the process has been reaped and its number may be given to another,
    // so the process itself is signalled and awaited only before that.
    if (pid_ > 0 && !exitStatus_) {
        kill(pid_, SIGKILL);
        int waitStatus;
        while (waitpid(pid_, &waitStatus, 0) < 0 && errno == EINTR) {
        }
    }
    for (const int fd : {exitNotificationFd_, standardOutputFd_, standardErrorFd_})
        if (fd >= 0)
            close(fd);
}

std::optional<ExitStatus> Process::ExitedStatus() const
{
    if (!exitStatus_) {
        int waitStatus;
        // WNOHANG makes this return 0 while the program runs. After a successful reap a second
        // waitpid would fail, hence the stored status.
        if (waitpid(pid_, &waitStatus, WNOHANG) == pid_)
            exitStatus_ = ExitStatus::FromWaitStatus(waitStatus);
    }
    return exitStatus_;
}

ExitStatus Process::WaitForExit(const Deadline& deadline) const
{
    // The status is checked before the deadline, so a process that has ended is reported even when
    // time is up. The result of poll is not needed: readiness, a timeout and an interruption all
    // lead back to these two checks.
    while (!ExitedStatus()) {
        if (deadline.Expired())
            throw deadline.TimedOut(Describe() + " to exit");
        pollfd exitNotification{exitNotificationFd_, POLLIN, 0};
        poll(&exitNotification, 1, deadline.RemainingMilliseconds());
    }
    return *exitStatus_;
}

std::string Process::StandardOutput() const
{
    return ReadCapture(standardOutputFd_);
}

std::string Process::StandardError() const
{
    return ReadCapture(standardErrorFd_);
}

std::string Process::Describe() const
{
    return name_ + " (pid " + std::to_string(pid_) + ")";
}

} // namespace xdriver
