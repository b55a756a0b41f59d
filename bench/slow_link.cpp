// A slow X link: a display of its own that forwards every connection to the real display, each
// chunk of bytes held back for a fixed delay in either direction, as a remote display over a
// network (ssh -X, a thin client) would. Order within a direction is kept; the two directions are
// independent, so a round trip costs twice the delay.
//
// Usage: slow-link READY_FIFO DISPLAY_NUMBER TARGET_SOCKET DELAY_MS
//
// Listens as display DISPLAY_NUMBER (its lock file and socket made as an X server makes them, so
// no server started meanwhile takes the number), writes one byte to READY_FIFO once it accepts
// clients, and runs until killed; SIGTERM removes the lock file and the socket.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t stopRequested = 0;

void RequestStop(int)
{
    stopRequested = 1;
}

struct Chunk
{
    Clock::time_point due;
    std::string bytes;
};

// One direction of one connection: what was read from `from` and waits to be written to `to`.
struct Direction
{
    int from = -1;
    int to = -1;
    std::deque<Chunk> held;
    bool ended = false;
};

struct Connection
{
    Direction toServer;
    Direction toClient;
};

int ConnectTo(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror(("slow-link: connect " + path).c_str());
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// Reads what `direction.from` has and holds it until its due time; marks the end when it closed.
void Receive(Direction& direction, std::chrono::milliseconds delay)
{
    char buffer[65536];
    const ssize_t length = read(direction.from, buffer, sizeof buffer);
    if (length <= 0) {
        direction.ended = true;
        return;
    }
    direction.held.push_back(
        {Clock::now() + delay, std::string(buffer, static_cast<std::size_t>(length))});
}

// Writes every chunk that is due; false when the other end refused it.
bool Deliver(Direction& direction)
{
    while (!direction.held.empty() && direction.held.front().due <= Clock::now()) {
        const std::string& bytes = direction.held.front().bytes;
        for (std::size_t written = 0; written < bytes.size();) {
            const ssize_t length =
                write(direction.to, bytes.data() + written, bytes.size() - written);
            if (length <= 0)
                return false;
            written += static_cast<std::size_t>(length);
        }
        direction.held.pop_front();
    }
    return true;
}

int Main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "Usage: %s READY_FIFO DISPLAY_NUMBER TARGET_SOCKET DELAY_MS\n",
                     argv[0]);
        return 2;
    }
    const std::string number = argv[2];
    const std::string target = argv[3];
    const std::chrono::milliseconds delay{std::atoi(argv[4])};

    const std::string lockPath = "/tmp/.X" + number + "-lock";
    const std::string socketPath = "/tmp/.X11-unix/X" + number;
    const int lock = open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (lock < 0) {
        std::fprintf(stderr, "slow-link: display %s is taken\n", number.c_str());
        return 1;
    }
    // The lock file's format: the owner's process id in eleven characters.
    const std::string owner = std::to_string(getpid());
    dprintf(lock, "%10s\n", owner.c_str());
    close(lock);

    struct sigaction stop = {};
    stop.sa_handler = RequestStop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    unlink(socketPath.c_str());
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        std::perror("slow-link: listen");
        unlink(lockPath.c_str());
        return 1;
    }
    if (const int ready = open(argv[1], O_WRONLY | O_CLOEXEC); ready >= 0) {
        const char byte = 1;
        if (write(ready, &byte, 1) != 1)
            std::perror("slow-link: ready");
        close(ready);
    }

    std::vector<Connection> connections;
    while (!stopRequested) {
        std::vector<pollfd> watched{{listener, POLLIN, 0}};
        Clock::time_point nextDue = Clock::time_point::max();
        for (Connection& connection : connections)
            for (Direction* direction : {&connection.toServer, &connection.toClient}) {
                if (!direction->ended)
                    watched.push_back({direction->from, POLLIN, 0});
                if (!direction->held.empty())
                    nextDue = std::min(nextDue, direction->held.front().due);
            }
        int timeout = -1;
        if (nextDue != Clock::time_point::max())
            timeout = static_cast<int>(std::max<long long>(
                0, std::chrono::ceil<std::chrono::milliseconds>(nextDue - Clock::now()).count()));
        if (poll(watched.data(), watched.size(), timeout) < 0)
            continue;
        if (watched[0].revents & POLLIN) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? ConnectTo(target) : -1;
            if (server >= 0)
                connections.push_back({{client, server, {}, false}, {server, client, {}, false}});
            else if (client >= 0)
                close(client);
        }
        for (std::size_t i = 1; i < watched.size(); ++i)
            if (watched[i].revents & (POLLIN | POLLHUP | POLLERR))
                for (Connection& connection : connections)
                    for (Direction* direction : {&connection.toServer, &connection.toClient})
                        if (direction->from == watched[i].fd && !direction->ended)
                            Receive(*direction, delay);
        // A connection goes once either end has closed and everything held has been delivered.
        for (auto it = connections.begin(); it != connections.end();) {
            const bool delivered = Deliver(it->toServer) && Deliver(it->toClient);
            const bool drained = it->toServer.held.empty() && it->toClient.held.empty();
            if (!delivered || ((it->toServer.ended || it->toClient.ended) && drained)) {
                close(it->toServer.from);
                close(it->toClient.from);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    unlink(socketPath.c_str());
    unlink(lockPath.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return Main(argc, argv);
}
