// The application object's report of failures that arrive while it is being destroyed.
#include "components/core/exception.h"
#include "components/core/guarded_call.h"
#include "components/runtime/application.h"

#include <gtest/gtest.h>

#include <string>

using namespace components;

namespace {

// Its destruction runs a callback that fails, as a toolkit signal emitted by a dying widget can.
class TFailsWhenDestroyed : public TComponent
{
public:
    using TComponent::TComponent;
    ~TFailsWhenDestroyed() override
    {
        GuardedCall([] { throw Exception("Failed while the forms went away"); });
    }
};

class ApplicationDestroyed : public testing::Test
{
protected:
    void SetUp() override { Application = new TApplication(nullptr); }
    void TearDown() override { Application = nullptr; }

    // Destroys the application; returns what it printed.
    static std::string Destroy()
    {
        testing::internal::CaptureStdout();
        delete Application;
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(ApplicationDestroyed, AFailureRaisedDuringItsDestructionIsReported)
{
    new TFailsWhenDestroyed(Application);
    const std::string printed = Destroy();
    EXPECT_NE(printed.find("TApplication.HandleException Failed while the forms went away\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find(":\nFailed while the forms went away.\n"), std::string::npos) << printed;
}

TEST_F(ApplicationDestroyed, AFailureLeftWaitingForAPassIsReported)
{
    Application->CallbackFailed(std::make_exception_ptr(Exception("No pass came")));
    const std::string printed = Destroy();
    EXPECT_NE(printed.find(":\nNo pass came.\n"), std::string::npos) << printed;
}

} // namespace
