// The bridge between the toolkit and the components, in process with the real toolkit: what a
// failing handler returns to the toolkit and where its failure goes, and that no callback reaches
// a component once it is destroyed.
#include "main_form_fixture.h"

#include "components/controls/graphic_control.h"
#include "components/controls/menu.h"
#include "components/core/exception.h"
#include "components/core/guarded_call.h"
#include "components/runtime/application.h"
#include "components/streaming/component_signals.h"
#include "components/streaming/description_reader.h"
#include "ui/main/main.h"

#include "../common/finalize_counter.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace components;

namespace {

// Refuses every close request of a window by failing.
class TCloseRefuser : public TComponent
{
public:
    TCloseRefuser(TComponent* owner, GtkWidget* window) : TComponent(owner)
    {
        ConnectSignal<&TCloseRefuser::DeleteRequested, TRUE>(window, "delete-event", this);
    }

    gboolean DeleteRequested(GdkEvent*)
    {
        ++requests;
        throw Exception("The window refuses to close");
    }

    int requests = 0;
};

// Fails whenever the layout moves or sizes it.
class TUnplaceableControl : public TGraphicControl
{
public:
    using TGraphicControl::TGraphicControl;
    void Paint(GtkWidget*, const GdkRectangle&) override {}

protected:
    void BoundsChanged(const TRect&) override { throw Exception("The control cannot be placed"); }
};

// Runs `action` once from the event loop, as the toolkit runs its own work.
void SoonInTheLoop(std::function<void()> action)
{
    WhenIdle(std::move(action));
}

struct BoxWatch
{
    std::string message;
    bool shown = false;
    bool late = false;
};

// Runs the application's event loop as the program does. Once the failure box is up, notes the
// first line of its text, answers OK and ends the loop; gives up after a deadline.
BoxWatch RunUntilTheFailureBox()
{
    const TFailureBoxWatch watch(GTK_RESPONSE_OK, [] { Application->Terminate(); });
    Application->Run();
    const std::string& whole = watch.Box().text;
    return {whole.substr(0, whole.find('\n')), watch.Box().shown, watch.Late()};
}

int destroyed = 0;

void CountDestroy(GtkWidget*, gpointer)
{
    ++destroyed;
}

// A way into the components from the toolkit, failing.
struct FailingEntry
{
    std::string name;
    // Sets the failure up to happen during the loop's next pass; returns the check of what the
    // toolkit got back, run once the failure was reported.
    std::function<std::function<void()>()> arrange;
    std::string message;
};

const FailingEntry kFailingEntries[] = {
    {"DeleteEvent",
     [] {
         GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
         g_signal_connect(window, "destroy", G_CALLBACK(CountDestroy), nullptr);
         gtk_widget_realize(window);
         auto* refuser = new TCloseRefuser(Application, window);
         // The window manager's close request.
         GdkEvent* request = gdk_event_new(GDK_DELETE);
         request->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
         request->any.send_event = TRUE;
         gdk_event_put(request);
         gdk_event_free(request);
         destroyed = 0;
         return std::function<void()>([window, refuser] {
             EXPECT_EQ(refuser->requests, 1);
             // TRUE went back: the toolkit did not destroy the window on its own.
             EXPECT_EQ(destroyed, 0);
             gtk_widget_destroy(window);
         });
     },
     "The window refuses to close."},
    {"SizeAllocationOfAFormsClientArea",
     [] {
         auto* form = new TForm(Application);
         auto* control = new TUnplaceableControl(form);
         // Anchored on both sides: any client width resizes it.
         TDescriptionReader reader(*form, TFormClass{"TForm", {}, {}}, "TEST");
         reader.ApplyProperties(
             *control,
             ParseDescription("TUnplaceableControl c { Anchors = [akLeft, akRight] }", "TEST")
                 .properties);
         control->SetParent(form);
         // Made in the loop: realising the window allocates its client area.
         SoonInTheLoop([form] {
             form->HandleNeeded();
             GtkAllocation allocation{0, 0, 200, 100};
             gtk_widget_size_allocate(gtk_bin_get_child(GTK_BIN(form->Handle())), &allocation);
         });
         return std::function<void()>([] {});
     },
     "The control cannot be placed."},
    {"AMenuItemsActivate",
     [] {
         auto* item = new TMenuItem(Application);
         item->OnClick = [](TObject*) { throw Exception("The command failed"); };
         GtkWidget* widget = item->Handle();
         SoonInTheLoop([widget] { gtk_menu_item_activate(GTK_MENU_ITEM(widget)); });
         return std::function<void()>([] {});
     },
     "The command failed."},
};

void PrintTo(const FailingEntry& entry, std::ostream* out)
{
    *out << entry.name;
}

class AFailingHandler : public ApplicationTest, public testing::WithParamInterface<FailingEntry>
{
};

TEST_P(AFailingHandler, GivesTheToolkitItsFallbackAndIsReportedAfterThePass)
{
    const std::function<void()> check = GetParam().arrange();
    const BoxWatch box = RunUntilTheFailureBox();
    ASSERT_FALSE(box.late) << "no failure box";
    EXPECT_EQ(box.message, GetParam().message);
    check();
}

INSTANTIATE_TEST_SUITE_P(Bridge, AFailingHandler, testing::ValuesIn(kFailingEntries),
                         [](const auto& instance) { return instance.param.name; });

// Holds a reference of its own on each object it is given, and counts their finalisations.
struct HeldObjects
{
    std::vector<GObject*> objects;
    FinalizeCounter finalized;

