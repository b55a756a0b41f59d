// Components: named objects that own other components and destroy them with themselves.
#pragma once

#include "components/core/object_ref.h"
#include "components/core/signal_connections.h"
#include "components/streaming/persistent.h"

#include <string>
#include <vector>

namespace components {

class TComponent : public TPersistent
{
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    const char* ClassName() const override { return "TComponent"; }

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }
    TComponent* FindComponent(const std::string& name) const;
    // True from the start of destruction on: callbacks must no longer reach the component.
    bool Destroying() const { return destroying_; }

    // Takes a component that the description nests inside this one. Returns false when this
    // component cannot hold one of that kind.
    virtual bool AdoptChild(TComponent& child);
    // True for a component that only a holder of its own kind can take (a menu item: a menu).
    virtual bool NeedsHolder() const { return false; }
    // Called once the whole description around this component has been read.
    virtual void Loaded() {}

    // Asks for a removal notice (RemovalNotice) when `linked` is destroyed: for components that
    // refer to others they do not own. The request ends when either of the two goes.
    void WatchRemovalOf(TComponent& linked);

    // Keeps a signal connection made for this component (ConnectSignal does): cut when the
    // component is destroyed, before its toolkit object goes, so no callback reaches it after.
    void HoldConnection(gpointer instance, gulong handler) { connections_.Add(instance, handler); }

protected:
    // Destroys the owned components, the most recently created first. Classes whose owned
    // components depend on their own state call this first thing in their destructor.
    void DestroyComponents();
    void MarkDestroying() { destroying_ = true; }
    // A component this one watches (WatchRemovalOf) is being destroyed: drop every reference to
    // it.
    virtual void RemovalNotice(TComponent& /*component*/) {}
    // Takes over the toolkit object the component shows itself through (its widget). It is
    // destroyed and released after every other part of the component, once the component's
    // signal connections are cut.
    void AdoptToolkitObject(gpointer object)
    {
        toolkitObject_ =
            TObjectRef<GObject, TRelease::DisposeFirst>::Adopt(static_cast<GObject*>(object));
    }

private:
    void RemoveComponent(TComponent* component);

    // First, so that it goes last.
    TObjectRef<GObject, TRelease::DisposeFirst> toolkitObject_;
    TComponent* owner_;
    std::string name_;
    std::vector<TComponent*> components_;
    // Those this component watches, and those that watch it.
    std::vector<TComponent*> watched_;
    std::vector<TComponent*> watchers_;
    TSignalConnections connections_;
    bool destroying_ = false;
};

} // namespace components
