/* Counts a client's X replies and its blocking round trips, loaded into it with LD_PRELOAD. Both
 * counts live in the file named by X_WAIT_COUNT_FILE, mapped shared, so the measuring tool reads
 * them at any moment without disturbing the client.
 *
 * Every reply a client gets passes through libxcb's xcb_wait_for_reply, xcb_wait_for_reply64,
 * xcb_poll_for_reply or xcb_poll_for_reply64 (Xlib's own replies included), so those are
 * counted. A round trip is counted the way a slow link would make the client feel it: a wait for
 * the reply of a request sent after the last round trip began costs a new one; a wait for a
 * request already sent by then was answered in the same one. That needs the sequence number of
 * the last request sent, followed through every way of sending: xcb_send_request* and, for Xlib,
 * xcb_take_socket and xcb_writev. The figure thus depends only on what the client asks and in
 * what order, not on how fast the server answers. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

struct XWaitCounts
{
    uint64_t replies;
    uint64_t roundTrips;
};

static struct XWaitCounts* counts;

struct Connection
{
    xcb_connection_t* connection;
    /* The last request sent and the last one sent when the latest round trip began. */
    uint64_t sent;
    uint64_t answered;
};

enum
{
    kConnections = 8
};
static struct Connection connections[kConnections];
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

__attribute__((constructor)) static void map_counts(void)
{
    const char* path = getenv("X_WAIT_COUNT_FILE");
    if (!path)
        return;
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (ftruncate(fd, sizeof *counts) == 0) {
        void* shared = mmap(NULL, sizeof *counts, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (shared != MAP_FAILED)
            counts = shared;
    }
    close(fd);
}

static void* next_symbol(const char* name)
{
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol)
        abort();
    return symbol;
}

/* The wrapped function of libxcb, looked up on first use. */
#define NEXT(name)                                                                                 \
    ({                                                                                             \
        static void* found;                                                                        \
        if (!found)                                                                                \
            found = next_symbol(#name);                                                            \
        (__typeof__(name)*)found;                                                                  \
    })

/* Called with the lock held. */
static struct Connection* state_of(xcb_connection_t* connection)
{
    for (int i = 0; i < kConnections; ++i) {
        if (connections[i].connection == connection)
            return &connections[i];
        if (!connections[i].connection) {
            connections[i].connection = connection;
            return &connections[i];
        }
    }
    return NULL;
}

/* A 32-bit sequence number widened next to a full one known to be near it. */
static uint64_t widen(uint64_t near, unsigned int sequence)
{
    uint64_t wide = (near & ~(uint64_t)UINT32_MAX) | sequence;
    if (wide > near + UINT32_MAX / 2)
        wide -= (uint64_t)1 << 32;
    else if (wide + UINT32_MAX / 2 < near)
        wide += (uint64_t)1 << 32;
    return wide;
}

static void note_sent(xcb_connection_t* connection, uint64_t sequence)
{
    pthread_mutex_lock(&lock);
    struct Connection* state = state_of(connection);
    if (state && sequence > state->sent)
        state->sent = sequence;
    pthread_mutex_unlock(&lock);
}

/* For the 32-bit sequence numbers of the older calls; 0 means nothing was sent. */
static void note_sent_narrow(xcb_connection_t* connection, unsigned int sequence)
{
    pthread_mutex_lock(&lock);
    struct Connection* state = state_of(connection);
    if (state && sequence) {
        const uint64_t wide = widen(state->sent, sequence);
        if (wide > state->sent)
            state->sent = wide;
    }
    pthread_mutex_unlock(&lock);
}

static void note_wait(xcb_connection_t* connection, uint64_t request, int wide)
{
    pthread_mutex_lock(&lock);
    struct Connection* state = state_of(connection);
    if (state) {
        if (!wide)
            request = widen(state->sent, (unsigned int)request);
        if (request > state->answered) {
            state->answered = state->sent;
            if (counts)
                __atomic_fetch_add(&counts->roundTrips, 1, __ATOMIC_RELAXED);
        }
    }
    pthread_mutex_unlock(&lock);
}

static void note_reply(const void* reply)
{
    if (reply && counts)
        __atomic_fetch_add(&counts->replies, 1, __ATOMIC_RELAXED);
}

int xcb_take_socket(xcb_connection_t* c, void (*return_socket)(void*), void* closure, int flags,
                    uint64_t* sent)
{
    const int taken = NEXT(xcb_take_socket)(c, return_socket, closure, flags, sent);
    if (taken)
        note_sent(c, *sent);
    return taken;
}

int xcb_writev(xcb_connection_t* c, struct iovec* vector, int count, uint64_t requests)
{
    const int written = NEXT(xcb_writev)(c, vector, count, requests);
    if (written && requests) {
        pthread_mutex_lock(&lock);
        struct Connection* state = state_of(c);
        if (state)
            state->sent += requests;
        pthread_mutex_unlock(&lock);
    }
    return written;
}

unsigned int xcb_send_request(xcb_connection_t* c, int flags, struct iovec* vector,
                              const xcb_protocol_request_t* request)
{
    const unsigned int sequence = NEXT(xcb_send_request)(c, flags, vector, request);
    note_sent_narrow(c, sequence);
    return sequence;
}

uint64_t xcb_send_request64(xcb_connection_t* c, int flags, struct iovec* vector,
                            const xcb_protocol_request_t* request)
{
    const uint64_t sequence = NEXT(xcb_send_request64)(c, flags, vector, request);
    note_sent(c, sequence);
    return sequence;
}

unsigned int xcb_send_request_with_fds(xcb_connection_t* c, int flags, struct iovec* vector,
                                       const xcb_protocol_request_t* request, unsigned int num_fds,
                                       int* fds)
{
    const unsigned int sequence =
        NEXT(xcb_send_request_with_fds)(c, flags, vector, request, num_fds, fds);
    note_sent_narrow(c, sequence);
    return sequence;
}

uint64_t xcb_send_request_with_fds64(xcb_connection_t* c, int flags, struct iovec* vector,
                                     const xcb_protocol_request_t* request, unsigned int num_fds,
                                     int* fds)
{
    const uint64_t sequence =
        NEXT(xcb_send_request_with_fds64)(c, flags, vector, request, num_fds, fds);
    note_sent(c, sequence);
    return sequence;
}

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e)
{
    note_wait(c, request, 0);
    void* reply = NEXT(xcb_wait_for_reply)(c, request, e);
    note_reply(reply);
    return reply;
}

void* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** e)
{
    note_wait(c, request, 1);
    void* reply = NEXT(xcb_wait_for_reply64)(c, request, e);
    note_reply(reply);
    return reply;
}

int xcb_poll_for_reply(xcb_connection_t* c, unsigned int request, void** reply,
                       xcb_generic_error_t** error)
{
    const int done = NEXT(xcb_poll_for_reply)(c, request, reply, error);
    if (done)
        note_reply(*reply);
    return done;
}

int xcb_poll_for_reply64(xcb_connection_t* c, uint64_t request, void** reply,
                         xcb_generic_error_t** error)
{
    const int done = NEXT(xcb_poll_for_reply64)(c, request, reply, error);
    if (done)
        note_reply(*reply);
    return done;
}

xcb_generic_error_t* xcb_request_check(xcb_connection_t* c, xcb_void_cookie_t cookie)
{
    note_wait(c, cookie.sequence, 0);
    return NEXT(xcb_request_check)(c, cookie);
}
