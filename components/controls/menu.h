// Popup menus and their items.
#pragma once

#include "components/core/events.h"
#include "components/pictures/bitmap.h"
#include "components/streaming/component.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace components {

class TMenuItem : public TComponent
{
public:
    explicit TMenuItem(TComponent* owner);

    const char* ClassName() const override { return "TMenuItem"; }
    bool NeedsHolder() const override { return true; }
    const TPropertyTable& Properties() const override;

    const std::string& Caption() const { return caption_; }
    const TRgbaImage& Bitmap() const { return bitmap_; }
    bool Enabled() const { return enabled_; }
    bool Visible() const { return visible_; }

    // The menu item widget, made on first use.
    GtkWidget* Handle();

    TNotifyEvent OnClick;

private:
    void Activated();

    std::string caption_;
    TRgbaImage bitmap_;
    bool enabled_ = true;
    bool visible_ = true;
    // Owned by the component (AdoptToolkitObject).
    GtkWidget* widget_ = nullptr;
};

class TPopupMenu : public TComponent
{
public:
    explicit TPopupMenu(TComponent* owner);

    const char* ClassName() const override { return "TPopupMenu"; }
    bool AdoptChild(TComponent& child) override;

    const std::vector<TMenuItem*>& Items() const { return items_; }
    // Opens the menu with its top-left corner at the screen point, wholly on the monitor that
    // holds the point: moved up where it would reach below that monitor's bottom, left where it
    // would reach past its right edge (PopupOrigin). `button` and `time` are those of the event
    // that asked for it (0 and the current time when it came from the keyboard).
    void PopUp(int x, int y, guint button, guint32 time);
    // The menu widget, made on first use.
    GtkWidget* Handle();

protected:
    void RemovalNotice(TComponent& component) override;

private:
    static void PlaceMenu(GtkMenu* menu, gint* x, gint* y, gboolean* pushIn, gpointer data);

    std::vector<TMenuItem*> items_;
    // Owned by the component (AdoptToolkitObject).
    GtkWidget* menu_ = nullptr;
    int popupX_ = 0;
    int popupY_ = 0;
};

} // namespace components
