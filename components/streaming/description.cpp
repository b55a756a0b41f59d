#include "components/streaming/description.h"

#include "components/core/ascii.h"
#include "components/core/exception.h"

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

    // -1 for a character that is no hexadecimal digit.
    static int HexDigitValue(char c)
    {
        if (IsAsciiDigit(c))
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // '@', the count in decimal digits, ':', then that many bytes as they are. A line break among
    // them starts no new line: the whole block counts as one column.
    void ReadRawBytes(TDescriptionValue::Binary& bytes)
    {
        const TDescriptionPlace place = Here();
        Advance(); // @
        if (!IsAsciiDigit(Peek()))
            Fail("the count of raw bytes after '@'");
        std::size_t length = 0;
        while (IsAsciiDigit(Peek())) {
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
        const std::string_view raw = text_.substr(pos_, length);
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        pos_ += length;
        ++column_;
    }

    // Pairs of hexadecimal digits, each pair a byte, and blocks of raw bytes, up to '>'. Blanks
    // and comments may stand anywhere, even between the two digits of a byte.
    TDescriptionValue::Binary ReadBinary()
    {
        Advance(); // <
        TDescriptionValue::Binary bytes;
        // The first digit of a byte while its second is still to come.
        int high = -1;
        for (;;) {
            SkipBlanks();
            const char c = Peek();
            if (c == '>') {
                if (high >= 0)
                    Fail("a second hexadecimal digit");
                Advance();
                return bytes;
            }
            if (c == '@' && high < 0) {
                ReadRawBytes(bytes);
                continue;
            }
            const int digit = HexDigitValue(c);
            if (digit < 0)
                Fail("a hexadecimal digit or '>'");
            if (high < 0) {
                high = digit;
            } else {
                bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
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
