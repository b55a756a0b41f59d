/*
 * Turns code addresses into readable text. CaptureBacktrace collects the addresses, and
 * DescribeCodeAddress finds the module of one through the dynamic linker. The function name then
 * comes from TProgramSymbols for the program itself, or from the linker's answer for a shared
 * library. The program's file is mapped at the first lookup and never unmapped, so names pointing
 * into it stay valid.
 */
#include "components/core/code_symbols.h"

#include "components/core/executable_files.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace components {

namespace {

// The ELF structures of this machine's word size.
using TElfHeader = ElfW(Ehdr);
using TElfSection = ElfW(Shdr);
using TElfSymbol = ElfW(Sym);

// A null name means that no function was found. The name is borrowed from the mapped file or the
// loaded module and must not be freed.
struct TFoundSymbol
{
    const char* name = nullptr;
    std::uintptr_t value = 0;
};

// The function symbols of the program's own file. Mapped when a stack trace first needs them (on
// a failure) and kept for the rest of the process; a file without a symbol table has none.
class TProgramSymbols
{
public:
    static const TProgramSymbols& Instance()
    {
        static const TProgramSymbols symbols;
        return symbols;
    }

    // The function whose code covers `value`, an address as the file's symbols give it.
    TFoundSymbol Find(std::uintptr_t value) const
    {
        // A linear search in table order, where the first match wins. Symbols that are not
        // functions, have no size or have a name offset beyond the string table are passed over.
        for (std::size_t i = 0; i < count_; ++i) {
            const TElfSymbol& symbol = symbols_[i];
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_size == 0 ||
                symbol.st_name >= namesSize_)
                continue;
            // Subtracting after the comparison avoids overflow in start plus size. A function at
            // 0x1000 of size 0x20 covers 0x101f but not 0x1020.
            if (value >= symbol.st_value && value - symbol.st_value < symbol.st_size)
                return {names_ + symbol.st_name, symbol.st_value};
        }
        return {};
    }

private:
    // Any failure here or in Index leaves count_ at zero, so Find simply finds nothing.
    TProgramSymbols()
    {
        const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat status;
        if (fstat(fd, &status) == 0 && status.st_size > 0) {
            void* image = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ,
                               MAP_PRIVATE, fd, 0);
            if (image != MAP_FAILED)
                Index(static_cast<const unsigned char*>(image),
                      static_cast<std::size_t>(status.st_size));
        }
        // The mapping outlives the descriptor.
        close(fd);
    }

    // Every offset and size read from the file is checked against it before it is followed.
    void Index(const unsigned char* image, std::size_t size)
    {
        const auto within = [size](std::uint64_t offset, std::uint64_t length) {
            // Written without offset + length, which could wrap around. With a size of 100, offset
            // 90 and length 20 fail, as 20 exceeds the 10 bytes left.
            return offset <= size && length <= size - offset;
        };
        if (!within(0, sizeof(TElfHeader)) || std::memcmp(image, ELFMAG, SELFMAG) != 0)
            return;
        const auto* header = reinterpret_cast<const TElfHeader*>(image);
        if (header->e_shentsize != sizeof(TElfSection) ||
            !within(header->e_shoff, std::uint64_t{header->e_shnum} * sizeof(TElfSection)))
            return;
        const auto* sections = reinterpret_cast<const TElfSection*>(image + header->e_shoff);
        for (unsigned i = 0; i < header->e_shnum; ++i) {
            const TElfSection& table = sections[i];
            if (table.sh_type != SHT_SYMTAB || table.sh_link >= header->e_shnum)
                continue;
            // A symbol table's sh_link is the index of the section with its names.
            const TElfSection& strings = sections[table.sh_link];
            // The final zero byte guarantees that a name starting anywhere inside the string table
            // also ends inside it.
            if (!within(table.sh_offset, table.sh_size) ||
                !within(strings.sh_offset, strings.sh_size) || strings.sh_size == 0 ||
                image[strings.sh_offset + strings.sh_size - 1] != '\0')
                return;
            symbols_ = reinterpret_cast<const TElfSymbol*>(image + table.sh_offset);
            count_ = table.sh_size / sizeof(TElfSymbol);
            names_ = reinterpret_cast<const char*>(image + strings.sh_offset);
            namesSize_ = strings.sh_size;
            return;
        }
    }

    const TElfSymbol* symbols_ = nullptr;
    std::size_t count_ = 0;
    const char* names_ = nullptr;
    std::size_t namesSize_ = 0;
};

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Hex(std::uintptr_t value)
{
    // Room enough for "0x", 16 digits and the terminating zero, 19 characters in all.
    char text[24];
    std::snprintf(text, sizeof text, "0x%zx", static_cast<std::size_t>(value));
    return text;
}

} // namespace

// Must not be inlined: the first frame would then belong to the caller, and dropping it would lose
// a real call. Beyond 64 frames the outermost calls are left out.
__attribute__((noinline)) std::vector<void*> CaptureBacktrace()
{
    constexpr int kMaxFrames = 64;
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // The first frame is this function's own.
    return count > 1 ? std::vector<void*>(frames + 1, frames + count) : std::vector<void*>();
}

std::string DemangledName(const char* name)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? demangled.get() : name;
}

std::string DescribeCodeAddress(const void* address)
{
    Dl_info info{};
    link_map* module = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) || !module)
        return "?";
    // The dynamic linker lists the main program under an empty name.
    const bool ownProgram = module->l_name == nullptr || module->l_name[0] == '\0';
    const std::string moduleName = BaseName(ownProgram ? ExecutablePath() : module->l_name);
    const auto where = reinterpret_cast<std::uintptr_t>(address);

    TFoundSymbol symbol;
    if (ownProgram) {
        // File symbols do not include the load address. With l_addr 0x5000, address 0x6234 is
        // looked up as 0x1234; a function at 0x1200 then becomes 0x6200, and the offset printed is
        // 0x34.
        symbol = TProgramSymbols::Instance().Find(where - module->l_addr);
        // Without a match this sum means nothing, but the test of the name below returns before it
        // is used.
        symbol.value += module->l_addr;
    } else if (info.dli_sname) {
        symbol = {info.dli_sname, reinterpret_cast<std::uintptr_t>(info.dli_saddr)};
    }
    if (!symbol.name)
        return moduleName + "+" + Hex(where - module->l_addr);
    return DemangledName(symbol.name) + "+" + Hex(where - symbol.value) + " (" + moduleName + ")";
}

} // namespace components
