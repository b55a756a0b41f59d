/*
 * Keeps the ownership tree: a component joins its owner's list when constructed and, if deleted on
 * its own, takes itself off again.
 */
#include "components/core/component.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    destroying_ = true;
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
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
        // Unlinked on both sides before the delete, so its destructor does not call back into
        // RemoveComponent. The list is read afresh each turn, as a destructor may change it.
        TComponent* last = components_.back();
        components_.pop_back();
        last->owner_ = nullptr;
        delete last;
    }
}

void TComponent::RemoveComponent(TComponent* component)
{
    components_.erase(std::remove(components_.begin(), components_.end(), component),
                      components_.end());
}
