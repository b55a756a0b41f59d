#include "components/controls/list_view.h"

#include "components/controls/cursors.h"
#include "components/controls/menu.h"
#include "components/controls/mouse_capture.h"
#include "components/core/guarded_call.h"
#include "components/pictures/image_list.h"
#include "components/streaming/component_signals.h"
#include "components/streaming/description_reader.h"

#include <gdk/gdkkeysyms.h>

namespace components {

namespace {

float AlignmentFraction(TAlignment alignment)
{
    switch (alignment) {
    case taCenter:
        return 0.5f;
    case taRightJustify:
        return 1.0f;
    case taLeftJustify:
        break;
    }
    return 0.0f;
}

GtkPolicyType HorizontalPolicy(TScrollStyle style)
{
    switch (style) {
    case ssHorizontal:
    case ssBoth:
        return GTK_POLICY_ALWAYS;
    case ssAutoHorizontal:
    case ssAutoBoth:
        return GTK_POLICY_AUTOMATIC;
    default:
        return GTK_POLICY_NEVER;
    }
}

GtkPolicyType VerticalPolicy(TScrollStyle style)
{
    switch (style) {
    case ssVertical:
    case ssBoth:
        return GTK_POLICY_ALWAYS;
    case ssAutoVertical:
    case ssAutoBoth:
        return GTK_POLICY_AUTOMATIC;
    default:
        return GTK_POLICY_NEVER;
    }
}

} // namespace

const TPropertyTable& TListColumn::Properties() const
{
    static const TPropertyTableOf<TListColumn> table(
        &TPersistent::Properties(),
        {
            {"Caption", [](TListColumn& column, const TDescriptionValue& value,
                           TDescriptionReader& reader) { column.caption = reader.String(value); }},
            {"Width",
             [](TListColumn& column, const TDescriptionValue& value, TDescriptionReader& reader) {
                 column.width = reader.Integer(value, 0, 32767);
             }},
            {"MinWidth",
             [](TListColumn& column, const TDescriptionValue& value, TDescriptionReader& reader) {
                 column.minWidth = reader.Integer(value, 0, 32767);
             }},
            {"MaxWidth",
             [](TListColumn& column, const TDescriptionValue& value, TDescriptionReader& reader) {
                 column.maxWidth = reader.Integer(value, 0, 32767);
             }},
            {"AutoSize",
             [](TListColumn& column, const TDescriptionValue& value, TDescriptionReader& reader) {
                 column.autoSize = reader.Boolean(value);
             }},
            {"Alignment",
             [](TListColumn& column, const TDescriptionValue& value, TDescriptionReader& reader) {
                 column.alignment =
                     reader.Enumeration<TAlignment>(value, {{"taLeftJustify", taLeftJustify},
                                                            {"taRightJustify", taRightJustify},
                                                            {"taCenter", taCenter}});
             }},
            {"ImageIndex", [](TListColumn&, const TDescriptionValue& value,
                              TDescriptionReader& reader) { reader.Integer(value, -1, 32767); }},
        });
    return table;
}

TListView::TListView(TComponent* owner) : TWinControl(owner)
{
    SetTabStop(true);
}

TListView::~TListView()
{
    MarkDestroying();
    if (dragging_)
        EndDrag(GDK_CURRENT_TIME);
}

void TListView::RemovalNotice(TComponent& component)
{
    if (&component == smallImages_)
        smallImages_ = nullptr;
    TWinControl::RemovalNotice(component);
}

const TPropertyTable& TListView::Properties() const
{
    // Accepted and ignored: the tree view always selects whole rows and always shows the
    // selection, and the list holds no rows to select.
    constexpr auto ignoredBoolean = [](TListView&, const TDescriptionValue& value,
                                       TDescriptionReader& reader) { reader.Boolean(value); };
    static const TPropertyTableOf<TListView> table(
        &TWinControl::Properties(),
        {
            {"Columns",
             [](TListView& list, const TDescriptionValue& value, TDescriptionReader& reader) {
                 list.columns_.clear();
                 for (const auto& item : reader.Collection(value).items) {
                     auto column = std::make_unique<TListColumn>();
                     reader.ApplyProperties(*column, item);
                     list.columns_.push_back(std::move(column));
                 }
             }},
            // Rows and columns under headers is the one style this list draws, so the one
            // accepted.
            {"ViewStyle",
             [](TListView&, const TDescriptionValue& value, TDescriptionReader& reader) {
                 reader.Enumeration<TViewStyle>(value, {{"vsReport", vsReport}});
             }},
            {"ScrollBars",
             [](TListView& list, const TDescriptionValue& value, TDescriptionReader& reader) {
                 list.scrollBars_ = reader.Enumeration<TScrollStyle>(
                     value, {{"ssNone", ssNone},
                             {"ssHorizontal", ssHorizontal},
                             {"ssVertical", ssVertical},
                             {"ssBoth", ssBoth},
                             {"ssAutoHorizontal", ssAutoHorizontal},
                             {"ssAutoVertical", ssAutoVertical},
                             {"ssAutoBoth", ssAutoBoth}});
             }},
            {"DragMode",
             [](TListView& list, const TDescriptionValue& value, TDescriptionReader& reader) {
                 list.dragMode_ = reader.Enumeration<TDragMode>(
                     value, {{"dmManual", dmManual}, {"dmAutomatic", dmAutomatic}});
             }},
            {"RowSelect", ignoredBoolean},
            {"HideSelection", ignoredBoolean},
            {"ReadOnly",
             [](TListView& list, const TDescriptionValue& value, TDescriptionReader& reader) {
                 list.readOnly_ = reader.Boolean(value);
             }},
            {"MultiSelect",
             [](TListView& list, const TDescriptionValue& value, TDescriptionReader& reader) {
                 list.multiSelect_ = reader.Boolean(value);
             }},
            {"ShowColumnHeaders",
             [](TListView& list, const TDescriptionValue& value, TDescriptionReader& reader) {
                 list.showColumnHeaders_ = reader.Boolean(value);
             }},
            {"ColumnClick",
             [](TListView& list, const TDescriptionValue& value, TDescriptionReader& reader) {
                 list.columnClick_ = reader.Boolean(value);
             }},
            {"GridLines",
             [](TListView& list, const TDescriptionValue& value, TDescriptionReader& reader) {
                 list.gridLines_ = reader.Boolean(value);
             }},
            {"SmallImages",
             [](TListView& list, const TDescriptionValue& value, TDescriptionReader& reader) {
                 reader.Reference<TImageList>(
                     value,
                     [&list](TImageList* images) {
                         list.smallImages_ = images;
                         list.WatchRemovalOf(*images);
                     },
                     "TImageList");
             }},
        });
    return table;
}

GtkWidget* TListView::CreateWidget()
{
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_ETCHED_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), HorizontalPolicy(scrollBars_),
                                   VerticalPolicy(scrollBars_));

    // Each column shows a text. The list holds no rows, so no row's picture is ever drawn (the
    // small images are kept for rows only): a picture cell per column would cost its renderer and
    // its style at every start and show nothing.
    std::vector<GType> types(columns_.size(), G_TYPE_STRING);
    store_ = TObjectRef<GtkListStore>::TakeOver(
        gtk_list_store_newv(static_cast<gint>(types.size()), types.data()));
    treeView_ = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store_.Get()));
    GtkTreeView* tree = GTK_TREE_VIEW(treeView_);
    gtk_tree_view_set_headers_visible(tree, showColumnHeaders_);
    gtk_tree_view_set_rules_hint(tree, gridLines_);
    // The list has no search: neither typing nor the toolkit's search key (Ctrl+F) opens the
    // toolkit's search box, which would take the next Escape. Without a column to search in, the
    // key binding finds nothing to open.
    gtk_tree_view_set_enable_search(tree, FALSE);
    gtk_tree_view_set_search_column(tree, -1);
    gtk_tree_selection_set_mode(gtk_tree_view_get_selection(tree),
                                multiSelect_ ? GTK_SELECTION_MULTIPLE : GTK_SELECTION_SINGLE);
    for (std::size_t i = 0; i < columns_.size(); ++i)
        AppendColumn(*columns_[i], static_cast<int>(i));

    gtk_container_add(GTK_CONTAINER(scrolled), treeView_);
    gtk_widget_show(treeView_);

    gtk_widget_add_events(treeView_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                         GDK_POINTER_MOTION_MASK);
    ConnectSignal<&TListView::ButtonPressed, TRUE>(treeView_, "button-press-event", this);
    ConnectSignal<&TListView::ButtonReleased, TRUE>(treeView_, "button-release-event", this);
    ConnectSignal<&TListView::PointerMoved, FALSE>(treeView_, "motion-notify-event", this);
    ConnectSignal<&TListView::GrabBroken, FALSE>(treeView_, "grab-broken-event", this);
    ConnectSignal<&TListView::GrabNotified>(treeView_, "grab-notify", this);
    ConnectSignal<&TListView::PopupMenuRequested, TRUE>(treeView_, "popup-menu", this);
    return scrolled;
}

