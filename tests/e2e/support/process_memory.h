// A process's memory as the kernel accounts it, read from /proc: what the tests, the benchmark
// and the soak judge a program's memory by.
#pragma once

#include <sys/types.h>

#include <string>

namespace xdriver {

// In KiB.
struct ProcessMemory
{
    long resident = 0;
    // Pages no other process maps (private, clean or dirty).
    long unique = 0;
    // Each page divided by the number of processes that map it.
    long proportional = 0;
    // The highest resident set size the process has had.
    long peakResident = 0;
    // The resident set by kind of mapping: the [heap], other anonymous mappings, and mappings of
    // files (the X shared-memory segment among them).
    long heap = 0;
    long otherAnonymous = 0;
    long fileBacked = 0;
};

// Throws DriverError once the process has gone.
ProcessMemory ReadProcessMemory(pid_t pid);

// The number after "name:" in a /proc text of fields (status, smaps_rollup); 0 when missing.
long ProcField(const std::string& text, const std::string& name);

} // namespace xdriver
