/*
 * Draws a push button inside its own rectangle of the widget it is handed, and turns mouse calls
 * into clicks. The mouse methods pass three flags to SetLooks, State folds them together with
 * Enabled into one state, and a repaint is asked for only when that state changes. Paint then
 * chooses frame, glyph and caption colour by it. Pixbufs and the caption layout are made on first
 * need and kept, so PrepareToPaint can fill them ahead of the first paint.
 */
#include "components/controls/speed_button.h"

#include "components/controls/mouse_capture.h"
#include "components/controls/theme_widgets.h"
#include "components/pictures/pixbuf.h"
#include "components/streaming/description_reader.h"

namespace components {

namespace {

using TCairo = TOwned<cairo_t, cairo_destroy>;

// The result picks the theme's look for the frame and also indexes the style's text colours.
// Normal has no case of its own and takes the default.
GtkStateType ToolkitState(TButtonState state)
{
    switch (state) {
    case TButtonState::Disabled:
        return GTK_STATE_INSENSITIVE;
    case TButtonState::Pressed:
        return GTK_STATE_ACTIVE;
    case TButtonState::Hot:
        return GTK_STATE_PRELIGHT;
    default:
        return GTK_STATE_NORMAL;
    }
}

// cairo, through which the toolkit draws pictures and text, reads back the pixels it draws over.
// On a colormapped (8-bit) screen it takes the colours the toolkit allocated for black, so a glyph
// or caption over a theme's box came out as a black block. There both are drawn as the X server
// draws: the picture through the toolkit's RGB conversion, the caption as a one-bit mask filled
// with the theme's text colour for the state.
bool IsColormapped(GdkWindow* window)
{
    // Only these two visual types hold red, green and blue in the pixel value itself. The rest,
    // grey scales included, look it up in a colormap.
    const GdkVisualType type = gdk_drawable_get_visual(window)->type;
    return type != GDK_VISUAL_TRUE_COLOR && type != GDK_VISUAL_DIRECT_COLOR;
}

// The picture must carry an alpha channel: its rows are read as four bytes a pixel and the mask is
// made from its alpha.
void DrawMaskedPicture(GdkWindow* window, GdkPixbuf* picture, int x, int y)
{
    const int width = gdk_pixbuf_get_width(picture);
    const int height = gdk_pixbuf_get_height(picture);
    // There is no drawable to take the depth from, so the depth of one bit must be given.
    const auto mask = TObjectRef<GdkBitmap>::TakeOver(gdk_pixmap_new(nullptr, width, height, 1));
    // One bit can't hold partial cover: alpha 127 leaves a pixel out, alpha 128 draws it in full.
    gdk_pixbuf_render_threshold_alpha(picture, mask.Get(), 0, 0, 0, 0, width, height, 128);
    const auto gc = TObjectRef<GdkGC>::TakeOver(gdk_gc_new(window));
    gdk_gc_set_clip_mask(gc.Get(), mask.Get());
    // The mask's own corner is at 0,0. Without this shift it would lie at the window's corner and
    // clip the picture away.
    gdk_gc_set_clip_origin(gc.Get(), x, y);
    // Four bytes a pixel, the fourth (here the alpha) skipped.
    gdk_draw_rgb_32_image(window, gc.Get(), x, y, width, height, GDK_RGB_DITHER_NORMAL,
                          gdk_pixbuf_get_pixels(picture), gdk_pixbuf_get_rowstride(picture));
}

// The colour must already be allocated in the window's colormap, because the graphics context
// takes its pixel value and not its red, green and blue.
void DrawMaskedText(GdkWindow* window, const GdkColor& colour, PangoLayout* layout, int x, int y)
{
    PangoRectangle ink;
    // The mask is sized by the ink, not the logical box, since slanted or overhanging letters can
    // reach outside the latter.
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    // A caption of spaces leaves no ink, and a pixmap can't have a zero side.
    if (ink.width <= 0 || ink.height <= 0)
        return;
    const auto mask =
        TObjectRef<GdkBitmap>::TakeOver(gdk_pixmap_new(nullptr, ink.width, ink.height, 1));
    {
        // The inner block ends the cairo context before the mask is used, so that its drawing has
        // reached the pixmap by then.
        const TCairo cr(gdk_cairo_create(mask.Get()));
        // A new pixmap holds whatever was in memory, so its bits are cleared first.
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
        // The one-bit surface keeps cover only; opaque black sets bits just as another opaque
        // colour would.
        cairo_set_source_rgb(cr.get(), 0, 0, 0);
        // Brings the ink to the mask's corner; the clip origin below undoes it. With ink.x -1 and
        // x 20, the text starts at 1 in the mask, the mask lies at 19, and the text's origin lands
        // on 20.
        cairo_move_to(cr.get(), -ink.x, -ink.y);
        pango_cairo_show_layout(cr.get(), layout);
    }
    const auto gc = TObjectRef<GdkGC>::TakeOver(gdk_gc_new(window));
    gdk_gc_set_foreground(gc.Get(), &colour);
    gdk_gc_set_clip_mask(gc.Get(), mask.Get());
    gdk_gc_set_clip_origin(gc.Get(), x + ink.x, y + ink.y);
    gdk_draw_rectangle(window, gc.Get(), TRUE, x + ink.x, y + ink.y, ink.width, ink.height);
}

} // namespace

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {}

const TPropertyTable& TSpeedButton::Properties() const
{
    // Built once, on the first call, and shared by the buttons; the setters therefore get their
    // button as an argument.
    static const TPropertyTableOf<TSpeedButton> table(
        &TGraphicControl::Properties(),
        {
            {"Flat", [](TSpeedButton& button, const TDescriptionValue& value,
                        TDescriptionReader& reader) { button.flat_ = reader.Boolean(value); }},
            {"Margin",
             [](TSpeedButton& button, const TDescriptionValue& value, TDescriptionReader& reader) {
                 button.margin_ = reader.Integer(value, 0, 1000);
             }},
            {"Spacing",
             [](TSpeedButton& button, const TDescriptionValue& value, TDescriptionReader& reader) {
                 button.spacing_ = reader.Integer(value, 0, 1000);
             }},
            // The glyph left of the caption is the one arrangement these buttons draw: the value
            // is checked, not kept.
            {"Layout",
             [](TSpeedButton&, const TDescriptionValue& value, TDescriptionReader& reader) {
                 reader.Enumeration<TButtonLayout>(value, {{"blGlyphLeft", blGlyphLeft}});
             }},
            {"Transparent",
             [](TSpeedButton& button, const TDescriptionValue& value, TDescriptionReader& reader) {
                 button.transparent_ = reader.Boolean(value);
             }},
            {"ShowCaption",
             [](TSpeedButton& button, const TDescriptionValue& value, TDescriptionReader& reader) {
                 button.showCaption_ = reader.Boolean(value);
             }},
            {"Font.Style",
             [](TSpeedButton& button, const TDescriptionValue& value, TDescriptionReader& reader) {
                 button.fontStyle_ =
                     reader.SetOf<TFontStyles>(value, {{"fsBold", fsBold},
                                                       {"fsItalic", fsItalic},
                                                       {"fsUnderline", fsUnderline},
                                                       {"fsStrikeOut", fsStrikeOut}});
             }},
            {"Glyph.Data",
             [](TSpeedButton& button, const TDescriptionValue& value, TDescriptionReader& reader) {
                 button.glyph_ = reader.Decoded<EInvalidGraphic>(value, DecodeImagePayload);
                 button.SplitGlyph();
             }},
            // May arrive after the glyph: the cells are cut again.
            {"NumGlyphs",
             [](TSpeedButton& button, const TDescriptionValue& value, TDescriptionReader& reader) {
                 button.numGlyphs_ = reader.Integer(value, 1, 4);
                 // If the count comes before the glyph, this finds no picture and leaves no cells;
                 // the glyph's own setter then cuts with the new count.
                 button.SplitGlyph();
             }},
            {"OnClick",
             [](TSpeedButton& button, const TDescriptionValue& value, TDescriptionReader& reader) {
                 button.OnClick = reader.Handler<TNotifyEvent>(value);
             }},
        });
    return table;
}

// Must follow each change of glyph_ or numGlyphs_, since the kept pixbufs were made from the
// earlier cells.
void TSpeedButton::SplitGlyph()
{
    // Without a picture the cells stay empty, which GlyphPicture takes to mean that there is
    // nothing to draw.
    cells_ = glyph_.width > 0 ? SplitGlyphCells(glyph_, numGlyphs_) : std::vector<TRgbaImage>{};
    for (TObjectRef<GdkPixbuf>& picture : pictures_)
        picture.Reset();
}

// The order of the tests is the order of precedence: disabled, then pressed, then hot.
TButtonState TSpeedButton::State() const
{
    if (!Enabled())
        return TButtonState::Disabled;
    // A press held while the pointer is dragged off looks normal, not hot, and looks pressed again
    // when the pointer returns. This shows whether a release would click.
    if (pressed_)
        return pointerInside_ ? TButtonState::Pressed : TButtonState::Normal;
    return hot_ ? TButtonState::Hot : TButtonState::Normal;
}

// Returns null for a button without a glyph. The pixbuf stays owned by pictures_ and lasts until
// SplitGlyph drops it, so callers must not release it.
GdkPixbuf* TSpeedButton::GlyphPicture(TButtonState state)
{
    if (cells_.empty())
        return nullptr;
    // The state's numeric value is the index, so pictures_ needs a slot for each value of
    // TButtonState that State returns.
    TObjectRef<GdkPixbuf>& picture = pictures_[static_cast<std::size_t>(state)];
    if (!picture)
        picture = PixbufFromImage(GlyphForState(cells_, state));
    return picture.Get();
}

// The layout returned belongs to captionLayout_ and is good until a later call replaces it. It is
// reused while the context, its resolution and the base font are all unchanged.
PangoLayout* TSpeedButton::CaptionLayout(GtkWidget* widget, const PangoFontDescription* font)
{
    // The toolkit sets its text context's resolution anew when the desktop's changes (Xft/DPI),
    // but unlike its other changes that one leaves the layouts made from it as they were.
    PangoContext* context = gtk_widget_get_pango_context(widget);
    const double resolution = pango_cairo_context_get_resolution(context);
    if (captionLayout_ && pango_layout_get_context(captionLayout_.Get()) == context &&
        captionResolution_ == resolution &&
        pango_font_description_equal(captionBaseFont_.get(), font))
        return captionLayout_.Get();
    // The font is kept as the widget gave it, before bold or italic is applied, because the next
    // call compares it with the widget's font again.
    captionBaseFont_.reset(pango_font_description_copy(font));
    captionResolution_ = resolution;
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, Caption().c_str());
    captionLayout_ = TObjectRef<PangoLayout>::TakeOver(layout);
    // The widget's font is not the button's to alter, so the styles go onto a copy.
    const TFontDescription captionFont(pango_font_description_copy(font));
    if (fontStyle_.Contains(fsBold))
        pango_font_description_set_weight(captionFont.get(), PANGO_WEIGHT_BOLD);
    if (fontStyle_.Contains(fsItalic))
        pango_font_description_set_style(captionFont.get(), PANGO_STYLE_ITALIC);
    pango_layout_set_font_description(layout, captionFont.get());
    if (fontStyle_.Contains(fsUnderline) || fontStyle_.Contains(fsStrikeOut)) {
        // Underline and strike-out aren't part of a font description and have to be text
        // attributes. New attributes cover the whole text; the layout holds its own reference to
        // the list, so this one can go at the end of the block.
        const TOwned<PangoAttrList, pango_attr_list_unref> attributes(pango_attr_list_new());
        if (fontStyle_.Contains(fsUnderline))
            pango_attr_list_insert(attributes.get(),
                                   pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (fontStyle_.Contains(fsStrikeOut))
            pango_attr_list_insert(attributes.get(), pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout, attributes.get());
    }
    return layout;
}

// The widget should be the one later given to Paint: a different text context or font would make
// CaptionLayout build the layout again.
void TSpeedButton::PrepareToPaint(GtkWidget* widget)
{
    // The first paint of a caption in a font not used before loads that font (a bold one, say):
    // several milliseconds, done here while the window manager is still mapping the window.
    GlyphPicture(State());
    if (showCaption_ && !Caption().empty()) {
        PangoLayout* layout = CaptionLayout(widget, gtk_widget_get_style(widget)->font_desc);
        PangoRectangle logical;
        // The size itself is not used. Measuring makes Pango lay out the text, and that is what
        // loads the font.
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
    }
}

// Draws from back to front: frame, glyph, caption. The given widget supplies the window and the
// caption font, the tool button's widget the theme's look. A flat, transparent button that is
// neither hot nor pressed draws no frame or background, so what lies behind it shows through.
void TSpeedButton::Paint(GtkWidget* widget, const GdkRectangle& area)
{
    GtkWidget* styleWidget = ToolButtonStyleWidget();
    GdkWindow* window = gtk_widget_get_window(widget);
    GtkStyle* style = paintStyle_.For(gtk_widget_get_style(styleWidget), window);
    const TButtonState state = State();
    const GtkStateType toolkitState = ToolkitState(state);
    const TRect& bounds = BoundsRect();
    GdkRectangle clip = area;
    const bool colormapped = IsColormapped(window);

    // The frame: a flat button shows one only while hot or pressed.
    if (state == TButtonState::Hot)
        gtk_paint_box(style, window, GTK_STATE_PRELIGHT, GTK_SHADOW_ETCHED_OUT, &clip, styleWidget,
                      "button", bounds.left, bounds.top, bounds.width, bounds.height);
    else if (state == TButtonState::Pressed)
        gtk_paint_box(style, window, GTK_STATE_ACTIVE, GTK_SHADOW_IN, &clip, styleWidget, "button",
                      bounds.left, bounds.top, bounds.width, bounds.height);
    else if (!flat_)
        gtk_paint_box(style, window, toolkitState, GTK_SHADOW_OUT, &clip, styleWidget, "button",
                      bounds.left, bounds.top, bounds.width, bounds.height);
    else if (!transparent_)
        gtk_paint_flat_box(style, window, GTK_STATE_NORMAL, GTK_SHADOW_NONE, &clip, styleWidget,
                           "button", bounds.left, bounds.top, bounds.width, bounds.height);

    // The area inside the theme's border. Bounds at 10,5 of 60 by 24 with a thickness of 2 each
    // way give 12,7 and 56 by 20.
    const TRect content{bounds.left + style->xthickness, bounds.top + style->ythickness,
                        bounds.width - 2 * style->xthickness,
                        bounds.height - 2 * style->ythickness};
    // Where the caption starts if there is no glyph; the spacing is added only along with a
    // glyph's width.
    int captionLeft = content.left + margin_;
    if (GdkPixbuf* picture = GlyphPicture(state)) {
        const int glyphWidth = gdk_pixbuf_get_width(picture);
        const int glyphHeight = gdk_pixbuf_get_height(picture);
        // Only the glyph moves, one pixel right and down, while pressed; captionLeft is worked out
        // without the shift, so the caption stays put.
        const int shift = state == TButtonState::Pressed ? 1 : 0;
        const int glyphLeft = content.left + margin_ + shift;
        // In a content area 20 high starting at 7, a glyph 16 high begins at 9, or at 10 when
        // pressed. One 24 high gets an offset of -2 and sticks out equally at both ends.
        const int glyphTop = content.top + (content.height - glyphHeight) / 2 + shift;
        if (colormapped) {
            DrawMaskedPicture(window, picture, glyphLeft, glyphTop);
        } else {
            const TCairo cr(gdk_cairo_create(window));
            // A fresh cairo context knows nothing of the area being repainted, and a translucent
            // glyph painted again outside it would grow darker there.
            gdk_cairo_rectangle(cr.get(), &clip);
            cairo_clip(cr.get());
            gdk_cairo_set_source_pixbuf(cr.get(), picture, glyphLeft, glyphTop);
            cairo_paint(cr.get());
        }
        // With content.left 12, margin 4, a glyph 16 wide and spacing 4, the caption moves from 16
        // to 36.
        captionLeft += glyphWidth + spacing_;
    }

    if (showCaption_ && !Caption().empty()) {
        // In the form's font: the toolkit's default font as the theme sets it.
        PangoLayout* layout = CaptionLayout(widget, gtk_widget_get_style(widget)->font_desc);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        // Centred by the logical height, which comes from the font, so captions with and without
        // descending letters sit at the same level.
        const int captionTop = content.top + (content.height - logical.height) / 2;
        if (colormapped)
            DrawMaskedText(window, style->fg[toolkitState], layout, captionLeft, captionTop);
        else
            gtk_paint_layout(style, window, toolkitState, FALSE, &clip, styleWidget, "label",
                             captionLeft, captionTop, layout);
    }
}

// The point is relative to the button's own corner, not to the window. The far edges are outside:
// at a width of 60, x 59 is in and 60 is out.
bool TSpeedButton::Inside(int x, int y) const
{
    return x >= 0 && y >= 0 && x < BoundsRect().width && y < BoundsRect().height;
}

// The one place where the mouse methods change the three flags. Comparing the resulting states,
// not the flags, saves repaints: moves within a pressed button or over a disabled one change
// nothing visible.
void TSpeedButton::SetLooks(bool hot, bool pressed, bool pointerInside)
{
    // Has to be read before the flags are overwritten.
    const TButtonState before = State();
    hot_ = hot;
    pressed_ = pressed;
    pointerInside_ = pointerInside;
    if (State() != before)
        Invalidate();
}

void TSpeedButton::MouseEnter()
{
    // A press still held is kept, so coming back with the button down shows it pressed again.
    SetLooks(true, pressed_, true);
}

void TSpeedButton::MouseLeave()
{
    SetLooks(false, pressed_, false);
}

void TSpeedButton::MouseDown(guint button, int x, int y)
{
    // Button 1 is the primary one; other buttons leave the looks alone.
    if (button == 1)
        SetLooks(hot_, true, Inside(x, y));
}

void TSpeedButton::MouseMove(int x, int y)
{
    // Without a press there is nothing to follow: hot is set by entering and leaving.
    if (pressed_)
        SetLooks(hot_, true, Inside(x, y));
}

void TSpeedButton::MouseUp(guint button, int x, int y)
{
    // Releasing another button doesn't end the press, and a release whose press began elsewhere is
    // no click.
    if (button != 1 || !pressed_)
        return;
    const bool inside = Inside(x, y);
    // The press ends before the handler runs, so a handler that opens a window or takes long
    // doesn't find the button still pressed. Click comes last, and no member is touched after it.
    SetLooks(inside, false, inside);
    // A click is a release inside after a press on the button.
    if (inside)
        Click();
}

void TSpeedButton::Click()
{
    // The mouse methods don't look at Enabled, so a button disabled between press and release is
    // stopped here.
    if (Enabled() && OnClick)
        OnClick(this);
}

// Drops the press without a click: a release arriving later finds pressed_ false and returns
// early. The button stays unlit until the pointer enters again.
void TSpeedButton::MouseCaptureLost()
{
    SetLooks(false, false, false);
}

} // namespace components
