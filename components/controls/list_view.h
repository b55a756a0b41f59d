// A report-style list: rows and columns with column headers, in a scrolled frame.
#pragma once

#include "components/controls/key_codes.h"
#include "components/controls/win_control.h"
#include "components/core/events.h"
#include "components/core/object_ref.h"
#include "components/streaming/persistent.h"

#include <memory>
#include <string>
#include <vector>

namespace components {

class TImageList;
class TPopupMenu;

enum TAlignment
{
    taLeftJustify,
    taRightJustify,
    taCenter
};
enum TViewStyle
{
    vsIcon,
    vsSmallIcon,
    vsList,
    vsReport
};
enum TScrollStyle
{
    ssNone,
    ssHorizontal,
    ssVertical,
    ssBoth,
    ssAutoHorizontal,
    ssAutoVertical,
    ssAutoBoth
};
enum TDragMode
{
    dmManual,
    dmAutomatic
};

// One column of a list view: a text cell under a clickable header. The
// header's picture (ImageIndex) is accepted and ignored: headers show their caption only.
class TListColumn : public TPersistent
{
public:
    const char* ClassName() const override { return "TListColumn"; }
    const TPropertyTable& Properties() const override;

    std::string caption;
    int width = 50;
    int minWidth = 0; // 0: no limit
    int maxWidth = 0;
    bool autoSize = false;
    TAlignment alignment = taLeftJustify;
};

class TListView : public TWinControl
{
public:
    explicit TListView(TComponent* owner);
    ~TListView() override;

    const char* ClassName() const override { return "TListView"; }
    const TPropertyTable& Properties() const override;

    const std::vector<std::unique_ptr<TListColumn>>& Columns() const { return columns_; }
    TImageList* SmallImages() const { return smallImages_; }
    // The tree view inside the scrolled frame.
    GtkWidget* TreeView() const { return treeView_; }

protected:
    GtkWidget* CreateWidget() override;
    GtkWidget* KeyWidget() override { return treeView_; }
    bool DoKeyDown(TWord& key, TShiftState shift) override;
    void RemovalNotice(TComponent& component) override;

private:
    void AppendColumn(const TListColumn& column, int index);
    gboolean ButtonPressed(GdkEventButton* event);
    // Whether a press the list received was made over its rows (a drag's grab hands it presses
    // made anywhere).
    bool IsOverRows(const GdkEventButton* event) const;
    gboolean ButtonReleased(GdkEventButton* event);
    gboolean PointerMoved(GdkEventMotion* event);
    gboolean GrabBroken(GdkEventGrabBroken* event);
    void GrabNotified(gboolean wasGrabbed);
    gboolean PopupMenuRequested();
    void BeginDrag(GdkWindow* window, guint32 time);
    void EndDrag(guint32 time);
    void ShowDragCursor(guint32 time);

    std::vector<std::unique_ptr<TListColumn>> columns_;
    TScrollStyle scrollBars_ = ssBoth;
    TDragMode dragMode_ = dmManual;
    bool readOnly_ = false;
    bool multiSelect_ = false;
    bool showColumnHeaders_ = true;
    bool columnClick_ = true;
    bool gridLines_ = false;
    TImageList* smallImages_ = nullptr;
    // Inside the scrolled frame, which the component owns.
    GtkWidget* treeView_ = nullptr;
    TObjectRef<GtkListStore> store_;
    bool dragging_ = false;
    GdkWindow* dragWindow_ = nullptr;
    // When the drag last grabbed the pointer.
    guint32 dragGrabTime_ = GDK_CURRENT_TIME;
};

} // namespace components
