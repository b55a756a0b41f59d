/*
 * Turns the text of a form description into a tree of nodes by recursive descent: each construct
 * has a function that calls others for what is nested in it, and the next character decides the
 * branch. The functions share one cursor, an offset with its line and column, and leave it just
 * past what they read. The first mismatch throws EReadError, and the partly built tree is dropped
 * with it. Names of classes, properties and handlers are not looked up here; they are stored with
 * their places so that the step applying them can report where they stand.
 */
#include "components/streaming/description.h"

#include "components/core/ascii.h"
#include "components/core/exception.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace components {

namespace {

class Parser
{
public:
    // Both views are kept, not copied: the text and the source name must outlive the parser.
    Parser(std::string_view text, std::string_view source) : text_(text), source_(source) {}

    // After the root's closing brace only blanks and comments may follow, so a second root
    // component is an error.
    TDescriptionNode ParseRoot()
    {
        SkipBlanks();
        TDescriptionNode root = ParseComponent(ReadIdentifier("a class name"));
        SkipBlanks();
        if (!AtEnd())
            Fail("end of the description");
        return root;
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    // Yields '\0' at the end, so a caller comparing with the character it expects needs no end
    // test of its own.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    TDescriptionPlace Here() const { return {line_, column_}; }

    // Must not be called at the end, as the text is indexed unchecked. Columns count bytes: a
    // two-byte UTF-8 letter moves the column by two, a tab by one.
    void Advance()
    {
        if (text_[pos_] == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++pos_;
    }

    [[noreturn]] void Fail(std::string_view expected) const { FailAt(Here(), expected); }

    // The place may be the start of a word or number, while the character reported is the one at
    // the cursor now. The end is tested first, because Peek's '\0' would otherwise be reported as
    // a control character.
    [[noreturn]] void FailAt(TDescriptionPlace place, std::string_view expected) const
    {
        std::string found;
        if (AtEnd())
            found = "the end of the description";
        else if (IsAsciiPrintable(Peek()))
            found = std::string("'") + Peek() + "'";
        else
            found = "a control character";
        throw EReadError(std::string(source_) + ":" + std::to_string(place.line) + ":" +
                         std::to_string(place.column) + ": expected " + std::string(expected) +
                         ", found " + found);
    }

    void SkipBlanks()
    {
        while (!AtEnd()) {
            const char c = Peek();
            if (c == '#') {
                // The line break itself is left for the next round, where Advance counts the new
                // line.
                while (!AtEnd() && Peek() != '\n')
                    Advance();
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                Advance();
            } else {
                return;
            }
        }
    }

    static bool IsIdentifierStart(char c) { return IsAsciiLetter(c) || c == '_'; }
    static bool IsIdentifierPart(char c) { return IsAsciiLetterOrDigit(c) || c == '_'; }

    std::string ReadIdentifier(std::string_view what)
    {
        if (!IsIdentifierStart(Peek()))
            Fail(what);
        // Identifiers lie on one line: the name is taken whole once its end is found.
        const std::size_t start = pos_;
        while (!AtEnd() && IsIdentifierPart(Peek()))
            ++pos_;
        column_ += static_cast<int>(pos_ - start);
        return std::string(text_.substr(start, pos_ - start));
    }

    // The message is put together only when the character is missing: `what`, then `subject`.
    void Expect(char c, std::string_view what, std::string_view subject = {})
    {
        // Blanks before the character are skipped, those after it are left to the caller.
        SkipBlanks();
        if (Peek() != c)
            Fail(std::string(what) + std::string(subject));
        Advance();
    }

    // Nesting is bounded so that a hostile description cannot exhaust the stack. Components and
    // collections count alike: a component's property may hold collections.
    void Enter(std::string_view what)
    {
        // The count is lowered at each closing bracket, so it measures open levels, not the total:
        // 64 pass, the 65th fails. A failure leaves it raised, which does not matter as the
        // exception ends the parse.
        if (++depth_ > kMaxDepth)
            Fail("at most " + std::to_string(kMaxDepth) + " levels of nested " + std::string(what));
    }

    // After the class name: the component's name and its body.
    TDescriptionNode ParseComponent(std::string className)
    {
        Enter("components");
        TDescriptionNode node;
        node.className = std::move(className);
        SkipBlanks();
        // The node's place is that of the component name, not of the class name before it.
        node.place = Here();
        node.name = ReadIdentifier("a component name");
        Expect('{', "'{' to open the body of ", node.name);
        for (;;) {
            SkipBlanks();
            if (Peek() == '}') {
                Advance();
                --depth_;
                return node;
            }
            const TDescriptionPlace place = Here();
            std::string first = ReadIdentifier("a property, a child component or '}'");
            SkipBlanks();
            // Two names in a row are a class and a component name, as in `TListView lvVMs {`; a
            // name followed by '.' or '=' is a property. Both kinds may be mixed in a body, but
            // they go to separate lists, so only the order within each kind is kept.
            if (IsIdentifierStart(Peek())) {
                node.children.push_back(ParseComponent(std::move(first)));
            } else {
                node.properties.push_back(ParseProperty(std::move(first), place));
            }
        }
    }

    TDescriptionProperty ParseProperty(std::string path, TDescriptionPlace place)
    {
        // The dotted path is kept as one string. A name must follow each dot directly, without
        // blanks.
        while (Peek() == '.') {
            Advance();
            path += '.';
            path += ReadIdentifier("a property name after '.'");
        }
        Expect('=', "'=' after ", path);
        SkipBlanks();
        return TDescriptionProperty{std::move(path), ParseValue(), place};
    }

    // The cursor must already stand on the value's first character, which alone decides the kind.
    // The readers of bracketed and quoted values rely on that choice and step over the opening
    // character unchecked.
    TDescriptionValue ParseValue()
    {
        TDescriptionValue value;
        value.place = Here();
        const char c = Peek();
        if (c == '-' || IsAsciiDigit(c))
            value.value = ReadInteger();
        else if (c == '"')
            value.value = ReadString();
        else if (IsIdentifierStart(c))
            value.value = TDescriptionValue::Identifier{ReadIdentifier("a value")};
        else if (c == '[')
            value.value = ReadSet();
        else if (c == '(')
            value.value = ReadCollection();
        else if (c == '<')
            value.value = ReadBinary();
        else
            Fail("a value");
        return value;
    }

    std::int64_t ReadInteger()
    {
        const TDescriptionPlace place = Here();
        bool negative = false;
        if (Peek() == '-') {
            negative = true;
            Advance();
        }
        if (!IsAsciiDigit(Peek()))
            Fail("a digit");
        // Accumulated as a negative number so that the most negative value fits too.
        std::int64_t value = 0;
        while (IsAsciiDigit(Peek())) {
            const int digit = Peek() - '0';
            // Tested before multiplying, so the overflow never happens. With -922337203685477580
            // read so far, a digit 8 gives that same number as the bound and passes, reaching the
            // minimum exactly; a digit 9 gives -922337203685477579 and fails.
            if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10)
                FailAt(place, "an integer within 64 bits");
            value = value * 10 - digit;
            Advance();
        }
        // Refuses `12px` as a whole instead of reading 12 and taking `px` for the next property.
        if (IsIdentifierPart(Peek()))
            Fail("the end of the number");
        if (!negative) {
            // 9223372036854775808 without a minus sign arrives here as the minimum, whose negation
            // does not fit in 64 bits.
            if (value == std::numeric_limits<std::int64_t>::min())
                FailAt(place, "an integer within 64 bits");
            value = -value;
        }
        return value;
    }

    std::string ReadString()
    {
        Advance(); // opening quote
        std::string text;
        for (;;) {
            // The end needs its own test: Peek's '\0' would be taken as text and Advance would run
            // past the end.
            if (AtEnd() || Peek() == '\n')
                Fail("'\"' to close the string");
            const char c = Peek();
            Advance();
            if (c == '"')
                return text;
            if (c != '\\') {
                text += c;
                continue;
            }
            // The backslash is already consumed, and the Advance after the switch steps over the
            // escape's letter. Text ending after the backslash gives '\0' and falls to the
            // default.
            switch (Peek()) {
            case '"':
                text += '"';
                break;
            case '\\':
                text += '\\';
                break;
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            default:
                Fail("one of the escapes \\\" \\\\ \\n \\t");
            }
            Advance();
        }
    }

    TDescriptionValue::Set ReadSet()
    {
        Advance(); // [
        TDescriptionValue::Set set;
        SkipBlanks();
        // Only an empty set closes here. After a comma the loop demands a member, so `[akTop,]`
        // fails; repeated members are kept as written.
        if (Peek() == ']') {
            Advance();
            return set;
        }
        for (;;) {
            SkipBlanks();
            set.members.push_back(ReadIdentifier("a set member"));
            SkipBlanks();
            if (Peek() == ']') {
                Advance();
                return set;
            }
            if (Peek() != ',')
                Fail("',' or ']'");
            Advance();
        }
    }

    TDescriptionValue::Collection ReadCollection()
    {
        Enter("collections");
        Advance(); // (
        TDescriptionValue::Collection collection;
        for (;;) {
            SkipBlanks();
            if (Peek() == ')') {
                Advance();
                --depth_;
                return collection;
            }
            // Taken before the word is read, so that a wrong word is reported at its start. Items
            // follow one another without separators.
            const TDescriptionPlace place = Here();
            if (ReadIdentifier("'item' or ')'") != "item")
                FailAt(place, "'item' or ')'");
            Expect('{', "'{' to open the item");
            // An empty `item { }` still adds an empty list. The item's braces are not a nesting
            // level, but a collection inside one of its properties is.
            std::vector<TDescriptionProperty> item;
            for (;;) {
                SkipBlanks();
                if (Peek() == '}') {
                    Advance();
                    break;
                }
                const TDescriptionPlace propertyPlace = Here();
                item.push_back(ParseProperty(ReadIdentifier("a property or '}'"), propertyPlace));
            }
            collection.items.push_back(std::move(item));
        }
    }

    // Pictures make up most of a description: their digits are read through a table, a pair at a
    // time, without the locale's classification calls.
    static constexpr std::array<std::int8_t, 256> kHexDigitValues = [] {
        std::array<std::int8_t, 256> values{};
        // Non-digits must be negative: the test of two digits at once in ReadHexPairs depends on
        // it.
        values.fill(-1);
        for (int digit = 0; digit < 10; ++digit)
            values['0' + digit] = static_cast<std::int8_t>(digit);
        for (int digit = 0; digit < 6; ++digit) {
            values['a' + digit] = static_cast<std::int8_t>(10 + digit);
            values['A' + digit] = static_cast<std::int8_t>(10 + digit);
        }
        return values;
    }();

    // Without the cast, bytes from 0x80 up would index before the table where char is signed.
    static int HexDigitValue(char c) { return kHexDigitValues[static_cast<unsigned char>(c)]; }

    // Room for one more byte, for digits written apart.
    static void MakeRoom(TDescriptionValue::Binary& bytes, std::size_t count)
    {
        // The added 2 lets an empty buffer grow too: 0, 2, 6, 14. The size runs ahead of `count`,
        // the number of bytes really written.
        if (count == bytes.size())
            bytes.resize(2 * count + 2);
    }

    // Whole pairs of digits, up to the first character that is not a digit, written from
    // `bytes[count]` on. Digits are never line breaks, so only the column moves. Everything the
    // loop moves is local: a byte written could otherwise be any of the parser's fields.
    void ReadHexPairs(TDescriptionValue::Binary& bytes, std::size_t& count)
    {
        const char* const start = text_.data() + pos_;
        const char* const end = text_.data() + text_.size();
        const char* digits = start;
        for (;;) {
            // Taken anew in each round, because the resize below may move the storage.
            std::uint8_t* const target = bytes.data() + count;
            const std::size_t room = bytes.size() - count;
            // Limited by the text left and by the room, so the inner loop needs no further bounds
            // check.
            const std::size_t pairs = std::min(static_cast<std::size_t>(end - digits) / 2, room);
            std::size_t read = 0;
            for (; read < pairs; ++read) {
                const int high = HexDigitValue(digits[2 * read]);
                const int low = HexDigitValue(digits[2 * read + 1]);
                // -1 has its sign bit set, so one non-digit makes the result negative. '3' and '6'
                // give 3 * 16 + 6 = 54. If only the second character fails, the first is left
                // unread for ReadBinary.
                if ((high | low) < 0)
                    break;
                target[read] = static_cast<std::uint8_t>(high * 16 + low);
            }
            count += read;
            digits += 2 * read;
            // The room made at the start runs short only when a comment inside the value holds
            // a '>'.
            if (read < room || end - digits < 2)
                break;
            bytes.resize(2 * bytes.size() + 2);
        }
        pos_ += static_cast<std::size_t>(digits - start);
        column_ += static_cast<int>(digits - start);
    }

    // '@', the count in decimal digits, ':', then that many bytes as they are. A line break among
    // them starts no new line: the whole block counts as one column.
    void ReadRawBytes(TDescriptionValue::Binary& bytes, std::size_t& count)
    {
        const TDescriptionPlace place = Here();
        Advance(); // @
        if (!IsAsciiDigit(Peek()))
            Fail("the count of raw bytes after '@'");
        std::size_t length = 0;
        while (IsAsciiDigit(Peek())) {
            // Checked before each further digit, so a long run of digits is stopped early instead
            // of wrapping round. The exact comparison with the text left follows after the ':'.
            if (length > text_.size())
                FailAt(place, "no more raw bytes than the description holds");
            length = length * 10 + static_cast<std::size_t>(Peek() - '0');
            Advance();
        }
        if (Peek() != ':')
            Fail("':' after the count of raw bytes");
        Advance();
        if (length > text_.size() - pos_)
            FailAt(place, "no more raw bytes than the description holds");
        // The room made at the start may be too small, since it is measured to the first '>',
        // which can itself be a raw byte.
        if (bytes.size() - count < length)
            bytes.resize(count + length);
        // The bytes are not examined, so '>' or '#' among them means nothing. For `@3:a>b` three
        // bytes are added, pos_ moves by 3 and the column by 1.
        std::copy_n(text_.data() + pos_, length, bytes.data() + count);
        count += length;
        pos_ += length;
        ++column_;
    }

    TDescriptionValue::Binary ReadBinary()
    {
        Advance(); // <
        // Each byte takes two digits before the closing '>': room for all of them at once, cut to
        // what was read at the end.
        const std::size_t close = text_.find('>', pos_);
        // In `< 36 03 >` seven characters lie between the brackets, which gives room for 3 bytes,
        // later cut to 2. Without a '>' the rest of the text is the measure, and the loop ends in
        // a failure.
        TDescriptionValue::Binary bytes(
            ((close == std::string_view::npos ? text_.size() : close) - pos_) / 2);
        std::size_t count = 0;
        // The first digit of a byte half read, or -1 between bytes. Pairs and raw blocks are taken
        // only between bytes, while `3 6` may be split by blanks and still gives one byte.
        int high = -1;
        for (;;) {
            if (high < 0)
                ReadHexPairs(bytes, count);
            // The first byte after a blank is put together digit by digit below; digits directly
            // behind it are read in pairs again.
            SkipBlanks();
            const char c = Peek();
            if (c == '>') {
                // Reached by an odd number of digits: in `<360>` the pair 36 is stored, then 0
                // waits for its partner.
                if (high >= 0)
                    Fail("a second hexadecimal digit");
                Advance();
                bytes.resize(count);
                return bytes;
            }
            if (c == '@' && high < 0) {
                ReadRawBytes(bytes, count);
                continue;
            }
            const int digit = HexDigitValue(c);
            if (digit < 0)
                Fail("a hexadecimal digit or '>'");
            if (high < 0) {
                high = digit;
            } else {
                MakeRoom(bytes, count);
                bytes[count++] = static_cast<std::uint8_t>(high * 16 + digit);
                high = -1;
            }
            Advance();
        }
    }

    static constexpr int kMaxDepth = 64;

    std::string_view text_;
    std::string_view source_;
    int depth_ = 0;
    // The offset, line and column describe one place. Code that moves pos_ without Advance must
    // adjust column_ itself, and must not pass a line break that should count.
    std::size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

} // namespace

// The tree owns copies of all names and values, so the text may be released after the call.
TDescriptionNode ParseDescription(std::string_view text, std::string_view source)
{
    return Parser(text, source).ParseRoot();
}

} // namespace components
