// Lines written to a pipe whose reader is slow or gone: never waiting, written as the reader
// drains, the oldest dropped beyond the bound with one line saying how many, a write error said
// once.
#include "components/core/output_queue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

using namespace components;

namespace {

constexpr int kSmallPipe = 4096;

std::string Numbered(int number)
{
    // About 80 bytes, so that a small pipe takes only a few dozen.
    return "line " + std::to_string(number) + std::string(70, '.');
}

class OutputQueue : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe2(ends_, O_CLOEXEC), 0);
        ASSERT_GT(fcntl(ends_[0], F_SETPIPE_SZ, kSmallPipe), 0);
        ASSERT_EQ(fcntl(ends_[0], F_SETFL, O_NONBLOCK), 0);
    }

    void TearDown() override
    {
        for (const int fd : ends_)
            if (fd >= 0)
                close(fd);
    }

    // What the pipe holds now, without waiting.
    std::string ReadAvailable()
    {
        std::string text;
        char buffer[4096];
        ssize_t count;
        while ((count = read(ends_[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(count));
        return text;
    }

    // Reads as the queue's watch writes, until nothing waits; returns the lines read.
    std::vector<std::string> DrainThroughTheLoop(TOutputQueue& queue)
    {
        std::string text = ReadAvailable();
        while (!queue.Empty()) {
            // The pipe has room now: the watch runs at once.
            g_main_context_iteration(nullptr, TRUE);
            text += ReadAvailable();
        }
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            EXPECT_NE(end, std::string::npos) << "the text ends within a line";
            if (end == std::string::npos)
                break;
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    int ends_[2] = {-1, -1};
};

TEST_F(OutputQueue, WhatThePipeCannotTakeWaitsAndFollowsInOrderAsItIsRead)
{
    // A shared, blocking description, as an inherited standard output is.
    TOutputQueue queue(ends_[1], false, "the pipe");
    constexpr int kLines = 200;
    for (int i = 0; i < kLines; ++i)
        queue.Line(Numbered(i));
    EXPECT_FALSE(queue.Empty());

    const std::vector<std::string> lines = DrainThroughTheLoop(queue);
    ASSERT_EQ(lines.size(), std::size_t{kLines});
    for (int i = 0; i < kLines; ++i)
        EXPECT_EQ(lines[static_cast<std::size_t>(i)], Numbered(i));
    // Nothing waits: no source is left to wake the loop.
    EXPECT_FALSE(g_main_context_pending(nullptr));
}

TEST_F(OutputQueue, BeyondTheBoundTheOldestWaitingLinesGoAndOneLineSaysHowMany)
{
    struct Case
    {
        bool ownDescription;
        int beyondTheBound;
    };
    for (const Case c : {Case{false, 1}, Case{false, 1000}, Case{true, 37}}) {
        SCOPED_TRACE(std::to_string(c.beyondTheBound) + (c.ownDescription ? ", own" : ", shared"));
        const int fd = c.ownDescription ? fcntl(ends_[1], F_DUPFD_CLOEXEC, 0) : ends_[1];
        TOutputQueue queue(fd, c.ownDescription, "the pipe");
        // The pipe takes some lines, then the queue fills to its bound, then more come.
        const int written = kSmallPipe / 80 + static_cast<int>(TOutputQueue::kMaxWaitingLines) +
                            c.beyondTheBound + 5;
        for (int i = 0; i < written; ++i)
            queue.Line(Numbered(i));

        const std::vector<std::string> lines = DrainThroughTheLoop(queue);
        int notices = 0;
        int dropped = 0;
        int next = 0;
        std::size_t afterTheNotice = 0;
        for (const std::string& line : lines) {
            const std::string notice = " of diagnostics dropped: the log was not read in time";
            if (line.size() > notice.size() &&
                line.compare(line.size() - notice.size(), notice.size(), notice) == 0) {
                ++notices;
                dropped = std::stoi(line);
                next += dropped;
                continue;
            }
            // The lines that remain come in order, with nothing missing but what was said.
            EXPECT_EQ(line, Numbered(next));
            ++next;
            if (notices > 0)
                ++afterTheNotice;
        }
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(next, written);
        EXPECT_GE(dropped, c.beyondTheBound);
        // The notice and the lines after it waited together: no more than the bound.
        EXPECT_LT(afterTheNotice, TOutputQueue::kMaxWaitingLines);
    }
}

TEST_F(OutputQueue, AWriteErrorIsSaidOnceOnStandardError)
{
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const int savedError = dup(STDERR_FILENO);
    ASSERT_EQ(dup2(ends_[1], STDERR_FILENO), STDERR_FILENO);
    {
        TOutputQueue queue(full, true, "/dev/full");
        for (int i = 0; i < 3; ++i)
            queue.Line(Numbered(i));
        EXPECT_TRUE(queue.Empty());
    }
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    EXPECT_EQ(ReadAvailable(),
              "Diagnostic lines cannot be written to /dev/full: No space left on device\n");
}

} // namespace
