// Character classes and case conversion of ASCII, whatever the locale: identifiers, resource and
// class names, property and enumeration names and the digits of a form description are ASCII by
// definition, and the C library's calls answer after the locale taken from the environment (in a
// Turkish locale 'i' does not become 'I').
#pragma once

#include <string>
#include <string_view>

namespace components {

constexpr bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool IsAsciiLetterOrDigit(char c)
{
    return IsAsciiLetter(c) || IsAsciiDigit(c);
}

// Printable ASCII, the space included.
constexpr bool IsAsciiPrintable(char c)
{
    return c >= ' ' && c <= '~';
}

constexpr char AsciiUpperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Bytes outside ASCII (parts of UTF-8 sequences) stay as they are.
inline std::string AsciiUpperCase(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = AsciiUpperCase(c);
    return upper;
}

} // namespace components
