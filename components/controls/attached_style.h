// A theme style attached to a window, as painting with it needs: its colours allocated and its
// graphics contexts made for the window's colormap and depth. Held from paint to paint and given
// back when the style or the window changes, not attached and detached around every paint.
#pragma once

#include "components/core/object_ref.h"

#include <gtk/gtk.h>

namespace components {

class TAttachedStyle
{
public:
    TAttachedStyle() = default;
    TAttachedStyle(const TAttachedStyle&) = delete;
    TAttachedStyle& operator=(const TAttachedStyle&) = delete;
    ~TAttachedStyle() { Release(); }

    // `source` attached to `window`: the style held while neither changed, else the one the
    // toolkit gives for the window's colormap (`source` itself, or a copy of it for a window of
    // another colormap or depth). Valid until the next call or Release.
    GtkStyle* For(GtkStyle* source, GdkWindow* window);
    // Detaches the style held, if any, and lets go of it.
    void Release();

private:
    // Held, so that a new style or window cannot take the address of the one attached for.
    TObjectRef<GtkStyle> source_;
    TObjectRef<GdkWindow> window_;
    // One reference of our own and one attachment.
    GtkStyle* attached_ = nullptr;
};

} // namespace components
