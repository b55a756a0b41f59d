#include "components/core/output_queue.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace components {

namespace {

std::string DroppedNotice(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " line" : " lines") +
           " of diagnostics dropped: the log was not read in time\n";
}

bool WouldWait(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// Whether `fd` takes some bytes now: a write of at most PIPE_BUF bytes to a pipe or FIFO that
// polls writable does not wait.
bool TakesBytesNow(int fd)
{
    pollfd writable{fd, POLLOUT, 0};
    int ready;
    do {
        ready = poll(&writable, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready != 0;
}

} // namespace

TOutputQueue::TOutputQueue(int fd, bool ownDescription, std::string name)
    : fd_(fd), ownDescription_(ownDescription), name_(std::move(name))
{
    struct stat status;
    socket_ = fstat(fd_, &status) == 0 && S_ISSOCK(status.st_mode);
    const int flags = fcntl(fd_, F_GETFL);
    if (ownDescription_ && flags >= 0 && !(flags & O_NONBLOCK))
        fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    else if (!ownDescription_)
        mayBlock_ = !socket_ && flags >= 0 && !(flags & O_NONBLOCK);
}

TOutputQueue::~TOutputQueue()
{
    if (watch_)
        g_source_remove(watch_);
    if (ownDescription_)
        close(fd_);
}

void TOutputQueue::Line(std::string_view line)
{
    std::string text(line);
    text += '\n';
    waiting_.push_back({std::move(text)});
    // The line that says how many went takes a place in the queue too.
    while (waiting_.size() > kMaxWaitingLines)
        DropOldest();
    // With a watch in place the reader has not drained yet: the line waits its turn.
    if (!watch_)
        WriteWaiting();
}

void TOutputQueue::DropOldest()
{
    // A line partly written is finished first: the gap lies after it.
    const std::size_t gap = written_ > 0 ? 1 : 0;
    Waiting& first = waiting_[gap];
    if (first.dropped > 0) {
        // Counted first: the erase moves the entries before it.
        ++first.dropped;
        waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(gap) + 1);
    } else {
        first = Waiting{{}, 1};
    }
}

void TOutputQueue::WriteWaiting()
{
    while (!waiting_.empty()) {
        Waiting& first = waiting_.front();
        if (first.dropped > 0 && written_ == 0)
            first.text = DroppedNotice(first.dropped);
        const long count = WriteSome(first.text.data() + written_, first.text.size() - written_);
        if (count < 0) {
            Failed(errno);
            return;
        }
        if (count == 0) {
            WatchWritable();
            return;
        }
        written_ += static_cast<std::size_t>(count);
        if (written_ == first.text.size()) {
            waiting_.pop_front();
            written_ = 0;
        }
    }
}

long TOutputQueue::WriteSome(const char* data, std::size_t size)
{
    ssize_t count;
    if (socket_) {
        count = send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else {
        // A stream shared with other processes stays blocking for them: it is written only when
        // it polls writable, and no more than it then takes without waiting.
        if (mayBlock_) {
            if (!TakesBytesNow(fd_))
                return 0;
            size = std::min<std::size_t>(size, PIPE_BUF);
        }
        count = write(fd_, data, size);
    }
    if (count >= 0)
        return count;
    return WouldWait(errno) ? 0 : -1;
}

void TOutputQueue::Failed(int error)
{
    // What waits cannot be written either; later lines are tried again.
    waiting_.clear();
    written_ = 0;
    if (failureReported_)
        return;
    failureReported_ = true;
    const std::string message =
        "Diagnostic lines cannot be written to " + name_ + ": " + std::strerror(error) + "\n";
    // Standard error may be a pipe nobody drains too: one attempt that does not wait.
    if (TakesBytesNow(STDERR_FILENO)) {
        [[maybe_unused]] const ssize_t written =
            write(STDERR_FILENO, message.data(), std::min<std::size_t>(message.size(), PIPE_BUF));
    }
}

void TOutputQueue::WatchWritable()
{
    if (!watch_)
        watch_ = g_unix_fd_add(fd_, G_IO_OUT, &TOutputQueue::Writable, this);
}

gboolean TOutputQueue::Writable(gint /*fd*/, GIOCondition /*condition*/, gpointer queue) noexcept
{
    auto* self = static_cast<TOutputQueue*>(queue);
    // Removed by its result; a new watch is made if the reader is still behind.
    self->watch_ = 0;
    // Handled here, not through the failure report: that report is written to the diagnostic
    // log, which is this queue. Making a line can only fail for want of memory, and then what
    // waits is given up as after a write error.
    try {
        self->WriteWaiting();
    } catch (...) {
        self->waiting_.clear();
        self->written_ = 0;
    }
    return G_SOURCE_REMOVE;
}

} // namespace components
