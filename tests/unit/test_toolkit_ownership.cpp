// Owned toolkit references and signal connections, on plain GObjects: each reference given back
// exactly once, and no signal reaching a component once it is destroyed.
#include "components/core/guarded_call.h"
#include "components/core/object_ref.h"
#include "components/streaming/component.h"
#include "components/streaming/component_signals.h"

#include "../common/finalize_counter.h"

#include <gtest/gtest.h>

using namespace components;

namespace {

// Follows references to plain GObjects through holders and components, and checks that signal
// handlers end with the component they call. A FinalizeCounter shows when a watched object is
// finalised, while EmitNotify raises a signal that TListener counts here. The count lives outside
// the listener so that it can be read after the listener is deleted; tests that read it set it to
// 0 first.
int notices = 0;

class TListener : public TComponent
{
public:
    using TComponent::TComponent;
    void Notified(GParamSpec*) { ++notices; }
    using TComponent::AdoptToolkitObject;
};

// A plain GObject has no properties of its own, so the signal is emitted by hand with a parameter
// description made for the purpose.
void EmitNotify(gpointer object)
{
    GParamSpec* sizeProperty =
        g_param_spec_int("size", nullptr, nullptr, 0, 9, 0, G_PARAM_READWRITE);
    // A new GParamSpec is floating; sinking it makes the reference ours, which the unref below
    // gives back.
    g_param_spec_ref_sink(sizeProperty);
    g_signal_emit_by_name(object, "notify", sizeProperty);
    g_param_spec_unref(sizeProperty);
}

GObject* NewObject(GType type)
{
    return static_cast<GObject*>(g_object_new(type, nullptr));
}

TEST(ObjectRef, EachWayOfMakingOneHoldsOneReferenceAndGivesItBackOnce)
{
    struct Case
    {
        const char* what;
        GType type;
        // Adopting sinks a floating reference, leaving the caller none, but adds one to an object
        // already held: the count goes from 1 to 2, and the caller's 1 remains after the holder is
        // gone.
        bool adopt;
        // References the maker's caller still holds once the holder has its own.
        int callerReferences;
    };
    for (const Case& c : {Case{"adopting a floating object", G_TYPE_INITIALLY_UNOWNED, true, 0},
                          Case{"adopting an object held elsewhere", G_TYPE_OBJECT, true, 1},
                          Case{"taking over a reference", G_TYPE_OBJECT, false, 0}}) {
        SCOPED_TRACE(c.what);
        FinalizeCounter finalized;
        GObject* object = NewObject(c.type);
        finalized.Watch(object);
        {
            TObjectRef<GObject> held = c.adopt ? TObjectRef<GObject>::Adopt(object)
                                               : TObjectRef<GObject>::TakeOver(object);
            EXPECT_FALSE(g_object_is_floating(held.Get()));
            TObjectRef<GObject> moved = std::move(held);
            EXPECT_FALSE(held); // NOLINT(bugprone-use-after-move): left empty
            EXPECT_EQ(moved.Get(), object);
        }
        // Only the holder moved into gives a reference back; the emptied one must not, or the
        // object would lose two.
        EXPECT_EQ(finalized.Count(), c.callerReferences == 0 ? 1 : 0);
        for (int i = 0; i < c.callerReferences; ++i)
            g_object_unref(object);
        EXPECT_EQ(finalized.Count(), 1);
    }
}

TEST(ObjectRef, AssigningOrResettingGivesBackTheOldObjectAtOnce)
{
    FinalizeCounter finalized;
    TObjectRef<GObject> held = TObjectRef<GObject>::TakeOver(NewObject(G_TYPE_OBJECT));
    finalized.Watch(held.Get());
    held = TObjectRef<GObject>::TakeOver(NewObject(G_TYPE_OBJECT));
    EXPECT_EQ(finalized.Count(), 1);
    // The counter is put on the second object too, so the total reaches 2 only when both are gone.
    finalized.Watch(held.Get());
    held.Reset();
    EXPECT_EQ(finalized.Count(), 2);
    EXPECT_FALSE(held);
}

TEST(ObjectRef, OnlyAHolderThatDisposesFirstDisposesAnObjectStillReferencedElsewhere)
{
    // Weak references are notified when an object is disposed, before it is finalised.
    int disposals = 0;
    const GWeakNotify disposed = [](gpointer count, GObject*) { ++*static_cast<int*>(count); };
    GObject* object = NewObject(G_TYPE_OBJECT);
    g_object_weak_ref(object, disposed, &disposals);
    // A second reference keeps the object alive: the plain holder takes the count from 2 to 1, so
    // nothing is disposed.
    g_object_ref(object);
    TObjectRef<GObject>::TakeOver(object).Reset();
    EXPECT_EQ(disposals, 0);
    g_object_ref(object);
    // Here disposal runs although a reference remains, which notifies the weak reference; the
    // holder then drops only its own, leaving 1.
    TObjectRef<GObject, TRelease::DisposeFirst>::TakeOver(object).Reset();
    EXPECT_EQ(disposals, 1);
    EXPECT_EQ(object->ref_count, 1U);
    g_object_unref(object);
}

TEST(SignalConnections, NoSignalReachesAComponentOnceItIsDestroyed)
{
    GObject* source = NewObject(G_TYPE_OBJECT);
    auto* listener = new TListener(nullptr);
    // Connected twice on purpose: one emission counts 2, and deleting the listener has to cut both
    // handlers.
    ConnectSignal<&TListener::Notified>(source, "notify", listener);
    ConnectSignal<&TListener::Notified>(source, "notify", listener);
    notices = 0;
    EmitNotify(source);
    EXPECT_EQ(notices, 2);
    delete listener;
    EmitNotify(source);
    EXPECT_EQ(notices, 2);
    g_object_unref(source);
}

TEST(SignalConnections, ASourceFinalisedFirstLeavesNothingToCut)
{
    FinalizeCounter finalized;
    GObject* source = NewObject(G_TYPE_OBJECT);
    finalized.Watch(source);
    auto* listener = new TListener(nullptr);
    ConnectSignal<&TListener::Notified>(source, "notify", listener);
    // This is the only reference, so the source is finalised while the listener still lives;
    // deleting the listener afterwards must not touch it.
    g_object_unref(source);
    EXPECT_EQ(finalized.Count(), 1);
    delete listener;
}

TEST(SignalConnections, TheToolkitObjectGoesAfterTheConnectionsAreCut)
{
    // The component's own object, connected to the component: destroying the component disposes
    // the object, which emits nothing the component could still receive.
    FinalizeCounter finalized;
    auto* listener = new TListener(nullptr);
    GObject* own = NewObject(G_TYPE_INITIALLY_UNOWNED);
    finalized.Watch(own);
    // The listener takes over the floating reference, so the test never unrefs the object itself.
    listener->AdoptToolkitObject(own);
    ConnectSignal<&TListener::Notified>(own, "notify", listener);
    notices = 0;
    EmitNotify(own);
    delete listener;
    // The 1 comes from the emission above; destroying the listener and its object adds none.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(finalized.Count(), 1);
}

} // namespace
