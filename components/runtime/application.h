// The application object: start-up of the one main form, the event loop of protected passes,
// the report of failures and the end of the program.
#pragma once

#include "components/controls/form.h"
#include "components/pictures/icon.h"
#include "components/streaming/component.h"

#include <exception>
#include <new>
#include <string>

namespace components {

class TApplication : public TComponent, public TFormHost
{
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    const char* ClassName() const override { return "TApplication"; }

    // Finishes start-up once the toolkit is up: from now on failures are shown in the failure box.
    // Loads the application icon from the icon group MAINICON.
    void Initialize();

    // Makes a form of class Form owned by the application, hands it the application as its host
    // and builds it from its description.
    // `reference` refers to the new form before its construction starts, and is reset when
    // construction fails. The first form made becomes the main form; its window is created at
    // once, still hidden.
    template <typename Form> void CreateForm(Form*& reference);

    // Shows the main form and runs the event loop until Terminate.
    void Run();
    // Ends the event loop after the pass in progress.
    void Terminate() override;
    bool Terminated() const { return terminated_; }

    // Reports one failure: the failure box once initialised, a printed line before that and
    // after Terminate or once destruction has begun.
    void HandleException(std::exception_ptr failure);
    // A failure that nothing caught: reported, after which the program ends with status 217.
    void ReportUncaughtFailure(std::exception_ptr failure);
    // A failure caught at the toolkit boundary. It is raised again by the event loop once the
    // toolkit's dispatch has returned, which ends the pass; during another report it ends the
    // program at once; while the application is destroyed it is reported at once.
    void CallbackFailed(std::exception_ptr failure);

    // The title; while it is empty the executable's name stands in for it.
    std::string Title() const;
    void SetTitle(std::string title) { title_ = std::move(title); }
    TForm* MainForm() const override { return mainForm_; }
    // The application icon, loaded at Initialize; empty when the program carries none.
    const std::optional<TIcon>& Icon() const override { return icon_; }

protected:
    void RemovalNotice(TComponent& component) override;

private:
    void FormCreated(TForm& form);
    void RunPass();
    void RaisePendingCallbackFailure();
    // Shows the failure box; returns only when the user chose OK.
    void ShowFailureBox(const std::string& text);

    std::string title_;
    std::optional<TIcon> icon_;
    TForm* mainForm_ = nullptr;
    bool initialized_ = false;
    bool terminated_ = false;
    bool reporting_ = false;
    std::exception_ptr pendingCallbackFailure_;
};

// The one application object, from start-up to the end of the program.
extern TApplication* Application;

template <typename Form> void TApplication::CreateForm(Form*& reference)
{
    void* memory = ::operator new(sizeof(Form));
    reference = static_cast<Form*>(memory);
    Form* form = nullptr;
    try {
        form = new (memory) Form(this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    form->SetHost(this);
    try {
        form->InitFromDescription(Form::Class());
    } catch (...) {
        reference = nullptr;
        delete form;
        throw;
    }
    FormCreated(*form);
}

} // namespace components
