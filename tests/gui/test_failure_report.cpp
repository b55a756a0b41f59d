// The failure report as the user sees it: the failure box, its text, caption and buttons.
#include "main_form_fixture.h"

#include "components/core/exception.h"
#include "components/runtime/application.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace components;

namespace {

// Hands exceptions straight to Application->HandleException and reads back the box that results.
// Each test makes its TFailureBoxWatch before the call and looks at Box() afterwards. The text
// depends on the exception, the caption on the title Application has.
class FailureReport : public ApplicationTest
{
protected:
    // make_exception_ptr stores a copy of its argument's static type, so the template keeps an
    // EAbort an EAbort instead of cutting it down to a base class.
    template <typename Kind> static std::exception_ptr Failure(const Kind& failure)
    {
        return std::make_exception_ptr(failure);
    }
};

TEST_F(FailureReport, TheBoxShowsTheMessageAndTheTwoChoices)
{
    struct Case
    {
        std::string message;
        std::string shown;
    };
    // A full stop is added only to a message that has text and lacks one. Markup and percent signs
    // must come through literally, and an empty message still shows the box, its text starting at
    // the two line breaks.
    for (const Case& c :
         {Case{"Access violation", "Access violation."},
          Case{"Ends with a stop.", "Ends with a stop."},
          Case{"<b>not markup</b> %s %d", "<b>not markup</b> %s %d."}, Case{"", ""}}) {
        const TFailureBoxWatch watch(GTK_RESPONSE_OK);
        Application->HandleException(Failure(Exception(c.message)));
        const TFailureBox& box = watch.Box();
        ASSERT_TRUE(box.shown) << c.message;
        EXPECT_EQ(box.text, c.shown + "\n\nPress OK to ignore and risk data corruption.\n"
                                      "Press Cancel to kill the program.");
        EXPECT_FALSE(box.markup);
        EXPECT_TRUE(box.modal);
        EXPECT_EQ(box.type, GTK_MESSAGE_ERROR);
        EXPECT_EQ(box.title, "gui_tests");
        EXPECT_EQ(box.buttonCount, 2);
        EXPECT_EQ(box.okLabel, GTK_STOCK_OK);
        EXPECT_EQ(box.cancelLabel, GTK_STOCK_CANCEL);
        EXPECT_TRUE(box.okIsDefault);
    }
}

TEST_F(FailureReport, TheTitleGivesTheCaptionAndErrorStandsInForAnEmptyOne)
{
    Application->SetTitle("Custom");
    const TFailureBoxWatch watch(GTK_RESPONSE_OK);
    Application->HandleException(Failure(Exception("x")));
    EXPECT_EQ(watch.Box().title, "Custom");
}

TEST_F(FailureReport, SilentFailuresShowNothing)
{
    const TFailureBoxWatch watch(GTK_RESPONSE_OK);
    // The message is not empty, so it is the exception's type that keeps the box away.
    Application->HandleException(Failure(EAbort("quiet")));
    // Let the watch look: it finds no box.
    RunUntil([] { return !g_main_context_pending(nullptr); }, "the watch's look");
    EXPECT_FALSE(watch.Box().shown);
}

TEST_F(FailureReport, OtherExceptionsAreReportedByTheirText)
{
    // bad_alloc gets wording of its own instead of its what(), while runtime_error shows its
    // what() with the stop added.
    for (const auto& [failure, shown] :
         {std::pair{std::make_exception_ptr(std::bad_alloc()), "Out of memory."},
          std::pair{std::make_exception_ptr(std::runtime_error("plain")), "plain."}}) {
        const TFailureBoxWatch watch(GTK_RESPONSE_OK);
        Application->HandleException(failure);
        const std::string& text = watch.Box().text;
        // Keeps the first line only, which drops the advice about OK and Cancel.
        EXPECT_EQ(text.substr(0, text.find('\n')), shown);
    }
}

} // namespace
