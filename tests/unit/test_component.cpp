// Ownership: a component destroys what it owns, the most recently created first.
#include "components/streaming/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace components;

namespace {

class TRecorded : public TComponent
{
public:
    TRecorded(TComponent* owner, std::string name, std::vector<std::string>& log)
        : TComponent(owner), log_(log)
    {
        SetName(std::move(name));
    }
    ~TRecorded() override { log_.push_back(Name()); }

private:
    std::vector<std::string>& log_;
};

TEST(Component, DestroysWhatItOwnsMostRecentFirst)
{
    std::vector<std::string> log;
    auto* owner = new TRecorded(nullptr, "owner", log);
    auto* first = new TRecorded(owner, "first", log);
    new TRecorded(first, "first's own", log);
    new TRecorded(owner, "second", log);
    new TRecorded(owner, "third", log);
    EXPECT_EQ(owner->Components().size(), 3u);
    EXPECT_EQ(owner->FindComponent("second")->Owner(), owner);
    delete owner;
    // The owner's own destructor body runs first; then its components, newest first, each
    // with what it owns.
    EXPECT_EQ(log, (std::vector<std::string>{"owner", "third", "second", "first", "first's own"}));
}

TEST(Component, AComponentDestroyedOnItsOwnLeavesItsOwner)
{
    std::vector<std::string> log;
    TRecorded owner(nullptr, "owner", log);
    auto* child = new TRecorded(&owner, "child", log);
    new TRecorded(&owner, "other", log);
    delete child;
    ASSERT_EQ(owner.Components().size(), 1u);
    EXPECT_EQ(owner.Components()[0]->Name(), "other");
    EXPECT_EQ(owner.FindComponent("child"), nullptr);
}

// Holds links to components it does not own, dropped on their removal notice.
class TLinking : public TComponent
{
public:
    using TComponent::TComponent;
    void Link(TComponent& other)
    {
        links.push_back(&other);
        WatchRemovalOf(other);
    }
    std::vector<TComponent*> links;

protected:
    void RemovalNotice(TComponent& component) override { std::erase(links, &component); }
};

TEST(Component, ALinkedComponentsRemovalNoticeClearsTheLink)
{
    TComponent owner(nullptr);
    auto* linking = new TLinking(&owner);
    auto* first = new TComponent(&owner);
    auto* second = new TComponent(&owner);
    linking->Link(*first);
    linking->Link(*second);
    delete second;
    EXPECT_EQ(linking->links, (std::vector<TComponent*>{first}));
    delete first;
    EXPECT_EQ(linking->links, (std::vector<TComponent*>{}));
}

TEST(Component, AWatcherDestroyedFirstGetsNoNotice)
{
    TComponent owner(nullptr);
    auto* linking = new TLinking(&owner);
    auto* linked = new TComponent(&owner);
    linking->Link(*linked);
    delete linking;
    // Had the watch outlived the watcher, this would call into freed memory.
    delete linked;
    EXPECT_TRUE(owner.Components().empty());
}

} // namespace
