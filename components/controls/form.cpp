#include "components/controls/form.h"

#include "components/controls/client_area.h"
#include "components/controls/control_classes.h"
#include "components/controls/graphic_control.h"
#include "components/controls/keyboard.h"
#include "components/controls/mouse_capture.h"
#include "components/controls/window_icon.h"
#include "components/core/ascii.h"
#include "components/core/diagnostic_log.h"
#include "components/core/guarded_call.h"
#include "components/streaming/component_signals.h"
#include "components/streaming/description_reader.h"
#include "components/streaming/resources.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace components {

bool RequireDerivedFormResource = false;

namespace {

// The window manager's value for "no maximum".
constexpr int kNoMaximum = 32767;
// The icon sizes a window hands to the window manager.
constexpr int kSmallIconSize = 16;
constexpr int kLargeIconSize = 128;

int Clamp(int value, int minimum, int maximum)
{
    return std::max(minimum, maximum > 0 ? std::min(value, maximum) : value);
}

} // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner) {}

TForm::~TForm()
{
    MarkDestroying();
    if (clientArea_)
        ClientAreaDetach(clientArea_);
    // The components go before the window that shows them.
    DestroyComponents();
}

const TPropertyTable& TForm::Properties() const
{
    static const TPropertyTableOf<TForm> table(
        &TWinControl::Properties(),
        {
            {"ClientWidth",
             [](TForm& form, const TDescriptionValue& value, TDescriptionReader& reader) {
                 form.designedClient_.width = reader.Integer(value, 0, kNoMaximum);
             }},
            {"ClientHeight",
             [](TForm& form, const TDescriptionValue& value, TDescriptionReader& reader) {
                 form.designedClient_.height = reader.Integer(value, 0, kNoMaximum);
             }},
            {"Constraints.MinWidth",
             [](TForm& form, const TDescriptionValue& value, TDescriptionReader& reader) {
                 form.constraints_.minWidth = reader.Integer(value, 0, kNoMaximum);
             }},
            {"Constraints.MinHeight",
             [](TForm& form, const TDescriptionValue& value, TDescriptionReader& reader) {
                 form.constraints_.minHeight = reader.Integer(value, 0, kNoMaximum);
             }},
            {"Constraints.MaxWidth",
             [](TForm& form, const TDescriptionValue& value, TDescriptionReader& reader) {
                 form.constraints_.maxWidth = reader.Integer(value, 0, kNoMaximum);
             }},
            {"Constraints.MaxHeight",
             [](TForm& form, const TDescriptionValue& value, TDescriptionReader& reader) {
                 form.constraints_.maxHeight = reader.Integer(value, 0, kNoMaximum);
             }},
            {"Position",
             [](TForm& form, const TDescriptionValue& value, TDescriptionReader& reader) {
                 form.position_ = reader.Enumeration<TPosition>(
                     value, {{"poDesigned", poDesigned}, {"poScreenCenter", poScreenCenter}});
             }},
        });
    return table;
}

void TForm::InitFromDescription(const TFormClass& formClass)
{
    const std::string resourceName = AsciiUpperCase(formClass.name);
    const std::optional<TResource> resource = FindResource("RCDATA", resourceName);
    if (!resource) {
        const std::string message =
            "Form resource " + formClass.name +
            " not found. For resourceless forms CreateNew constructor must be used. See the "
            "global variable RequireDerivedFormResource.";
        if (RequireDerivedFormResource)
            throw EResNotFound(message);
        DiagnosticLine(message);
        return;
    }
    const std::string_view text(reinterpret_cast<const char*>(resource->Bytes().data()),
                                resource->Bytes().size());
    RegisterControlClasses();
    TDescriptionReader reader(*this, formClass, resourceName);
    reader.Read(ParseDescription(text, resourceName));
}

TSize TForm::ClientSize() const
{
    if (!clientArea_)
        return designedClient_;
    GtkAllocation allocation;
    gtk_widget_get_allocation(clientArea_, &allocation);
    return {allocation.width, allocation.height};
}

