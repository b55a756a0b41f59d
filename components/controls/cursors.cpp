#include "components/controls/cursors.h"

#include "components/controls/controls_state.h"
#include "components/core/drawing_resources.h"
#include "components/core/exception.h"
#include "components/core/object_ref.h"
#include "components/core/owned.h"
#include "components/pictures/cursor_image.h"
#include "components/pictures/pixbuf.h"
#include "components/streaming/resources.h"

#include <X11/Xcursor/Xcursor.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace components {

namespace {

// The names cursor themes give the shape, the drag-and-drop one first, then its older name and
// the one of themes made before either.
constexpr const char* kNoDropNames[] = {"no-drop", "dnd-no-drop", "dnd-none"};

using TCursor = TOwned<GdkCursor, gdk_cursor_unref>;

TCursorTheme ThemeInUse(GdkDisplay* display)
{
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_for_screen(gdk_display_get_default_screen(display)),
                 "gtk-cursor-theme-name", &name, nullptr);
    const TOwned<gchar, g_free> owned(name);
    return {owned ? owned.get() : "",
            static_cast<int>(gdk_display_get_default_cursor_size(display))};
}

// The program's own pointer picture, decoded by the program itself: no picture of its own goes
// through the toolkit's image loaders.
TCursorImage PictureResource(const char* name)
{
    const std::optional<TResource> resource = FindResource("CURSOR", name);
    if (!resource)
        throw EResNotFound(std::string("Cursor resource ") + name + " not found");
    return DecodeCursorImage(resource->Bytes());
}

// A point of a picture of `side` pixels on the picture scaled to `size`, rounded to the nearest
// pixel.
int Scaled(int coordinate, int side, int size)
{
    return (2 * coordinate * size + side) / (2 * side);
}

// The places the cursor library looks for themes, in its order: "~" stands for the home folder.
std::vector<std::filesystem::path> ThemeFolders()
{
    std::vector<std::filesystem::path> folders;
    const std::string path = XcursorLibraryPath();
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        std::string folder = path.substr(start, end - start);
        if (folder.starts_with("~/"))
            folder = g_get_home_dir() + folder.substr(1);
        if (!folder.empty())
            folders.emplace_back(folder);
        start = end + 1;
    }
    return folders;
}

// The themes a theme names as those it takes missing pointers from (Inherits=, in index.theme).
std::vector<std::string> InheritedThemes(const std::filesystem::path& themeFolder)
{
    std::vector<std::string> themes;
    std::ifstream index(themeFolder / "index.theme");
    for (std::string line; std::getline(index, line);) {
        if (!line.starts_with("Inherits"))
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string name;
        for (const char c : line.substr(equals + 1) + ";") {
            if (c == ';' || c == ',') {
                if (!name.empty())
                    themes.push_back(name);
                name.clear();
            } else if (c != ' ' && c != '\t' && c != '\r') {
                name += c;
            }
        }
    }
    return themes;
}

// Whether the theme, or one it inherits from, has a pointer of that name, found as the cursor
// library finds it.
bool ThemeHas(const std::vector<std::filesystem::path>& folders, const std::string& theme,
              const char* name, int depth)
{
    // Themes that inherit in a circle end here.
    constexpr int kDeepestInheritance = 8;
    std::error_code ignored;
    for (const std::filesystem::path& folder : folders)
        if (std::filesystem::is_regular_file(folder / theme / "cursors" / name, ignored))
            return true;
    if (depth >= kDeepestInheritance)
        return false;
    for (const std::filesystem::path& folder : folders)
        for (const std::string& inherited : InheritedThemes(folder / theme))
            if (ThemeHas(folders, inherited, name, depth + 1))
                return true;
    return false;
}

TCursor ThemedCursor(GdkDisplay* display)
{
    // The cursor library, asked for a name the theme lacks, takes it from the system's default
    // theme at once; so each name the shape goes by is first looked for in the theme itself,
    // whose own picture under an older name is the one that fits its other pointers.
    if (const char* theme = XcursorGetTheme(GDK_DISPLAY_XDISPLAY(display))) {
        const std::vector<std::filesystem::path> folders = ThemeFolders();
        for (const char* name : kNoDropNames)
            if (ThemeHas(folders, theme, name, 0))
                if (GdkCursor* cursor = gdk_cursor_new_from_name(display, name))
                    return TCursor(cursor);
    }
    for (const char* name : kNoDropNames)
        if (GdkCursor* cursor = gdk_cursor_new_from_name(display, name))
            return TCursor(cursor);
    return nullptr;
}

TCursor OwnCursor(GdkDisplay* display, int size)
{
    const TCursorImage own = PictureResource("crNoDrop");
    const TObjectRef<GdkPixbuf> picture = PixbufFromImage(own.image);
    const int side = own.image.width;
    if (size <= 0 || size == side)
        return TCursor(gdk_cursor_new_from_pixbuf(display, picture.Get(), own.hotX, own.hotY));
    const auto scaled = TObjectRef<GdkPixbuf>::TakeOver(
        gdk_pixbuf_scale_simple(picture.Get(), size, size, GDK_INTERP_BILINEAR));
    return TCursor(gdk_cursor_new_from_pixbuf(display, scaled.Get(), Scaled(own.hotX, side, size),
                                              Scaled(own.hotY, side, size)));
}

} // namespace

void ReleaseHeldCursor(GdkCursor* cursor)
{
    ReleaseDrawingResource(cursor);
    gdk_cursor_unref(cursor);
}

GdkCursor* NoDropCursor(GdkDisplay* display)
{
    const TCursorTheme theme = ThemeInUse(display);
    TThemeCursor& noDrop = ControlsState().noDropCursor;
    if (noDrop.cursor && noDrop.theme == theme)
        return noDrop.cursor.get();
    noDrop = {};
    TCursor cursor = ThemedCursor(display);
    if (!cursor)
        cursor = OwnCursor(display, theme.size);
    // Listed among the drawing resources from here until it is released.
    HoldDrawingResource(cursor.get(), "cursor");
    noDrop = {THeldCursor(cursor.release()), theme};
    return noDrop.cursor.get();
}

} // namespace components
