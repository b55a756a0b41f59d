// Forms: top-level windows whose components are built from a description resource.
#pragma once

#include "components/controls/win_control.h"
#include "components/pictures/icon.h"
#include "components/streaming/form_class.h"

#include <optional>

namespace components {

enum TPosition
{
    poDesigned,
    poScreenCenter
};

struct TSizeConstraints
{
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = 0; // 0: no limit
    int maxHeight = 0;
};

// When true, a form must find the description resource named after its class, or its
// construction fails. Set by the program before any form is made.
extern bool RequireDerivedFormResource;

class TForm;
class TGraphicControl;

// What a form needs of the application object that owns it, which implements this: forms sit
// below the application and know it only through this.
class TFormHost
{
public:
    virtual TForm* MainForm() const = 0;
    // Ends the event loop after the pass in progress.
    virtual void Terminate() = 0;
    // The icon a form without one of its own shows; empty when the program carries none.
    virtual const std::optional<TIcon>& Icon() const = 0;

protected:
    ~TFormHost() = default;
};

class TForm : public TWinControl
{
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const char* ClassName() const override { return "TForm"; }
    const TPropertyTable& Properties() const override;

    // Builds the form's components from the description resource named after its class.
    void InitFromDescription(const TFormClass& formClass);

    void Show();
    // The close operation: asks whether the form may close, settles the close action and acts
    // on it. For the application's main form that ends the application.
    void Close();
    bool CloseQuery();

    // The application hands itself over as it makes the form: it sits above the controls, which
    // cannot name it. A form made otherwise has no host.
    void SetHost(TFormHost* host) { host_ = host; }

    TSize ClientSize() const;
    const TSizeConstraints& Constraints() const { return constraints_; }
    TWinControl* ActiveControl() const { return activeControl_; }

protected:
    GtkWidget* CreateWidget() override;
    GtkWidget* ClientContainer() override { return clientArea_; }
    TSize DesignedClientSize() const override { return designedClient_; }
    void HandleCreated() override;
    void ControlRemoved(TControl& control) override;

private:
    gboolean DeleteRequested(GdkEvent* event);
    gboolean ClientExposed(GdkEventExpose* event);
    // Mouse input over the client area, handed to the graphic controls in it.
    void ConnectClientInput();
    gboolean ClientButtonPressed(GdkEventButton* event);
    gboolean ClientButtonReleased(GdkEventButton* event);
    gboolean ClientPointerMoved(GdkEventMotion* event);
    gboolean ClientPointerCrossed(GdkEventCrossing* event);
    gboolean ClientGrabBroken(GdkEventGrabBroken* event);
    void ClientGrabNotified(gboolean wasGrabbed);
    // The press on a graphic control ends without a release: the grab went elsewhere.
    void PressLost();
    TGraphicControl* GraphicControlAt(int x, int y) const;
    void SetHotControl(TGraphicControl* control);
    TWinControl* FirstFocusableControl() const;
    void ApplyIcon(GdkWindow* window);

    // The application that made and owns the form, so outlives it.
    TFormHost* host_ = nullptr;
    GtkWidget* clientArea_ = nullptr;
    TSize designedClient_;
    TSizeConstraints constraints_;
    TPosition position_ = poDesigned;
    TWinControl* activeControl_ = nullptr;
    bool shownBefore_ = false;
    // The graphic control under the pointer, and the one that took the press while the button is
    // down.
    TGraphicControl* hotControl_ = nullptr;
    TGraphicControl* pressedControl_ = nullptr;
};

} // namespace components