void TListView::AppendColumn(const TListColumn& column, int index)
{
    // Made before it joins the view: each setting of a column in a view updates its header
    // button again and queues a new size for the view.
    GtkTreeViewColumn* result = gtk_tree_view_column_new();
    gtk_tree_view_column_set_title(result, column.caption.c_str());
    const float alignment = AlignmentFraction(column.alignment);
    gtk_tree_view_column_set_alignment(result, alignment);
    // Headers react to the pointer; a click sorts nothing.
    gtk_tree_view_column_set_clickable(result, columnClick_);

    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    g_object_set(text, "xalign", alignment, "editable", !readOnly_, nullptr);
    gtk_tree_view_column_pack_start(result, text, TRUE);
    gtk_tree_view_column_add_attribute(result, text, "text", index);

    if (!column.autoSize) {
        gtk_tree_view_column_set_sizing(result, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_column_set_fixed_width(result, std::max(1, column.width));
    }
    gtk_tree_view_column_set_min_width(result, column.minWidth > 0 ? column.minWidth : -1);
    gtk_tree_view_column_set_max_width(result, column.maxWidth > 0 ? column.maxWidth : -1);
    gtk_tree_view_column_set_resizable(result, FALSE);
    gtk_tree_view_column_set_expand(result, FALSE);
    gtk_tree_view_append_column(GTK_TREE_VIEW(treeView_), result);
    // Follows what header and cells need, never below the minimum; the stored width is not used.
    // Sizing to the cells acts on a column that is in its view already.
    if (column.autoSize)
        gtk_tree_view_column_set_sizing(result, GTK_TREE_VIEW_COLUMN_AUTOSIZE);
}

bool TListView::DoKeyDown(TWord& key, TShiftState shift)
{
    // A drag looks at the keys first: Ctrl may change what a drop would do.
    if (dragging_ && key == VK_CONTROL)
        ShowDragCursor(gtk_get_current_event_time());
    return TWinControl::DoKeyDown(key, shift);
}

gboolean TListView::ButtonPressed(GdkEventButton* event)
{
    // While a drag holds the pointer every press comes here, wherever it is made. A right press
    // ends the drag and, over the list's rows, opens the menu as it would without one.
    if (dragging_ && event->button == 3 && event->type == GDK_BUTTON_PRESS) {
        EndDrag(event->time);
        if (!IsOverRows(event))
            return TRUE;
    }
    if (event->button == 3 && event->type == GDK_BUTTON_PRESS && PopupMenu() && !dragging_) {
        GtkTreePath* path = nullptr;
        if (gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(treeView_), static_cast<gint>(event->x),
                                          static_cast<gint>(event->y), &path, nullptr, nullptr,
                                          nullptr)) {
            gtk_tree_view_set_cursor(GTK_TREE_VIEW(treeView_), path, nullptr, FALSE);
            gtk_tree_path_free(path);
        }
        PopupMenu()->PopUp(static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                           event->button, event->time);
        return TRUE;
    }
    if (event->button == 1 && dragMode_ == dmAutomatic && !dragging_ &&
        (event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS)) {
        BeginDrag(event->window, event->time);
        return TRUE;
    }
    return FALSE;
}

