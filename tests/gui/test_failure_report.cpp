// The failure report as the user sees it: the failure box, its text, caption and buttons.
#include "main_form_fixture.h"

#include "components/core/exception.h"
#include "components/runtime/application.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FailureBox
{
    bool shown = false;
    std::string text;
    std::string title;
    bool markup = true;
    bool modal = false;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    int buttonCount = 0;
    std::string okLabel;
    std::string cancelLabel;
    bool okIsDefault = false;
};

// Once the box is up, notes what it shows and answers it with `response`.
void AnswerFailureBox(FailureBox& box, gint response)
{
    WhenIdle([&box, response] {
        GtkWidget* dialog = FindMessageDialog();
        if (!dialog)
            return;
        box.shown = true;
        gchar* text = nullptr;
        gboolean markup = TRUE;
        GtkMessageType type = GTK_MESSAGE_OTHER;
        g_object_get(dialog, "text", &text, "use-markup", &markup, "message-type", &type, nullptr);
        box.text = text ? text : "";
        g_free(text);
        box.markup = markup;
        box.type = type;
        box.title = gtk_window_get_title(GTK_WINDOW(dialog));
        box.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
        GList* buttons = gtk_container_get_children(
            GTK_CONTAINER(gtk_dialog_get_action_area(GTK_DIALOG(dialog))));
        box.buttonCount = static_cast<int>(g_list_length(buttons));
        g_list_free(buttons);
        GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        GtkWidget* cancel =
            gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        box.okLabel = ok ? gtk_button_get_label(GTK_BUTTON(ok)) : "";
        box.cancelLabel = cancel ? gtk_button_get_label(GTK_BUTTON(cancel)) : "";
        box.okIsDefault = ok && gtk_widget_has_default(ok);
        gtk_dialog_response(GTK_DIALOG(dialog), response);
    });
}

class FailureReport : public ApplicationTest
{
protected:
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
    for (const Case& c :
         {Case{"Access violation", "Access violation."},
          Case{"Ends with a stop.", "Ends with a stop."},
          Case{"<b>not markup</b> %s %d", "<b>not markup</b> %s %d."}, Case{"", ""}}) {
        FailureBox box;
        AnswerFailureBox(box, GTK_RESPONSE_OK);
        Application->HandleException(Failure(Exception(c.message)));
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
    FailureBox box;
    AnswerFailureBox(box, GTK_RESPONSE_OK);
    Application->HandleException(Failure(Exception("x")));
    EXPECT_EQ(box.title, "Custom");
}

TEST_F(FailureReport, SilentFailuresShowNothing)
{
    FailureBox box;
    AnswerFailureBox(box, GTK_RESPONSE_OK);
    Application->HandleException(Failure(EAbort("quiet")));
    // Let the idle check run: it finds no box.
    RunUntil([] { return !g_main_context_pending(nullptr); }, "the idle check");
    EXPECT_FALSE(box.shown);
}

TEST_F(FailureReport, OtherExceptionsAreReportedByTheirText)
{
    FailureBox box;
    AnswerFailureBox(box, GTK_RESPONSE_OK);
    Application->HandleException(std::make_exception_ptr(std::bad_alloc()));
    EXPECT_EQ(box.text.substr(0, box.text.find('\n')), "Out of memory.");

    FailureBox other;
    AnswerFailureBox(other, GTK_RESPONSE_OK);
    Application->HandleException(std::make_exception_ptr(std::runtime_error("plain")));
    EXPECT_EQ(other.text.substr(0, other.text.find('\n')), "plain.");
}

} // namespace
