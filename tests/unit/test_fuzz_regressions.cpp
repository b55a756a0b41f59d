// Inputs that once broke a reader of untrusted bytes, found with the targets under fuzz/. Each
// must now end as the reader's own failure, or read, instead of crashing.
#include "components/core/exception.h"
#include "components/streaming/description.h"

#include <gtest/gtest.h>

#include <string>

using namespace components;

namespace {

std::string Repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

std::string ParseFailure(const std::string& text)
{
    try {
        ParseDescription(text, "FUZZ");
    } catch (const EReadError& failure) {
        return failure.Message();
    }
    return "(parsed without failure)";
}

// Collections nest through the values of their items; each level was a few frames of recursion
// with no bound, so a long enough description exhausted the stack.
TEST(FuzzRegressions, NestedCollectionsAreBoundedLikeNestedComponents)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"TForm1 f { A = " + Repeated("(item { A = ", 100000),
         "expected at most 64 levels of nested collections"},
        {"TForm1 f { " + Repeated("TMenu m { ", 40) + "A = " + Repeated("(item { A = ", 100000),
         "expected at most 64 levels of nested collections"},
        {"TForm1 f { A = " + Repeated("(item { A = ", 63) + "1" + Repeated(" } )", 63) + " }",
         "(parsed without failure)"},
        {"TForm1 f { A = " + Repeated("(item { A = ", 64) + "1" + Repeated(" } )", 64) + " }",
         "expected at most 64 levels of nested collections"},
    };
    for (const Case& c : cases)
        EXPECT_NE(ParseFailure(c.text).find(c.expected), std::string::npos)
            << "description of " << c.text.size() << " bytes: " << c.text.substr(0, 60)
            << "\nfailure: " << ParseFailure(c.text);
}

} // namespace
