// Links between components that do not own each other (a control's popup menu, a list's image
// list, a menu's items) are dropped when the linked component is destroyed, whichever goes.
#include "components/controls/control_classes.h"
#include "components/controls/form.h"
#include "components/controls/list_view.h"
#include "components/controls/menu.h"
#include "components/pictures/image_list.h"
#include "components/streaming/description_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace components;

namespace {

// The form that the description below is read into. The reader fills the pointers through the
// field table, so each name has to agree in the table and in the text.
class TLinkForm : public TForm
{
public:
    using TForm::TForm;
    const char* ClassName() const override { return "TLinkForm"; }

    TListView* lvItems = nullptr;
    TImageList* imlItems = nullptr;
    TPopupMenu* pmItems = nullptr;
    TMenuItem* miFirst = nullptr;
    TMenuItem* miSecond = nullptr;

    // The table is built once, on the first call, and every later call returns the same object.
    static const TFormClass& Class()
    {
        static const TFormClass info{
            "TLinkForm",
            {Field("lvItems", &TLinkForm::lvItems), Field("imlItems", &TLinkForm::imlItems),
             Field("pmItems", &TLinkForm::pmItems), Field("miFirst", &TLinkForm::miFirst),
             Field("miSecond", &TLinkForm::miSecond)},
            {}};
        return info;
    }
};

// The list names pmItems and imlItems before either is described, so reading also covers links to
// components that come later in the text.
constexpr std::string_view kLinked = R"(
TLinkForm frmLinks {
  TListView lvItems { PopupMenu = pmItems SmallImages = imlItems }
  TImageList imlItems { }
  TPopupMenu pmItems {
    TMenuItem miFirst { Caption = "First" }
    TMenuItem miSecond { Caption = "Second" }
  }
}
)";

TEST(ComponentLinks, ALinkIsDroppedWhenTheLinkedComponentGoes)
{
    struct Case
    {
        std::string destroyed;
        // A function rather than a pointer, because each case gets its own form and the component
        // exists only once that form has been read.
        std::function<TComponent*(TLinkForm&)> component;
        // What is left of the links afterwards, read from the components still there.
        std::function<void(TLinkForm&)> check;
    };
    const Case cases[] = {
        {"the popup menu", [](TLinkForm& form) { return form.pmItems; },
         [](TLinkForm& form) {
             EXPECT_EQ(form.lvItems->PopupMenu(), nullptr);
             // The other link must survive: destroying one component may clear only the links that
             // point to it.
             EXPECT_EQ(form.lvItems->SmallImages(), form.imlItems);
         }},
        {"the image list", [](TLinkForm& form) { return form.imlItems; },
         [](TLinkForm& form) {
             EXPECT_EQ(form.lvItems->SmallImages(), nullptr);
             EXPECT_EQ(form.lvItems->PopupMenu(), form.pmItems);
         }},
        {"a menu item", [](TLinkForm& form) { return form.miFirst; },
         [](TLinkForm& form) {
             // Stops here on a wrong size, so that the index below cannot run past the end. The
             // second item has moved up to position 0.
             ASSERT_EQ(form.pmItems->Items().size(), 1u);
             EXPECT_EQ(form.pmItems->Items()[0], form.miSecond);
         }},
        {"the list (the linking side)", [](TLinkForm& form) { return form.lvItems; },
         [](TLinkForm& form) {
             // Destroyed after the list, the menu and the image list notify no one.
             delete form.pmItems;
             delete form.imlItems;
             // Five components were read in and three are gone, the list, the menu and the image
             // list. The two menu items remain, as deleting their menu does not delete them.
             EXPECT_EQ(form.Components().size(), 2u);
         }},
    };
    RegisterControlClasses();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destroyed);
        // Made anew for each case, because a case destroys parts of it.
        TLinkForm form(nullptr);
        TDescriptionReader(form, TLinkForm::Class(), "TEST")
            .Read(ParseDescription(kLinked, "TEST"));
        // The links must exist first, or finding them null after the deletion would prove nothing.
        ASSERT_EQ(form.lvItems->PopupMenu(), form.pmItems);
        ASSERT_EQ(form.lvItems->SmallImages(), form.imlItems);
        ASSERT_EQ(form.pmItems->Items().size(), 2u);
        // Deleted directly while the form still lists it. The form has to forget it, or its own
        // destruction at the end of the pass would reach a component already gone.
        delete c.component(form);
        c.check(form);
    }
}

} // namespace
