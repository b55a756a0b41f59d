// Controls: components with a place inside a parent's client area.
#pragma once

#include "components/core/geometry.h"
#include "components/streaming/component.h"

#include <string>

namespace components {

class TGraphicControl;
class TWinControl;
class TPopupMenu;

class TControl : public TComponent
{
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    const char* ClassName() const override { return "TControl"; }
    const TPropertyTable& Properties() const override;

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);

    // The rectangle written in the description, relative to the parent's client area.
    const TRect& DesignedBounds() const { return designed_; }
    // Where the control is now.
    const TRect& BoundsRect() const { return bounds_; }
    void SetBounds(const TRect& bounds);
    TAnchors Anchors() const { return anchors_; }

    const std::string& Caption() const { return caption_; }
    bool Visible() const { return visible_; }
    bool Enabled() const { return enabled_; }
    TPopupMenu* PopupMenu() const { return popupMenu_; }

    virtual bool CanFocus() const { return false; }
    // What kind of control this is, answered by the kind itself: nullptr for any other.
    virtual TWinControl* AsWinControl() { return nullptr; }
    virtual TGraphicControl* AsGraphicControl() { return nullptr; }

protected:
    virtual void BoundsChanged(const TRect& /*previous*/) {}
    void RemovalNotice(TComponent& component) override;

private:
    // One of Left, Top, Width and Height as the description gives it.
    void SetDesignedEdge(int TRect::*edge, int value);

    TWinControl* parent_ = nullptr;
    TRect designed_;
    TRect bounds_;
    TAnchors anchors_{akLeft, akTop};
    std::string caption_;
    bool visible_ = true;
    bool enabled_ = true;
    TPopupMenu* popupMenu_ = nullptr;
};

} // namespace components
