// Naming code addresses for stack traces: the program's own functions come from its symbol table
// (it exports none), the libraries' from their exported symbols.
#include "components/core/code_symbols.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <string>

using namespace components;

[[gnu::noinline]] int FunctionNamedInTraces(int value)
{
    asm volatile("" : "+r"(value));
    return value * 3 + 1;
}

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

TEST(CodeSymbols, NameTheFunctionTheOffsetAndTheModule)
{
    const auto* function = reinterpret_cast<const char*>(&FunctionNamedInTraces);
    const std::string own = DescribeCodeAddress(function + 1);
    EXPECT_EQ(own, "FunctionNamedInTraces(int)+0x1 (unit_tests)");

    const auto* exported = reinterpret_cast<const char*>(&g_main_context_pending);
    const std::string library = DescribeCodeAddress(exported + 2);
    EXPECT_TRUE(StartsWith(library, "g_main_context_pending+0x2 (libglib-2.0.so")) << library;

    int onTheStack = 0;
    EXPECT_EQ(DescribeCodeAddress(&onTheStack), "?");
}

} // namespace
