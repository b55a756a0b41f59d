// The throw site a failure records: the code that made it, whatever the optimisation level (this
// file is compiled unoptimised, where the constructors that a kind inherits are real functions).
#include "components/core/code_symbols.h"
#include "components/core/exception.h"

#include <gtest/gtest.h>

#include <string>

using namespace components;

// Two levels of inherited constructors between the throw and Exception's own.
class EOuterKind : public EReadError
{
public:
    using EReadError::EReadError;
};

[[gnu::noinline]] void ThrowsTheBase()
{
    throw Exception("base");
}

[[gnu::noinline]] void ThrowsADerivedKind()
{
    throw EOuterKind("derived");
}

namespace {

template <typename Thrower> std::string SiteOf(Thrower thrower)
{
    try {
        thrower();
    } catch (const Exception& failure) {
        return DescribeCodeAddress(reinterpret_cast<const void*>(failure.Site()));
    }
    return "nothing thrown";
}

TEST(ExceptionSite, IsInTheFunctionThatRaisedTheFailure)
{
    EXPECT_EQ(SiteOf(ThrowsTheBase).rfind("ThrowsTheBase()+", 0), 0u) << SiteOf(ThrowsTheBase);
    EXPECT_EQ(SiteOf(ThrowsADerivedKind).rfind("ThrowsADerivedKind()+", 0), 0u)
        << SiteOf(ThrowsADerivedKind);
}

} // namespace
