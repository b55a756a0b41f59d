// Lines written to a file descriptor without ever waiting for its reader (a pipe or FIFO that is
// not drained, a full terminal): what cannot be written at once waits in a bounded queue and is
// written from the main loop as the reader drains it. Beyond the bound the oldest waiting lines
// are dropped, and one line in their place says how many.
#pragma once

#include <glib.h>

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace components {

class TOutputQueue
{
public:
    static constexpr std::size_t kMaxWaitingLines = 512;

    // `ownDescription`: the descriptor's open file description is this program's alone, so it
    // may be made non-blocking; a shared one (an inherited standard stream) is left as it is.
    // `name` says where the lines go, in the one message about a write error.
    TOutputQueue(int fd, bool ownDescription, std::string name);
    ~TOutputQueue();
    TOutputQueue(const TOutputQueue&) = delete;
    TOutputQueue& operator=(const TOutputQueue&) = delete;

    // Writes the line and its line feed, or as much of them as the reader takes now.
    void Line(std::string_view line);
    // Writes what the reader takes now; the rest stays queued.
    void WriteWaiting();
    bool Empty() const { return waiting_.empty(); }

private:
    struct Waiting
    {
        std::string text;
        // Lines dropped here: this entry is the line that says so.
        std::size_t dropped = 0;
    };

    void DropOldest();
    // Writes some of `data` without waiting; the count written, 0 when the reader must drain
    // first, -1 on a write error.
    long WriteSome(const char* data, std::size_t size);
    void Failed(int error);
    void WatchWritable();
    static gboolean Writable(gint fd, GIOCondition condition, gpointer queue) noexcept;

    int fd_;
    bool ownDescription_;
    std::string name_;
    bool socket_ = false;
    bool mayBlock_ = false;
    std::deque<Waiting> waiting_;
    // Bytes of the first waiting entry written already.
    std::size_t written_ = 0;
    guint watch_ = 0;
    bool failureReported_ = false;
};

} // namespace components
