#include "components/runtime/application.h"

#include "components/core/code_symbols.h"
#include "components/core/diagnostic_log.h"
#include "components/core/exception.h"
#include "components/core/executable_files.h"
#include "components/core/guarded_call.h"
#include "components/core/object_ref.h"

#include <cxxabi.h>

#include <cinttypes>
#include <cstdio>
#include <typeinfo>
#include <utility>

namespace components {

TApplication* Application = nullptr;

namespace {

struct FailureFacts
{
    std::string className;
    std::string message;
    std::uintptr_t site = 0;
    std::vector<void*> backtrace;
    bool silent = false;
};

std::string CurrentExceptionTypeName()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? DemangledName(type->name()) : "unknown";
}

// Sorts a failure by its kind, by raising it again.
FailureFacts Describe(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort& abort) {
        return {abort.ClassName(), abort.Message(), abort.Site(), abort.Backtrace(), true};
    } catch (const Exception& exception) {
        return {exception.ClassName(), exception.Message(), exception.Site(), exception.Backtrace(),
                false};
    } catch (const std::bad_alloc&) {
        // Memory ran out: reported under the name the other failure kinds follow.
        return {"EOutOfMemory", "Out of memory", 0, CaptureBacktrace(), false};
    } catch (const std::exception& exception) {
        return {CurrentExceptionTypeName(), exception.what(), 0, CaptureBacktrace(), false};
    } catch (...) {
        return {CurrentExceptionTypeName(), "Unknown failure", 0, CaptureBacktrace(), false};
    }
}

} // namespace

TApplication::TApplication(TComponent* owner) : TComponent(owner)
{
    SetCallbackFailureSink(
        [this](std::exception_ptr failure) { CallbackFailed(std::move(failure)); });
}

TApplication::~TApplication()
{
    MarkDestroying();
    // No pass is left to raise a stored failure again: it is reported now, and so is every one
    // that the destruction of the forms raises (CallbackFailed).
    if (pendingCallbackFailure_)
        HandleException(std::exchange(pendingCallbackFailure_, nullptr));
    DestroyComponents();
    SetCallbackFailureSink(nullptr);
}

void TApplication::Initialize()
{
    initialized_ = true;
    icon_ = TIcon::FromResource("MAINICON");
}

void TApplication::FormCreated(TForm& form)
{
    if (!mainForm_) {
        mainForm_ = &form;
        WatchRemovalOf(form);
        form.HandleNeeded();
    }
    RaisePendingCallbackFailure();
}

void TApplication::RemovalNotice(TComponent& component)
{
    if (&component == mainForm_)
        mainForm_ = nullptr;
}

void TApplication::Run()
{
    if (mainForm_)
        mainForm_->Show();
    RaisePendingCallbackFailure();
    while (!terminated_) {
        try {
            const TFailureBoundary boundary;
            RunPass();
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
}

void TApplication::RunPass()
{
    // One iteration of the toolkit's loop: it dispatches what is ready or, when nothing is (no
    // idle work is registered), sleeps in the toolkit's wait until something arrives and
    // dispatches that. Asking whether anything is pending first would prepare and check every
    // source twice. Terminate wakes a waiting iteration, so the loop sees it at once.
    g_main_context_iteration(nullptr, TRUE);
    RaisePendingCallbackFailure();
    // A pass that terminates still finishes the events already pending, without waiting for more.
    // Bounded: a source that is always ready (an idle that arms itself again, as a theme engine's
    // or a loaded module's may) would otherwise keep the program from ever ending. Each iteration
    // dispatches at least one source: far more than the events pending at a leaving.
    constexpr int kMostLastIterations = 1000;
    for (int iteration = 0;
         terminated_ && iteration < kMostLastIterations && g_main_context_iteration(nullptr, FALSE);
         ++iteration)
        RaisePendingCallbackFailure();
}

void TApplication::Terminate()
{
    terminated_ = true;
    g_main_context_wakeup(nullptr);
}

void TApplication::CallbackFailed(std::exception_ptr failure)
{
    if (reporting_ || Destroying()) {
        HandleException(std::move(failure));
        return;
    }
    // The first failure ends the pass; whatever else the same dispatch raises is not reached.
    if (!pendingCallbackFailure_)
        pendingCallbackFailure_ = std::move(failure);
}

void TApplication::RaisePendingCallbackFailure()
{
    if (pendingCallbackFailure_)
        std::rethrow_exception(std::exchange(pendingCallbackFailure_, nullptr));
}

std::string TApplication::Title() const
{
    if (!title_.empty())
        return title_;
    // The executable's name is bytes; the title is text to show.
    return FileNameAsText(ExecutableTitle(ExecutablePath()));
}

void TApplication::HandleException(std::exception_ptr failure)
{
    if (reporting_) {
        DiagnosticLine("A failure arrived while another was being reported; the program ends.");
        DiagnosticBacktrace(CaptureBacktrace());
        EndProcessNow(0);
    }
    reporting_ = true;
    const FailureFacts facts = Describe(failure);
    if (facts.silent) {
        reporting_ = false;
        return;
    }
    DiagnosticLine("TApplication.HandleException " + facts.message);
    DiagnosticBacktrace(facts.backtrace);

    std::string text = facts.message;
    if (!text.empty() && text.back() != '.')
        text += '.';
    // While the application is destroyed its forms are half gone: no box runs over them.
    if (initialized_ && !terminated_ && !Destroying()) {
        ShowFailureBox(text);
    } else {
        char site[40];
        std::snprintf(site, sizeof site, "exception at %016" PRIxPTR ":", facts.site);
        StandardOutputLine(site);
        StandardOutputLine(text);
    }
    reporting_ = false;
}

void TApplication::ReportUncaughtFailure(std::exception_ptr failure)
{
    if (reporting_) {
        DiagnosticLine("A failure escaped while another was being reported; the program ends.");
        EndProcessNow(0);
    }
    const FailureFacts facts = Describe(failure);
    DiagnosticLine("An unhandled failure of class " + facts.className + ": " + facts.message);
    DiagnosticBacktrace(facts.backtrace);
    HandleException(std::move(failure));
}

void TApplication::ShowFailureBox(const std::string& text)
{
    GtkWindow* parent = nullptr;
    if (mainForm_ && mainForm_->Handle() && gtk_widget_get_visible(mainForm_->Handle()))
        parent = GTK_WINDOW(mainForm_->Handle());
    // The text is data, never a format or markup.
    // Destroyed when it goes, whatever leaves this function.
    const auto box = TObjectRef<GtkWidget, TRelease::DisposeFirst>::Adopt(gtk_message_dialog_new(
        parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s%s%s%s%s", text.c_str(),
        "\n\n", "Press OK to ignore and risk data corruption.", "\n",
        "Press Cancel to kill the program."));
    GtkWidget* dialog = box.Get();
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, GTK_STOCK_OK,
                           GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    std::string title = Title();
    gtk_window_set_title(GTK_WINDOW(dialog), title.empty() ? "Error" : title.c_str());
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    if (response != GTK_RESPONSE_OK)
        EndProcessNow(0);
}

} // namespace components
