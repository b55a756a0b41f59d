// Ownership: a component destroys what it owns, the most recently created first.
#include "components/core/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

} // namespace
