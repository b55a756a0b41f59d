/*
 * Reads window properties and turns them into typed values. The raw reads go through one helper
 * whose result frees Xlib's buffer when it leaves scope, while size hints, class and transient
 * owner use Xlib's own readers. A property that is missing, or whose window is gone, comes back as
 * an empty value, whereas one of the wrong format throws, so a test can tell absence from
 * nonsense. Atom lists and icons are built on the reader of 32-bit items.
 */
#include "x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <X11/Xatom.h>

namespace xdriver {
namespace {

// A whole property as the server holds it.
struct Property
{
    // Stays None when the window has no such property, which is how ReadProperty tells absence
    // from an empty property.
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned char* data = nullptr;

    // Xlib allocates the data, so it goes back through XFree, also when a caller throws halfway.
    // The struct must not be copied, or two destructors would free one buffer.
    ~Property()
    {
        if (data)
            XFree(data);
    }
};

// Large enough for any property a test reads, icons included.
constexpr long kWholeProperty = 1L << 24;

// The length limit counts 32-bit units, so 1 << 24 of them is 64 MiB. The remaining byte count is
// not looked at: a longer property would be cut off without an error.
bool ReadProperty(Display* display, Window window, Atom name, Property& property)
{
    unsigned long remaining;
    return XGetWindowProperty(display, window, name, 0, kWholeProperty, False, AnyPropertyType,
                              &property.type, &property.format, &property.count, &remaining,
                              &property.data) == Success &&
           property.type != None;
}

std::string Latin1ToUtf8(const unsigned char* text, unsigned long length)
{
    std::string result;
    for (unsigned long i = 0; i < length; ++i) {
        // Latin-1 codes equal the first 256 Unicode code points, so a byte from 0x80 up needs
        // exactly two UTF-8 bytes. For 0xe9 these are 0xc0 | 3 = 0xc3 and 0x80 | 0x29 = 0xa9.
        if (text[i] < 0x80) {
            result += static_cast<char>(text[i]);
        } else {
            result += static_cast<char>(0xc0 | text[i] >> 6);
            result += static_cast<char>(0x80 | (text[i] & 0x3f));
        }
    }
    return result;
}

} // namespace

std::optional<SizeHints> XSession::NormalHints(WindowId window)
{
    XSizeHints hints{};
    long supplied;
    if (!XGetWMNormalHints(display_, window, &hints, &supplied))
        return std::nullopt;
    // A hint's fields mean something only while its flag is set. Without the flag the result is
    // nullopt rather than a size of 0 x 0.
    const auto sizeIf = [&](long flag, int width, int height) -> std::optional<Size> {
        if (!(hints.flags & flag))
            return std::nullopt;
        return Size{width, height};
    };
    SizeHints result;
    result.userPosition = hints.flags & USPosition;
    result.programPosition = hints.flags & PPosition;
    result.minimum = sizeIf(PMinSize, hints.min_width, hints.min_height);
    result.maximum = sizeIf(PMaxSize, hints.max_width, hints.max_height);
    result.base = sizeIf(PBaseSize, hints.base_width, hints.base_height);
    result.increment = sizeIf(PResizeInc, hints.width_inc, hints.height_inc);
    if (hints.flags & PWinGravity)
        result.gravity = hints.win_gravity;
    return result;
}

std::vector<long> XSession::Cardinals(WindowId window, const char* property)
{
    // A missing property and one with no items both give an empty vector; callers cannot tell them
    // apart.
    Property value;
    if (!ReadProperty(display_, window, GetAtom(property), value))
        return {};
    if (value.format != 32)
        throw DriverError(std::string("Property ") + property + " has format " +
                          std::to_string(value.format) + ", not 32");
    // Xlib hands 32-bit items over as longs.
    const long* items = reinterpret_cast<const long*>(value.data);
    return std::vector<long>(items, items + value.count);
}

std::vector<std::string> XSession::AtomNames(WindowId window, const char* property)
{
    std::vector<std::string> names;
    for (const long atom : Cardinals(window, property))
        names.push_back(AtomName(static_cast<Atom>(atom)));
    return names;
}

std::optional<std::string> XSession::Text(WindowId window, const char* property)
{
    Property value;
    if (!ReadProperty(display_, window, GetAtom(property), value))
        return std::nullopt;
    if (value.format != 8)
        throw DriverError(std::string("Property ") + property + " has format " +
                          std::to_string(value.format) + ", not text");
    // UTF-8 text is taken byte for byte with its counted length, so embedded NULs survive.
    if (value.type == GetAtom("UTF8_STRING"))
        return std::string(reinterpret_cast<const char*>(value.data), value.count);
    if (value.type == XA_STRING)
        return Latin1ToUtf8(value.data, value.count);
    // Borrows the buffer for Xlib's converter; value remains the owner and frees it.
    XTextProperty encoded{value.data, value.type, value.format, value.count};
    char** list = nullptr;
    int count = 0;
    // Negative results are errors. A positive one counts characters that could not be converted
    // and still comes with a list, so it is accepted.
    if (Xutf8TextPropertyToTextList(display_, &encoded, &list, &count) < Success)
        throw DriverError(std::string("Property ") + property + " of type " + AtomName(value.type) +
                          " cannot be decoded as text");
    std::string text;
    // The NUL-separated parts of the property are joined with nothing between them.
    for (int i = 0; i < count; ++i)
        text += list[i];
    XFreeStringList(list);
    return text;
}

std::optional<WmClass> XSession::GetWmClass(WindowId window)
{
    XClassHint hint{};
    if (!XGetClassHint(display_, window, &hint))
        return std::nullopt;
    // Either name may be null and then becomes an empty string. The copies are made before the
    // originals are freed.
    WmClass result{hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return result;
}

std::optional<WindowId> XSession::TransientFor(WindowId window)
{
    Window owner = None;
    // An owner of None counts as no owner at all.
    if (!XGetTransientForHint(display_, window, &owner) || owner == None)
        return std::nullopt;
    return owner;
}

std::vector<ArgbImage> XSession::Icons(WindowId window)
{
    // Images one after another: width, height, then width * height ARGB pixels.
    const std::vector<long> values = Cardinals(window, "_NET_WM_ICON");
    std::vector<ArgbImage> icons;
    // A 2 x 1 icon takes four values: at goes from 0 to 2 past the size, then to 4 past the
    // pixels, where the next icon starts. A single value left at the end is no header and is
    // ignored.
    for (std::size_t at = 0; at + 2 <= values.size();) {
        ArgbImage icon{static_cast<int>(values[at]), static_cast<int>(values[at + 1]), {}};
        const std::size_t pixels = static_cast<std::size_t>(icon.width) * icon.height;
        at += 2;
        if (at + pixels > values.size())
            throw DriverError("_NET_WM_ICON ends inside an image of " + std::to_string(icon.width) +
                              "x" + std::to_string(icon.height));
        for (std::size_t i = 0; i < pixels; ++i)
            icon.pixels.push_back(static_cast<std::uint32_t>(values[at + i]));
        at += pixels;
        icons.push_back(std::move(icon));
    }
    return icons;
}

} // namespace xdriver