GtkWidget* TForm::CreateWidget()
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gtkWindow = GTK_WINDOW(window);
    gtk_window_set_title(gtkWindow, Caption().c_str());

    // The form's size is its client size (it has no menu bar), kept within its constraints.
    const int maxWidth = constraints_.maxWidth > 0 ? constraints_.maxWidth : kNoMaximum;
    const int maxHeight = constraints_.maxHeight > 0 ? constraints_.maxHeight : kNoMaximum;
    const int width = std::max(1, Clamp(designedClient_.width, constraints_.minWidth, maxWidth));
    const int height =
        std::max(1, Clamp(designedClient_.height, constraints_.minHeight, maxHeight));
    gtk_window_set_default_size(gtkWindow, width, height);
    gtk_window_resize(gtkWindow, width, height);

    GdkGeometry hints{};
    hints.min_width = std::max(1, constraints_.minWidth);
    hints.min_height = std::max(1, constraints_.minHeight);
    hints.max_width = maxWidth;
    hints.max_height = maxHeight;
    gtk_window_set_geometry_hints(
        gtkWindow, nullptr, &hints,
        static_cast<GdkWindowHints>(GDK_HINT_POS | GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));

    if (position_ == poScreenCenter)
        gtk_window_set_position(gtkWindow, GTK_WIN_POS_CENTER);
    else
        gtk_window_move(gtkWindow, DesignedBounds().left, DesignedBounds().top);

    clientArea_ = ClientAreaNew(this);
    gtk_container_add(GTK_CONTAINER(window), clientArea_);
    gtk_widget_show(clientArea_);
    ConnectClientInput();
    ConnectSignal<&TForm::ClientExposed, FALSE>(clientArea_, "expose-event", this);
    ConnectSignal<&TForm::DeleteRequested, TRUE>(window, "delete-event", this);
    return window;
}

void TForm::ApplyIcon(GdkWindow* window)
{
    // A form without an icon of its own shows the application's: the images that best fit the
    // toolkit's small and large icon sizes, small first.
    if (!host_)
        return;
    const std::optional<TIcon>& icon = host_->Icon();
    if (!icon)
        return;
    std::vector<unsigned long> values;
    values.reserve(2 + kSmallIconSize * kSmallIconSize + 2 + kLargeIconSize * kLargeIconSize);
    icon->AppendBestFitArgb(kSmallIconSize, values);
    icon->AppendBestFitArgb(kLargeIconSize, values);
    SetWindowIconList(window, values);
}

void TForm::HandleCreated()
{
    gtk_widget_realize(Handle());
    ApplyIcon(gtk_widget_get_window(Handle()));
}

void TForm::Show()
{
    HandleNeeded();
    const bool firstShow = !shownBefore_;
    if (firstShow) {
        shownBefore_ = true;
        if (!activeControl_)
            activeControl_ = FirstFocusableControl();
        if (activeControl_)
            activeControl_->SetFocus();
    }
    gtk_widget_show(Handle());
    if (firstShow) {
        // The window manager maps the window once it has the map request: sent now, the
        // controls prepare their first paint while it does.
        gdk_display_flush(gtk_widget_get_display(Handle()));
        PrepareControlsToPaint();
    }
}

TWinControl* TForm::FirstFocusableControl() const
{
    TWinControl* first = nullptr;
    for (TControl* control : Controls()) {
        TWinControl* candidate = control->AsWinControl();
        if (candidate && candidate->CanFocus() &&
            (!first || candidate->TabOrder() < first->TabOrder()))
            first = candidate;
    }
    return first;
}

bool TForm::CloseQuery()
{
    // Nothing in a form refuses to close.
    return true;
}

void TForm::Close()
{
    if (!CloseQuery())
        return;
    // Closing the main form frees it, and the application does that on its way out; any other
    // form is hidden.
    if (host_ && host_->MainForm() == this)
        host_->Terminate();
    else
        gtk_widget_hide(Handle());
}

gboolean TForm::DeleteRequested(GdkEvent*)
{
    Close();
    // The window is never destroyed by the toolkit on its own.
    return TRUE;
}

gboolean TForm::ClientExposed(GdkEventExpose* event)
{
    PaintControls(event);
    PrepareKeyboardAfterPainting(event->window);
    return FALSE;
}

void TForm::ControlRemoved(TControl& control)
{
    if (hotControl_ == &control)
        hotControl_ = nullptr;
    if (pressedControl_ == &control)
        pressedControl_ = nullptr;
}