bool TListView::IsOverRows(const GdkEventButton* event) const
{
    GdkWindow* rows = gtk_tree_view_get_bin_window(GTK_TREE_VIEW(treeView_));
    if (event->window != rows)
        return false;
    gint width = 0;
    gint height = 0;
    gdk_drawable_get_size(rows, &width, &height);
    return event->x >= 0 && event->y >= 0 && event->x < width && event->y < height;
}

gboolean TListView::ButtonReleased(GdkEventButton* event)
{
    if (!dragging_ || event->button != 1)
        return FALSE;
    EndDrag(event->time);
    return TRUE;
}

gboolean TListView::PointerMoved(GdkEventMotion*)
{
    // The drag shape depends on what lies under the pointer; as no control accepts drops, it is
    // the no-drop shape everywhere and a move changes nothing.
    return dragging_ ? TRUE : FALSE;
}

gboolean TListView::GrabBroken(GdkEventGrabBroken* event)
{
    // The press's own implicit grab gives way to the drag's; only the loss of that one ends it.
    if (dragging_ && !event->implicit)
        EndDrag(dragGrabTime_);
    return FALSE;
}

void TListView::GrabNotified(gboolean wasGrabbed)
{
    // FALSE: a grab elsewhere in the program (a menu, a modal window) now shadows the list, which
    // would not see the release.
    if (dragging_ && !wasGrabbed)
        EndDrag(dragGrabTime_);
}

gboolean TListView::PopupMenuRequested()
{
    if (!PopupMenu())
        return FALSE;
    // Opened at the top-left corner of the list's client area.
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_widget_get_window(treeView_), &x, &y);
    PopupMenu()->PopUp(x, y, 0, gtk_get_current_event_time());
    return TRUE;
}

void TListView::BeginDrag(GdkWindow* window, guint32 time)
{
    // The drag starts at the press itself, with no movement threshold, and holds the mouse on
    // the window that took the press.
    dragging_ = true;
    dragWindow_ = window;
    SetCaptureControl(this);
    ShowDragCursor(time);
}

void TListView::ShowDragCursor(guint32 time)
{
    // No control accepts drops, so every place shows the no-drop shape. The grab reports presses
    // too: one it left out would be lost, not handed on, and so would a right press that arrives
    // together with the release, before the program has let go.
    const GdkGrabStatus status =
        gdk_pointer_grab(dragWindow_, FALSE,
                         static_cast<GdkEventMask>(GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                                   GDK_POINTER_MOTION_MASK),
                         nullptr, NoDropCursor(gdk_window_get_display(dragWindow_)), time);
    if (status == GDK_GRAB_SUCCESS)
        dragGrabTime_ = time;
    else
        EndDrag(time);
}

// Ungrabbing at the time of the drag's own grab lets go of that grab only: a later one that took
// the pointer over (a menu's) stays.
void TListView::EndDrag(guint32 time)
{
    dragging_ = false;
    dragWindow_ = nullptr;
    ReleaseCapture(this);
    if (treeView_)
        gdk_display_pointer_ungrab(gtk_widget_get_display(treeView_), time);
}

} // namespace components
