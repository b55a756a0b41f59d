// Flat command buttons painted on their form's surface: a picture and a caption that show a
// frame only while the pointer is over them.
#pragma once

#include "components/controls/attached_style.h"
#include "components/controls/graphic_control.h"
#include "components/core/events.h"
#include "components/core/object_ref.h"
#include "components/core/owned.h"
#include "components/pictures/bitmap.h"
#include "components/pictures/glyph.h"

#include <array>
#include <memory>
#include <vector>

namespace components {

using TFontDescription = TOwned<PangoFontDescription, pango_font_description_free>;

enum TFontStyle
{
    fsBold,
    fsItalic,
    fsUnderline,
    fsStrikeOut
};
using TFontStyles = TSet<TFontStyle>;
enum TButtonLayout
{
    blGlyphLeft
};

class TSpeedButton : public TGraphicControl
{
public:
    explicit TSpeedButton(TComponent* owner);

    const char* ClassName() const override { return "TSpeedButton"; }
    const TPropertyTable& Properties() const override;

    TButtonState State() const;
    int Margin() const { return margin_; }
    int Spacing() const { return spacing_; }
    int NumGlyphs() const { return numGlyphs_; }
    TFontStyles FontStyle() const { return fontStyle_; }

    void Paint(GtkWidget* widget, const GdkRectangle& area) override;
    void PrepareToPaint(GtkWidget* widget) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(guint button, int x, int y) override;
    void MouseMove(int x, int y) override;
    void MouseUp(guint button, int x, int y) override;
    void MouseCaptureLost() override;
    bool IsPushButton() const override { return true; }
    // What a click on the button does: runs OnClick while the button is enabled.
    void Click() override;

    TNotifyEvent OnClick;

private:
    void SplitGlyph();
    void SetLooks(bool hot, bool pressed, bool pointerInside);
    GdkPixbuf* GlyphPicture(TButtonState state);
    // The caption laid out for `widget` in the button's font, based on `font`: kept from paint to
    // paint (the toolkit lays it out again when the widget's text context changes), made afresh
    // when the base font or the text's resolution differs. Owned by the button.
    PangoLayout* CaptionLayout(GtkWidget* widget, const PangoFontDescription* font);
    bool Inside(int x, int y) const;

    bool flat_ = false;
    int margin_ = 0;
    int spacing_ = 4;
    bool transparent_ = true;
    bool showCaption_ = true;
    int numGlyphs_ = 1;
    TFontStyles fontStyle_;
    TRgbaImage glyph_;
    std::vector<TRgbaImage> cells_;
    // Pictures per state, made when first painted.
    std::array<TObjectRef<GdkPixbuf>, 5> pictures_;
    TObjectRef<PangoLayout> captionLayout_;
    TFontDescription captionBaseFont_;
    double captionResolution_ = 0;
    // The tool button's style, attached to the window last painted on.
    TAttachedStyle paintStyle_;

    bool hot_ = false;
    bool pressed_ = false;
    bool pointerInside_ = false;
};

} // namespace components
