// The census file a program under test writes its heap counts to (heap_census.cpp), as the test
// that reads it sees it too.
#pragma once

#include <atomic>
#include <cstddef>

namespace heap_census {

// The environment variable that names the census file; the file must exist, at least kFileSize
// long.
inline constexpr const char* kFileVariable = "CORVANEL_HEAP_CENSUS_FILE";
inline constexpr std::size_t kFileSize = 4096;

// At the start of the file: the blocks the program holds (allocated and not freed) and their
// usable bytes, each a native long the reader can take with a plain read.
struct Counts
{
    std::atomic<long> blocks{0};
    std::atomic<long> bytes{0};
};
static_assert(std::atomic<long>::is_always_lock_free && sizeof(std::atomic<long>) == sizeof(long));
static_assert(sizeof(Counts) == 2 * sizeof(long));

} // namespace heap_census
