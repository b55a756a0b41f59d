// Processor faults in code that the toolkit calls directly, with no frame of ours above the
// guard: a source function, a signal handler with a result, a menu's position function and a file
// watch. Each fault becomes a failure at the guard, the toolkit gets the guard's fallback value,
// and the program carries on.
#include "gui_test_support.h"

#include "../common/sanitized_build.h"

#include "components/core/exception.h"
#include "components/core/guarded_call.h"
#include "components/runtime/processor_faults.h"
#include "components/streaming/component.h"
#include "components/streaming/component_signals.h"

#include <glib-unix.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

using namespace components;

namespace {

enum class Fault
{
    NullRead,
    DivideByZero
};

// Kept out of line, so that the fault lies in a frame of its own below the guarded one, as in a
// handler.
__attribute__((noinline)) int Raise(Fault fault)
{
    if (fault == Fault::NullRead) {
        volatile int* volatile nowhere = nullptr;
        return *nowhere; // NOLINT(clang-analyzer-core.NullDereference): the fault wanted
    }
    volatile int zero = 0;
    return 1 / zero; // NOLINT(clang-analyzer-core.DivideZero): the fault wanted
}

const char* ExpectedClass(Fault fault)
{
    return fault == Fault::NullRead ? "EAccessViolation" : "EDivByZero";
}

// Each kind of fault this processor has, the null read twice: the handlers stay in place after a
// fault.
std::vector<Fault> FaultsToRaise()
{
    if (kIntegerDivisionByZeroFaults)
        return {Fault::NullRead, Fault::DivideByZero, Fault::NullRead};
    return {Fault::NullRead, Fault::NullRead};
}

// The failures that reach the sink, by class name.
std::vector<std::string> reported;

Fault pendingFault = Fault::NullRead;

gboolean FaultingSource(gpointer /*data*/)
{
    Raise(pendingFault);
    return G_SOURCE_CONTINUE;
}

// A component with a handler of a signal that returns a value, as the focus-out handler is.
class TFaultingComponent : public TComponent
{
public:
    using TComponent::TComponent;
    gboolean FocusLeft(GdkEventFocus* /*event*/) { return Raise(pendingFault) != 0; }
};

struct EntryResult
{
    // What the toolkit got back, where the entry returns something.
    std::optional<int> returned;
};

EntryResult ThroughSourceFunction()
{
    bool ran = false;
    // Runs the guarded function as the loop dispatches it; it is removed by its fallback value.
    g_idle_add(GuardedClassFunction<FaultingSource, G_SOURCE_REMOVE>, nullptr);
    g_idle_add(
        [](gpointer done) -> gboolean {
            *static_cast<bool*>(done) = true;
            return G_SOURCE_REMOVE;
        },
        &ran);
    RunUntil([&] { return ran; }, "the idle functions");
    // Removed: no second dispatch reports the fault again.
    RunUntil([] { return !g_main_context_pending(nullptr); }, "the loop idle");
    return {};
}

EntryResult ThroughSignalWithResult()
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    TFaultingComponent target(nullptr);
    ConnectSignal<&TFaultingComponent::FocusLeft, TRUE>(window, "focus-out-event", &target);
    GdkEventFocus event{};
    event.type = GDK_FOCUS_CHANGE;
    event.in = FALSE;
    gboolean handled = FALSE;
    g_signal_emit_by_name(window, "focus-out-event", &event, &handled);
    gtk_widget_destroy(window);
    return {handled};
}

EntryResult ThroughMenuPosition()
{
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_menu_item_new_with_label("Item"));
    gtk_widget_show_all(menu);
    int placedAt = -1;
    gtk_menu_popup(
        GTK_MENU(menu), nullptr, nullptr,
        [](GtkMenu*, gint* x, gint* y, gboolean* pushIn, gpointer data) {
            *x = 0;
            *y = 0;
            *pushIn = FALSE;
            GuardedCall([&] { *static_cast<int*>(data) = Raise(pendingFault); });
        },
        &placedAt, 0, GDK_CURRENT_TIME);
    gtk_widget_destroy(menu);
    return {placedAt};
}

EntryResult ThroughFileWatch()
{
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    const char byte = 1;
    EXPECT_EQ(write(ends[1], &byte, 1), 1);
    const guint watch = g_unix_fd_add(
        ends[0], G_IO_IN,
        [](gint fd, GIOCondition, gpointer) -> gboolean {
            char taken;
            if (read(fd, &taken, 1) != 1)
                return G_SOURCE_REMOVE;
            return GuardedCall(G_SOURCE_CONTINUE, []() -> gboolean {
                Raise(pendingFault);
                return G_SOURCE_CONTINUE;
            });
        },
        nullptr);
    RunUntil([] { return !reported.empty(); }, "the watch's report");
    g_source_remove(watch);
    close(ends[0]);
    close(ends[1]);
    return {};
}

struct Entry
{
    const char* name;
    EntryResult (*run)();
    std::optional<int> fallback;
};

class ProcessorFaults : public testing::Test
{
protected:
    static void SetUpTestSuite() { InstallProcessorFaultHandlers(); }

    void SetUp() override
    {
        reported.clear();
        SetCallbackFailureSink([](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const Exception& exception) {
                reported.emplace_back(exception.ClassName());
            } catch (...) {
                reported.emplace_back("not a failure of the layer");
            }
        });
    }

    void TearDown() override { SetCallbackFailureSink(nullptr); }
};

TEST_F(ProcessorFaults, AFaultUnderAGuardTheToolkitCallsDirectlyIsReportedAndTheProgramGoesOn)
{
    if (kSanitizedBuild)
        GTEST_SKIP() << kFaultsAreUndefinedBehaviour;
    const Entry entries[] = {
        {"a source function", ThroughSourceFunction, std::nullopt},
        {"a signal handler with a result", ThroughSignalWithResult, TRUE},
        {"a menu's position function", ThroughMenuPosition, -1},
        {"a file watch", ThroughFileWatch, std::nullopt},
    };
    for (const Entry& entry : entries) {
        for (const Fault fault : FaultsToRaise()) {
            SCOPED_TRACE(std::string(entry.name) + ", " + ExpectedClass(fault));
            reported.clear();
            pendingFault = fault;
            const EntryResult result = entry.run();
            EXPECT_EQ(reported, std::vector<std::string>{ExpectedClass(fault)});
            EXPECT_EQ(result.returned, entry.fallback);
        }
    }
}

} // namespace
