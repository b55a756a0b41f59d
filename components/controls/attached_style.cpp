#include "components/controls/attached_style.h"

#include <utility>

namespace components {

GtkStyle* TAttachedStyle::For(GtkStyle* source, GdkWindow* window)
{
    // A destroyed window (its widget unrealised) may be followed by a new one for the same
    // widget, of another colormap.
    if (attached_ && source_.Get() == source && window_.Get() == window &&
        !gdk_window_is_destroyed(window))
        return attached_;
    Release();
    // The toolkit's attach takes over the reference it is given: when it answers with a copy,
    // it lets go of the style it was given and holds the copy in its stead.
    g_object_ref(source);
    attached_ = gtk_style_attach(source, window);
    source_ = TObjectRef<GtkStyle>::TakeOver(static_cast<GtkStyle*>(g_object_ref(source)));
    window_ = TObjectRef<GdkWindow>::TakeOver(static_cast<GdkWindow*>(g_object_ref(window)));
    return attached_;
}

void TAttachedStyle::Release()
{
    if (GtkStyle* style = std::exchange(attached_, nullptr)) {
        gtk_style_detach(style);
        g_object_unref(style);
    }
    source_.Reset();
    window_.Reset();
}

} // namespace components
