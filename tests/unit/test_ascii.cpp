// ASCII classes and case conversion: identifiers and resource names, whatever the locale.
#include "components/core/ascii.h"

#include <gtest/gtest.h>

#include <string>

using namespace components;

namespace {

TEST(AsciiUpperCase, ChangesOnlyTheAsciiLowerCaseLetters)
{
    EXPECT_EQ(AsciiUpperCase("TfrmMain"), "TFRMMAIN");
    EXPECT_EQ(AsciiUpperCase("btn_Exit2"), "BTN_EXIT2");
    // UTF-8 sequences (a dotless i, an e with acute) pass through byte for byte.
    EXPECT_EQ(AsciiUpperCase("\xc4\xb1i\xc3\xa9z"), "\xc4\xb1I\xc3\xa9Z");
    EXPECT_EQ(AsciiUpperCase(""), "");
}

TEST(AsciiClasses, TakeNoByteOutsideAsciiForALetterDigitOrPrintable)
{
    // In a single-byte locale the C library calls some of these letters (0xe7 is a c with
    // cedilla in Latin-1 and Latin-5); a name of a form description is ASCII only.
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const char c = static_cast<char>(byte);
        EXPECT_FALSE(IsAsciiLetterOrDigit(c) || IsAsciiPrintable(c)) << byte;
    }
    EXPECT_TRUE(IsAsciiLetter('i') && IsAsciiLetter('Z') && IsAsciiDigit('0') && IsAsciiDigit('9'));
    EXPECT_FALSE(IsAsciiLetter('_') || IsAsciiLetter('@') || IsAsciiDigit('/') ||
                 IsAsciiDigit(':') || IsAsciiPrintable('\x7f') || IsAsciiPrintable('\n'));
}

} // namespace
