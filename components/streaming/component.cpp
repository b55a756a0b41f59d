/*
 * Keeps the ownership tree and the watch links between components consistent as components come
 * and go. An owner lists its components in creation order and deletes them from the back. A watch
 * is recorded on both sides, so whichever end goes first removes itself from the other.
 */
#include "components/streaming/component.h"

#include <algorithm>
#include <utility>

namespace components {

namespace {

void Erase(std::vector<TComponent*>& components, TComponent* component)
{
    components.erase(std::remove(components.begin(), components.end(), component),
                     components.end());
}

} // namespace

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    destroying_ = true;
    for (TComponent* linked : std::exchange(watched_, {}))
        Erase(linked->watchers_, this);
    for (TComponent* watcher : std::exchange(watchers_, {})) {
        Erase(watcher->watched_, this);
        // Derived parts of this object are already destroyed here, so a watcher can compare or
        // drop the reference but not use it as its former class.
        watcher->RemovalNotice(*this);
    }
    connections_.DisconnectAll();
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
}

void TComponent::WatchRemovalOf(TComponent& linked)
{
    if (&linked == this || std::find(watched_.begin(), watched_.end(), &linked) != watched_.end())
        return;
    watched_.push_back(&linked);
    linked.watchers_.push_back(this);
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    for (TComponent* component : components_)
        if (component->name_ == name)
            return component;
    return nullptr;
}

bool TComponent::AdoptChild(TComponent&)
{
    return false;
}

void TComponent::DestroyComponents()
{
    destroying_ = true;
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        // Already off the list, the component must not call back into RemoveComponent from its
        // destructor.
        last->owner_ = nullptr;
        delete last;
    }
}

void TComponent::RemoveComponent(TComponent* component)
{
    Erase(components_, component);
}

} // namespace components
