// Preloaded into a program under test: counts the heap blocks it holds and their usable bytes.
// Every allocation function is replaced and hands the work to the C library's own allocator under
// its internal names, so nothing here depends on how that allocator lays out or returns memory:
// the counts are what the program holds, not what the allocator keeps.
//
// The counts start in static storage. At load, when the environment names a census file, they move
// to a shared mapping of its first page, where a test reads them with pread while the program
// runs. Nothing on the counting path allocates, locks or makes a system call.
#include "heap_census_layout.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

// NOLINTBEGIN(bugprone-reserved-identifier): the C library's own names for its allocator.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

heap_census::Counts startupCounts;
// A child between fork and exec counts here, apart from its parent.
heap_census::Counts forkedChildCounts;
std::atomic<heap_census::Counts*> counts{&startupCounts};

// Adds a block to the counts (change +1) or takes it away (-1).
void Count(void* block, long change)
{
    if (!block)
        return;
    heap_census::Counts* current = counts.load(std::memory_order_relaxed);
    current->blocks.fetch_add(change, std::memory_order_relaxed);
    current->bytes.fetch_add(change * static_cast<long>(malloc_usable_size(block)),
                             std::memory_order_relaxed);
}

void* Counted(void* block)
{
    Count(block, +1);
    return block;
}

bool IsPowerOfTwo(std::size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

void CountChildApart()
{
    counts.store(&forkedChildCounts, std::memory_order_relaxed);
}

// Runs before the program's own constructors, as the library is loaded ahead of everything.
__attribute__((constructor)) void MoveCountsToTheCensusFile()
{
    const char* path = std::getenv(heap_census::kFileVariable);
    if (!path)
        return;
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    void* page = mmap(nullptr, heap_census::kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (page == MAP_FAILED)
        return;
    // Only this process writes the file: programs it starts keep their counts to themselves.
    unsetenv(heap_census::kFileVariable);
    pthread_atfork(nullptr, nullptr, CountChildApart);
    // Still one thread: nothing allocates between the copy and the switch.
    auto* shared = new (page) heap_census::Counts;
    shared->blocks.store(startupCounts.blocks.load(std::memory_order_relaxed),
                         std::memory_order_relaxed);
    shared->bytes.store(startupCounts.bytes.load(std::memory_order_relaxed),
                        std::memory_order_relaxed);
    counts.store(shared, std::memory_order_relaxed);
}

} // namespace

extern "C" {

void* malloc(std::size_t size)
{
    return Counted(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size)
{
    return Counted(__libc_calloc(count, size));
}

void free(void* block)
{
    Count(block, -1);
    __libc_free(block);
}

// realloc(block, 0) frees the block and returns null; realloc(nullptr, size) allocates; a failed
// realloc leaves the block as it was.
void* realloc(void* block, std::size_t size)
{
    const std::size_t before = block ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    if (!moved && block && size != 0)
        return nullptr;
    heap_census::Counts* current = counts.load(std::memory_order_relaxed);
    current->blocks.fetch_add((moved ? 1 : 0) - (block ? 1 : 0), std::memory_order_relaxed);
    const std::size_t after = moved ? malloc_usable_size(moved) : 0;
    current->bytes.fetch_add(static_cast<long>(after) - static_cast<long>(before),
                             std::memory_order_relaxed);
    return moved;
}

void* reallocarray(void* block, std::size_t count, std::size_t size)
{
    std::size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, total);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size)
{
    if (!IsPowerOfTwo(alignment) || alignment % sizeof(void*) != 0)
        return EINVAL;
    void* block = __libc_memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *result = Counted(block);
    return 0;
}

void* valloc(std::size_t size)
{
    return Counted(__libc_valloc(size));
}

void* pvalloc(std::size_t size)
{
    return Counted(__libc_pvalloc(size));
}

} // extern "C"
