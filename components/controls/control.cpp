/*
 * Holds what controls have in common: a link to a parent, a designed and a current rectangle, and
 * the properties read from a description. SetParent takes the control out of the old parent before
 * entering it in the new one, and the destructor takes it out of the last. SetProperty writes the
 * fields directly, so reading a description never calls BoundsChanged; later moves go through
 * SetBounds, which does.
 */
#include "components/controls/control.h"

#include "components/controls/menu.h"
#include "components/controls/mouse_capture.h"
#include "components/controls/win_control.h"
#include "components/streaming/description_reader.h"

#include <climits>

namespace components {

TControl::TControl(TComponent* owner) : TComponent(owner) {}

// Derived parts are already gone here, so a virtual call on the control during RemoveControl gets
// TControl's own answer, such as nullptr from AsWinControl.
TControl::~TControl()
{
    ReleaseCapture(this);
    if (parent_)
        parent_->RemoveControl(*this);
}

void TControl::RemovalNotice(TComponent& component)
{
    // Answers the WatchRemovalOf made in SetProperty, so that PopupMenu() never returns a
    // destroyed menu. A menu replaced since then does not match and leaves the newer one in place.
    if (&component == popupMenu_)
        popupMenu_ = nullptr;
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent_ == parent)
        return;
    if (parent_)
        parent_->RemoveControl(*this);
    // Set before InsertControl, so the new parent already finds itself in Parent().
    parent_ = parent;
    if (parent_)
        parent_->InsertControl(*this);
}

void TControl::SetBounds(const TRect& bounds)
{
    if (bounds == bounds_)
        return;
    const TRect previous = bounds_;
    // Stored before the call, so an override reads the new rectangle from BoundsRect() and the old
    // one from its argument.
    bounds_ = bounds;
    BoundsChanged(previous);
}

bool TControl::SetProperty(const TDescriptionProperty& property, TDescriptionReader& reader)
{
    if (ReadDesignedBounds(property, reader)) {
        // Until its parent lays it out, the control is where the description puts it.
        bounds_ = designed_;
        return true;
    }
    const std::string& path = property.path;
    const TDescriptionValue& value = property.value;
    if (path == "Anchors")
        anchors_ = reader.SetOf<TAnchors>(
            value,
            {{"akLeft", akLeft}, {"akTop", akTop}, {"akRight", akRight}, {"akBottom", akBottom}});
    else if (path == "Caption")
        caption_ = reader.String(value);
    else if (path == "PopupMenu")
        reader.Reference<TPopupMenu>(
            value,
            [this](TPopupMenu* menu) {
                popupMenu_ = menu;
                WatchRemovalOf(*menu);
            },
            "TPopupMenu");
    else if (path == "ParentFont")
        // Checked, not kept: either way the control draws in the toolkit's default font, since
        // no control sets a font of its own.
        reader.Boolean(value);
    else if (path == "Visible")
        visible_ = reader.Boolean(value);
    else if (path == "Enabled")
        enabled_ = reader.Boolean(value);
    else
        return TComponent::SetProperty(property, reader);
    return true;
}

bool TControl::ReadDesignedBounds(const TDescriptionProperty& property, TDescriptionReader& reader)
{
    const std::string& path = property.path;
    const TDescriptionValue& value = property.value;
    // Positions may be negative (off to the left or top); sizes may not.
    if (path == "Left")
        designed_.left = reader.Integer(value, -32768, 32767);
    else if (path == "Top")
        designed_.top = reader.Integer(value, -32768, 32767);
    else if (path == "Width")
        designed_.width = reader.Integer(value, 0, 32767);
    else if (path == "Height")
        designed_.height = reader.Integer(value, 0, 32767);
    else
        return false;
    return true;
}

} // namespace components
