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

const TPropertyTable& TControl::Properties() const
{
    static const TPropertyTableOf<TControl> table(
        &TComponent::Properties(),
        {
            // Positions may be negative (off to the left or top); sizes may not.
            {"Left",
             [](TControl& control, const TDescriptionValue& value, TDescriptionReader& reader) {
                 control.SetDesignedEdge(&TRect::left, reader.Integer(value, -32768, 32767));
             }},
            {"Top",
             [](TControl& control, const TDescriptionValue& value, TDescriptionReader& reader) {
                 control.SetDesignedEdge(&TRect::top, reader.Integer(value, -32768, 32767));
             }},
            {"Width",
             [](TControl& control, const TDescriptionValue& value, TDescriptionReader& reader) {
                 control.SetDesignedEdge(&TRect::width, reader.Integer(value, 0, 32767));
             }},
            {"Height",
             [](TControl& control, const TDescriptionValue& value, TDescriptionReader& reader) {
                 control.SetDesignedEdge(&TRect::height, reader.Integer(value, 0, 32767));
             }},
            {"Anchors",
             [](TControl& control, const TDescriptionValue& value, TDescriptionReader& reader) {
                 control.anchors_ = reader.SetOf<TAnchors>(value, {{"akLeft", akLeft},
                                                                   {"akTop", akTop},
                                                                   {"akRight", akRight},
                                                                   {"akBottom", akBottom}});
             }},
            {"Caption",
             [](TControl& control, const TDescriptionValue& value, TDescriptionReader& reader) {
                 control.caption_ = reader.String(value);
             }},
            {"PopupMenu",
             [](TControl& control, const TDescriptionValue& value, TDescriptionReader& reader) {
                 reader.Reference<TPopupMenu>(
                     value,
                     [&control](TPopupMenu* menu) {
                         control.popupMenu_ = menu;
                         control.WatchRemovalOf(*menu);
                     },
                     "TPopupMenu");
             }},
            // Checked, not kept: either way the control draws in the toolkit's default font, since
            // no control sets a font of its own.
            {"ParentFont", [](TControl&, const TDescriptionValue& value,
                              TDescriptionReader& reader) { reader.Boolean(value); }},
            {"Visible",
             [](TControl& control, const TDescriptionValue& value, TDescriptionReader& reader) {
                 control.visible_ = reader.Boolean(value);
             }},
            {"Enabled",
             [](TControl& control, const TDescriptionValue& value, TDescriptionReader& reader) {
                 control.enabled_ = reader.Boolean(value);
             }},
        });
    return table;
}

void TControl::SetDesignedEdge(int TRect::*edge, int value)
{
    designed_.*edge = value;
    // Until its parent lays it out, the control is where the description puts it.
    bounds_ = designed_;
}

} // namespace components
