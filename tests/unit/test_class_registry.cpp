// The reader knows the component classes only through the registry: a library of components
// registers its own, and descriptions name them without the reader knowing any of them.
#include "components/core/exception.h"
#include "components/streaming/class_registry.h"
#include "components/streaming/component.h"
#include "components/streaming/description_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

using namespace components;

namespace {

// Registers small component classes by name and has a TDescriptionReader build a tree from a
// description text, so that the tests see which class each name produced. Read parses and reads in
// one step and turns an EReadError into its message, an empty string meaning success.
// Registrations outlast a single test, so those that need TBox register it themselves, and the one
// that ends on a different class puts TBox back.
class TBox : public TComponent
{
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TBox"; }
    bool AdoptChild(TComponent&) override { return true; }
    const TPropertyTable& Properties() const override
    {
        // Built on the first call and shared by all boxes, TLargeBox included, and chained to the
        // base class's table.
        static const TPropertyTableOf<TBox> table(
            &TComponent::Properties(),
            {{"Size", [](TBox& box, const TDescriptionValue& value, TDescriptionReader& reader) {
                  box.size = reader.Integer(value, 0, 9);
              }}});
        return table;
    }

    int size = 0;
};

class TLargeBox : public TBox
{
public:
    using TBox::TBox;
    // The name is the only difference from TBox, so it alone shows which class was made.
    const char* ClassName() const override { return "TLargeBox"; }
};

class TTestRoot : public TComponent
{
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TTestRoot"; }
    bool AdoptChild(TComponent&) override { return true; }

    TBox* outer = nullptr;
    TBox* inner = nullptr;

    static const TFormClass& Class()
    {
        // The field names match the component names in kBoxes; through them the reader fills the
        // root's pointers.
        static const TFormClass info{
            "TTestRoot",
            {Field("outer", &TTestRoot::outer), Field("inner", &TTestRoot::inner)},
            {}};
        return info;
    }
};

constexpr std::string_view kBoxes = "TTestRoot root { TBox outer { Size = 3 TBox inner { } } }";

std::string Read(TTestRoot& root, std::string_view text)
{
    try {
        TDescriptionReader(root, TTestRoot::Class(), "TEST").Read(ParseDescription(text, "TEST"));
    } catch (const EReadError& failure) {
        return failure.Message();
    }
    return "";
}

TEST(ClassRegistry, TheReaderMakesTheRegisteredClassesByName)
{
    RegisterComponentClass<TBox>("TBox");
    TTestRoot root(nullptr);
    ASSERT_EQ(Read(root, kBoxes), "");
    ASSERT_NE(root.outer, nullptr);
    ASSERT_NE(root.inner, nullptr);
    EXPECT_EQ(root.outer->size, 3);
    // The root owns inner although it is nested in outer: nesting decides the parent, not the
    // owner.
    EXPECT_EQ(root.inner->Owner(), &root);
    EXPECT_STREQ(root.inner->ClassName(), "TBox");
}

TEST(ClassRegistry, ASecondRegistrationOfANameReplacesTheFirst)
{
    RegisterComponentClass<TBox>("TBox");
    RegisterComponentClass<TLargeBox>("TBox");
    TTestRoot root(nullptr);
    ASSERT_EQ(Read(root, kBoxes), "");
    EXPECT_STREQ(root.outer->ClassName(), "TLargeBox");
    RegisterComponentClass<TBox>("TBox");
}

TEST(ClassRegistry, ARegisteredNameIsListedOnceWhateverItsRegistrations)
{
    RegisterComponentClass<TBox>("TBox");
    RegisterComponentClass<TLargeBox>("TBox");
    RegisterComponentClass<TBox>("TBox");
    const std::vector<std::string> names = RegisteredClassNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "TBox"), 1);
}

TEST(ClassRegistry, AClassNobodyRegisteredIsAReadFailure)
{
    TTestRoot root(nullptr);
    EXPECT_EQ(Read(root, "TTestRoot root {\n  TSpeedButton outer { }\n}"),
              "TEST:2:16: unknown class 'TSpeedButton'");
    // Asked directly, the registry answers an unknown name with null instead of throwing.
    EXPECT_EQ(CreateComponentOfClass("TListView", &root), nullptr);
}

} // namespace
