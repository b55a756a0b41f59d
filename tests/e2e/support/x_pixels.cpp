/*
 * Turns what the X server shows into plain images that tests can examine: a rectangle of the root
 * window, or the current cursor with its serial and hotspot. Each wait repeats the matching
 * capture until its condition holds and returns the very capture that met it, so the caller needs
 * no second read that might differ. Screen waits poll, because drawing by other clients sends this
 * connection no event. Cursor waits rely on the XFixes notices that the session's constructor
 * selects.
 */
#include "x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <X11/extensions/Xfixes.h>

#include <bit>
#include <sstream>

namespace xdriver {
namespace {

// One colour channel of a pixel, scaled to 8 bits whatever the visual's depth.
std::uint8_t Channel(unsigned long pixel, unsigned long mask)
{
    // A mask without bits would leave a maximum of 0 and divide by it below.
    if (mask == 0)
        return 0;
    // Shifting by the mask's trailing zeros brings the channel's lowest bit to bit 0, which also
    // turns the mask into the channel's largest value. With mask 0xf800 the maximum is 31, so 31
    // becomes 255 and 16 becomes 16 * 255 / 31 = 131.
    const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
    const unsigned long maximum = mask >> std::countr_zero(mask);
    return static_cast<std::uint8_t>(value * 255 / maximum);
}

} // namespace

Image XSession::Capture(const Rect& area)
{
    const Rect screen{0, 0, DisplayWidth(display_, DefaultScreen(display_)),
                      DisplayHeight(display_, DefaultScreen(display_))};
    // Both corners have to lie on the screen. The far one is the last pixel inside the area, hence
    // the - 1: an area at x 90 with width 10 ends at 99, not 100.
    if (area.width <= 0 || area.height <= 0 || !screen.Contains(area.Origin()) ||
        !screen.Contains({area.x + area.width - 1, area.y + area.height - 1})) {
        std::ostringstream message;
        message << "Cannot capture " << area << ": not inside the screen of " << screen.Extent();
        throw DriverError(message.str());
    }
    XImage* captured = XGetImage(display_, root_, area.x, area.y, static_cast<unsigned>(area.width),
                                 static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (!captured)
        throw DriverError("The server refused to read the screen's pixels");
    const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    Image image{area.width, area.height, {}};
    image.pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(captured, x, y);
            image.pixels.push_back({Channel(pixel, visual->red_mask),
                                    Channel(pixel, visual->green_mask),
                                    Channel(pixel, visual->blue_mask)});
        }
    }
    XDestroyImage(captured);
    return image;
}

Image XSession::WaitForImage(const Rect& area, const std::string& awaited,
                             const std::function<bool(const Image&)>& accept,
                             const Deadline& deadline)
{
    // Declared outside the lambda so that the last capture is still at hand for the failure
    // message and the return.
    Image image;
    try {
        PollUntil(
            awaited,
            [&] {
                image = Capture(area);
                return accept(image);
            },
            deadline);
    } catch (const DriverError& failure) {
        std::ostringstream message;
        message << failure.what() << "; the last capture of " << area << " was mostly "
                << image.DominantColour() << " (" << image.Count(image.DominantColour()) << " of "
                << image.pixels.size() << " pixels)";
        throw DriverError(message.str());
    }
    return image;
}

CursorImage XSession::Cursor()
{
    XFixesCursorImage* shown = XFixesGetCursorImage(display_);
    if (!shown)
        throw DriverError("The server did not tell the cursor it shows");
    CursorImage cursor{shown->cursor_serial,
                       {shown->xhot, shown->yhot},
                       shown->name ? shown->name : "",
                       {shown->width, shown->height, {}}};
    const std::size_t count = static_cast<std::size_t>(shown->width) * shown->height;
    // XFixes stores each 32-bit ARGB pixel in an unsigned long, so on 64-bit platforms the array
    // cannot be copied as one block and every item is narrowed.
    for (std::size_t i = 0; i < count; ++i)
        cursor.image.pixels.push_back(static_cast<std::uint32_t>(shown->pixels[i]));
    XFree(shown);
    return cursor;
}

CursorImage XSession::WaitForCursorChange(unsigned long fromSerial, const Deadline& deadline)
{
    CursorImage cursor;
    WaitUntil(
        "the cursor to change from serial " + std::to_string(fromSerial),
        [&] {
            cursor = Cursor();
            return cursor.serial != fromSerial;
        },
        deadline);
    return cursor;
}

} // namespace xdriver
