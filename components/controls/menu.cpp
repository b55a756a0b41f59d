#include "components/controls/menu.h"

#include "components/core/guarded_call.h"
#include "components/core/popup_placement.h"
#include "components/pictures/glyph.h"
#include "components/pictures/pixbuf.h"
#include "components/streaming/component_signals.h"
#include "components/streaming/description_reader.h"

#include <algorithm>

namespace components {

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

const TPropertyTable& TMenuItem::Properties() const
{
    static const TPropertyTableOf<TMenuItem> table(
        &TComponent::Properties(),
        {
            {"Caption", [](TMenuItem& item, const TDescriptionValue& value,
                           TDescriptionReader& reader) { item.caption_ = reader.String(value); }},
            {"Bitmap.Data",
             [](TMenuItem& item, const TDescriptionValue& value, TDescriptionReader& reader) {
                 item.bitmap_ = reader.Decoded<EInvalidGraphic>(value, DecodeImagePayload);
             }},
            {"Enabled", [](TMenuItem& item, const TDescriptionValue& value,
                           TDescriptionReader& reader) { item.enabled_ = reader.Boolean(value); }},
            {"Visible", [](TMenuItem& item, const TDescriptionValue& value,
                           TDescriptionReader& reader) { item.visible_ = reader.Boolean(value); }},
            {"OnClick",
             [](TMenuItem& item, const TDescriptionValue& value, TDescriptionReader& reader) {
                 item.OnClick = reader.Handler<TNotifyEvent>(value);
             }},
        });
    return table;
}

GtkWidget* TMenuItem::Handle()
{
    if (widget_)
        return widget_;
    widget_ = gtk_image_menu_item_new_with_label(caption_.c_str());
    AdoptToolkitObject(widget_);
    if (bitmap_.width > 0) {
        TRgbaImage picture = bitmap_;
        if (!enabled_)
            picture = GlyphForState({bitmap_}, TButtonState::Disabled);
        const TObjectRef<GdkPixbuf> pixbuf = PixbufFromImage(picture);
        gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(widget_),
                                      gtk_image_new_from_pixbuf(pixbuf.Get()));
        // Menu pictures show whatever the desktop prefers for images in menus.
        gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(widget_), TRUE);
    }
    gtk_widget_set_sensitive(widget_, enabled_);
    if (visible_)
        gtk_widget_show(widget_);
    ConnectSignal<&TMenuItem::Activated>(widget_, "activate", this);
    return widget_;
}

void TMenuItem::Activated()
{
    if (OnClick)
        OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner) {}

bool TPopupMenu::AdoptChild(TComponent& child)
{
    // The reader hands any component to its holder; a menu holds items only. This is one of the
    // controls' two type tests; the other is a windowed control's, which places the controls.
    auto* item = dynamic_cast<TMenuItem*>(&child);
    if (!item)
        return false;
    items_.push_back(item);
    WatchRemovalOf(*item);
    return true;
}

void TPopupMenu::RemovalNotice(TComponent& component)
{
    items_.erase(std::remove(items_.begin(), items_.end(), &component), items_.end());
}

GtkWidget* TPopupMenu::Handle()
{
    if (menu_)
        return menu_;
    menu_ = gtk_menu_new();
    AdoptToolkitObject(menu_);
    for (TMenuItem* item : items_)
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item->Handle());
    return menu_;
}

void TPopupMenu::PopUp(int x, int y, guint button, guint32 time)
{
    popupX_ = x;
    popupY_ = y;
    gtk_menu_popup(GTK_MENU(Handle()), nullptr, nullptr, &TPopupMenu::PlaceMenu, this, button,
                   time);
}

void TPopupMenu::PlaceMenu(GtkMenu* menu, gint* x, gint* y, gboolean* pushIn, gpointer data)
{
    GuardedCall([&] {
        const auto* self = static_cast<TPopupMenu*>(data);
        GtkRequisition size;
        gtk_widget_size_request(GTK_WIDGET(menu), &size);
        // The monitor that holds the point (the nearest, when none does), read at every opening:
        // monitors come, go and change size while the program runs. On several monitors the
        // screen the user sees is the monitor, not the whole X screen.
        GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(menu));
        const gint monitor = gdk_screen_get_monitor_at_point(screen, self->popupX_, self->popupY_);
        GdkRectangle area;
        gdk_screen_get_monitor_geometry(screen, monitor, &area);
        // The toolkit fits the menu to this monitor rather than to the one it would pick itself
        // (or kept from an earlier opening), and so never cuts it short at a monitor's edge.
        gtk_menu_set_monitor(menu, monitor);
        const TPoint origin = PopupOrigin({self->popupX_, self->popupY_}, {size.width, size.height},
                                          {area.x, area.y, area.width, area.height});
        *x = origin.x;
        *y = origin.y;
        *pushIn = FALSE;
    });
}

} // namespace components