void TForm::ConnectClientInput()
{
    gtk_widget_add_events(clientArea_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                           GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                                           GDK_LEAVE_NOTIFY_MASK);
    ConnectSignal<&TForm::ClientButtonPressed, FALSE>(clientArea_, "button-press-event", this);
    ConnectSignal<&TForm::ClientButtonReleased, FALSE>(clientArea_, "button-release-event", this);
    ConnectSignal<&TForm::ClientPointerMoved, FALSE>(clientArea_, "motion-notify-event", this);
    ConnectSignal<&TForm::ClientPointerCrossed, FALSE>(clientArea_, "enter-notify-event", this);
    ConnectSignal<&TForm::ClientPointerCrossed, FALSE>(clientArea_, "leave-notify-event", this);
    // A press loses its grab in two ways: another grab of the pointer breaks it (grab-broken),
    // or a grab inside the program (a menu, a modal window) shadows the client area, which then
    // no longer receives the release (grab-notify).
    ConnectSignal<&TForm::ClientGrabBroken, FALSE>(clientArea_, "grab-broken-event", this);
    ConnectSignal<&TForm::ClientGrabNotified>(clientArea_, "grab-notify", this);
}

TGraphicControl* TForm::GraphicControlAt(int x, int y) const
{
    // The last placed control lies on top.
    for (auto it = Controls().rbegin(); it != Controls().rend(); ++it) {
        TGraphicControl* graphic = (*it)->AsGraphicControl();
        if (graphic && graphic->Visible() && graphic->BoundsRect().Contains(x, y))
            return graphic;
    }
    return nullptr;
}

void TForm::SetHotControl(TGraphicControl* control)
{
    // Nothing lights up while a control holds the mouse.
    if (control && GetCaptureControl())
        control = nullptr;
    if (control == hotControl_)
        return;
    if (hotControl_)
        hotControl_->MouseLeave();
    hotControl_ = control;
    if (hotControl_)
        hotControl_->MouseEnter();
}

gboolean TForm::ClientButtonPressed(GdkEventButton* event)
{
    if (event->type != GDK_BUTTON_PRESS || pressedControl_)
        return FALSE;
    TGraphicControl* target =
        GraphicControlAt(static_cast<int>(event->x), static_cast<int>(event->y));
    if (!target || !target->Enabled() || event->button != 1)
        return FALSE;
    pressedControl_ = target;
    SetCaptureControl(target);
    const TRect& bounds = target->BoundsRect();
    target->MouseDown(event->button, static_cast<int>(event->x) - bounds.left,
                      static_cast<int>(event->y) - bounds.top);
    return TRUE;
}

gboolean TForm::ClientButtonReleased(GdkEventButton* event)
{
    if (!pressedControl_ || event->button != 1)
        return FALSE;
    TGraphicControl* target = std::exchange(pressedControl_, nullptr);
    ReleaseCapture(target);
    const TRect& bounds = target->BoundsRect();
    // The release may close the window; hot tracking resumes first so that the looks are right
    // either way.
    SetHotControl(GraphicControlAt(static_cast<int>(event->x), static_cast<int>(event->y)));
    target->MouseUp(event->button, static_cast<int>(event->x) - bounds.left,
                    static_cast<int>(event->y) - bounds.top);
    return TRUE;
}

gboolean TForm::ClientPointerMoved(GdkEventMotion* event)
{
    const int x = static_cast<int>(event->x);
    const int y = static_cast<int>(event->y);
    if (pressedControl_) {
        const TRect& bounds = pressedControl_->BoundsRect();
        pressedControl_->MouseMove(x - bounds.left, y - bounds.top);
    } else {
        SetHotControl(GraphicControlAt(x, y));
    }
    return FALSE;
}

gboolean TForm::ClientPointerCrossed(GdkEventCrossing* event)
{
    if (pressedControl_)
        return FALSE;
    if (event->type == GDK_LEAVE_NOTIFY)
        SetHotControl(nullptr);
    else
        SetHotControl(GraphicControlAt(static_cast<int>(event->x), static_cast<int>(event->y)));
    return FALSE;
}

gboolean TForm::ClientGrabBroken(GdkEventGrabBroken*)
{
    PressLost();
    return FALSE;
}

void TForm::ClientGrabNotified(gboolean wasGrabbed)
{
    // FALSE: a grab elsewhere in the program now shadows the client area.
    if (!wasGrabbed)
        PressLost();
}

void TForm::PressLost()
{
    if (TGraphicControl* target = std::exchange(pressedControl_, nullptr)) {
        ReleaseCapture(target);
        target->MouseCaptureLost();
    }
}

} // namespace components