    void Hold(gpointer object)
    {
        finalized.Watch(object);
        objects.push_back(G_OBJECT(g_object_ref(object)));
    }
};

// A component of the main form that goes, and the toolkit objects it owns or connects to.
struct DestroyedComponent
{
    std::string name;
    std::function<TComponent*()> component;
    std::function<std::vector<gpointer>()> objects;
};

const DestroyedComponent kDestroyedComponents[] = {
    {"TheList", [] { return frmMain->lvVMs; },
     [] {
         GtkWidget* tree = frmMain->lvVMs->TreeView();
         return std::vector<gpointer>{frmMain->lvVMs->Handle(), tree,
                                      gtk_tree_view_get_model(GTK_TREE_VIEW(tree))};
     }},
    {"AMenuItem", [] { return frmMain->miMoveUp; },
     [] { return std::vector<gpointer>{frmMain->miMoveUp->Handle()}; }},
    {"ThePopupMenu", [] { return frmMain->pmVMS; },
     [] { return std::vector<gpointer>{frmMain->pmVMS->Handle()}; }},
    {"TheForm", [] { return frmMain; },
     [] {
         return std::vector<gpointer>{
             frmMain->Handle(), gtk_bin_get_child(GTK_BIN(frmMain->Handle())),
             frmMain->lvVMs->TreeView(), frmMain->pmVMS->Handle(), frmMain->miMoveUp->Handle()};
     }},
};

void PrintTo(const DestroyedComponent& component, std::ostream* out)
{
    *out << component.name;
}

class OnceAComponentIsDestroyed : public ApplicationTest,
                                  public testing::WithParamInterface<DestroyedComponent>
{
};

TEST_P(OnceAComponentIsDestroyed, NoCallbackReachesItAndItsObjectsAreFinalisedOnce)
{
    ShowMainForm();
    // The menu's widgets exist once it was first opened.
    frmMain->pmVMS->Handle();

    TComponent* component = GetParam().component();
    std::vector<const void*> going{component};
    for (const TComponent* owned : component->Components())
        going.push_back(owned);
    HeldObjects held;
    for (gpointer object : GetParam().objects())
        held.Hold(object);
    delete component;
    if (component == frmMain)
        frmMain = nullptr;
    EXPECT_EQ(Application->MainForm(), frmMain);
    for (GObject* object : held.objects)
        for (const void* gone : going)
            EXPECT_EQ(g_signal_handler_find(object, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                            const_cast<void*>(gone)),
                      0u)
                << G_OBJECT_TYPE_NAME(object) << " still calls a destroyed component";
    EXPECT_EQ(held.finalized.Count(), 0) << "an object went while still held here";
    for (GObject* object : held.objects)
        g_object_unref(object);
    EXPECT_EQ(held.finalized.Count(), static_cast<int>(held.objects.size()));
}

INSTANTIATE_TEST_SUITE_P(Bridge, OnceAComponentIsDestroyed, testing::ValuesIn(kDestroyedComponents),
                         [](const auto& instance) { return instance.param.name; });

using EventLoop = ApplicationTest;

TEST_F(EventLoop, ThePassThatTerminatesStillFinishesTheEventsAlreadyPending)
{
    // Both are ready before the loop starts; the more urgent one ends the program, as Escape
    // does, and the other must still be handled before the loop stops.
    bool laterHandled = false;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer) -> gboolean {
            Application->Terminate();
            return FALSE;
        },
        nullptr, nullptr);
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return FALSE;
        },
        &laterHandled, nullptr);
    Application->Run();
    EXPECT_TRUE(laterHandled);
}

TEST_F(EventLoop, ThePassThatTerminatesEndsThoughASourceIsAlwaysReady)
{
    // An idle that arms itself again for ever, as a theme engine's may. Should the loop not end,
    // it gives up after far more runs than a bounded last pass makes, so that the test fails
    // rather than hangs.
    struct Spinner
    {
        long runsAfterTerminate = 0;
        bool gaveUp = false;
    } spinner;
    const guint spin = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* state = static_cast<Spinner*>(data);
            if (!Application->Terminated())
                return TRUE;
            state->gaveUp = ++state->runsAfterTerminate > 1000000;
            return state->gaveUp ? FALSE : TRUE;
        },
        &spinner);
    g_idle_add(
        [](gpointer) -> gboolean {
            Application->Terminate();
            return FALSE;
        },
        nullptr);
    Application->Run();
    EXPECT_FALSE(spinner.gaveUp) << "the last pass ran on after the program was terminated";
    EXPECT_GT(spinner.runsAfterTerminate, 0) << "what was ready still ran";
    if (!spinner.gaveUp)
        g_source_remove(spin);
}

} // namespace
