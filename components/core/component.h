// Components: named objects that own other components and destroy them with themselves.
#pragma once

#include "components/core/object.h"

#include <string>
#include <vector>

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
    // Called once the whole description around this component has been read.
    virtual void Loaded() {}

protected:
    // Destroys the owned components, the most recently created first. Classes whose owned
    // components depend on their own state call this first thing in their destructor.
    void DestroyComponents();
    void MarkDestroying() { destroying_ = true; }

private:
    void RemoveComponent(TComponent* component);

    TComponent* owner_;
    std::string name_;
    std::vector<TComponent*> components_;
    bool destroying_ = false;
};
