/*
 * Reads a process's totals from the kernel's summed fields, then walks its mappings one by one to
 * split the resident size into heap, other anonymous memory and files. The files are read one
 * after another, so for a running process the parts need not add up to the total.
 */
#include "process_memory.h"

#include "files.h"
#include "wait.h"

#include <cstdlib>
#include <sstream>

namespace xdriver {

long ProcField(const std::string& text, const std::string& name)
{
    const std::string key = name + ":";
    // The key counts only at the start of a line: "Pss" does not match inside "SwapPss:".
    const std::size_t at = text.starts_with(key) ? 0 : text.find("\n" + key);
    if (at == std::string::npos)
        return 0;
    // A match further in starts at the line feed, hence the extra 1. strtol skips the blanks and
    // stops at the unit: "Rss:   1234 kB" gives 1234.
    return std::strtol(text.c_str() + at + (at == 0 ? 0 : 1) + key.size(), nullptr, 10);
}

ProcessMemory ReadProcessMemory(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    ProcessMemory memory;
    // The totals from the kernel's own sums: smaps rounds each mapping's proportional share.
    const std::string rollup = ReadFile(proc + "/smaps_rollup");
    memory.resident = ProcField(rollup, "Rss");
    memory.unique = ProcField(rollup, "Private_Clean") + ProcField(rollup, "Private_Dirty") +
                    ProcField(rollup, "Private_Hugetlb");
    memory.proportional = ProcField(rollup, "Pss");
    memory.peakResident = ProcField(ReadFile(proc + "/status"), "VmHWM");

    std::istringstream smaps(ReadFile(proc + "/smaps"));
    // Where the next Rss line is added; each mapping's header moves it.
    long* kind = &memory.otherAnonymous;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first.find('-') != std::string::npos && first.back() != ':') {
            // A mapping's header: range, permissions, offset, device, inode, path.
            std::string permissions, offset, device, path;
            long inode = 0;
            fields >> permissions >> offset >> device >> inode;
            std::getline(fields >> std::ws, path);
            // The heap has inode 0 too, so its name is tested first.
            kind = path == "[heap]" ? &memory.heap
                   : inode != 0     ? &memory.fileBacked
                                    : &memory.otherAnonymous;
        } else if (first == "Rss:") {
            long kib = 0;
            fields >> kib;
            *kind += kib;
        }
    }
    return memory;
}

} // namespace xdriver
