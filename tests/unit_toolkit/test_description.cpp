// Reading form descriptions: the text format, and building components from it by name.
#include "components/controls/control_classes.h"
#include "components/controls/form.h"
#include "components/controls/list_view.h"
#include "components/controls/menu.h"
#include "components/controls/speed_button.h"
#include "components/streaming/class_registry.h"
#include "components/streaming/description_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace components;

namespace {

// Turns description text into a form and checks both the result and the failure reported when that
// is impossible. Text goes through ParseDescription into a tree of nodes, and TDescriptionReader
// then applies the tree to a TTestForm, using the table from Class() to fill fields and bind
// handlers by name. Read runs both steps, and ReadFailure turns an EReadError from either into a
// string that the tables of cases compare. Control classes have to be registered before a tree is
// read, so Read does that first. The last test stops at the parser and needs no form.
class TTestForm : public TForm
{
public:
    using TForm::TForm;
    const char* ClassName() const override { return "TTestForm"; }

    // Both pointers start null and are filled by the reader through the table in Class(). A
    // description that lacks either component is refused, so after a successful read neither is
    // null.
    TSpeedButton* btnGo = nullptr;
    TListView* lvItems = nullptr;
    int clicks = 0;

    void btnGoClick(TObject*) { ++clicks; }
    // Clearing the key leaves a trace the caller can see, which shows that the event passes the
    // key by reference. Its parameters differ from those of btnGoClick, so binding it to OnClick
    // has to fail.
    void lvItemsKeyDown(TObject*, TWord& key, TShiftState) { key = 0; }

    // The table ties the names used in descriptions to members of this class. A field or handler
    // left out of it is unknown to the reader even though the member exists. It is built on the
    // first call and shared by the readers after that.
    static const TFormClass& Class()
    {
        static const TFormClass info{
            "TTestForm",
            {Field("btnGo", &TTestForm::btnGo), Field("lvItems", &TTestForm::lvItems)},
            {Method("btnGoClick", &TTestForm::btnGoClick),
             Method("lvItemsKeyDown", &TTestForm::lvItemsKeyDown)}};
        return info;
    }
};

void Read(TTestForm& form, std::string_view text)
{
    // Runs on every read because any test may be the first to run, so registering the same classes
    // again has to be harmless.
    RegisterControlClasses();
    TDescriptionReader reader(form, TTestForm::Class(), "TEST");
    // The whole text is parsed before the reader's Read is entered. A syntax error near the end is
    // therefore reported before any component is built from the text.
    reader.Read(ParseDescription(text, "TEST"));
}

// Reads into a fresh form, so nothing is carried over from one case to the next. Only EReadError
// is caught; another exception type escapes and fails the test.
std::string ReadFailure(std::string_view text)
{
    TTestForm form(nullptr);
    try {
        Read(form, text);
    } catch (const EReadError& failure) {
        return failure.Message();
    }
    // A fixed text rather than an empty one, so that a case can expect success by naming it and an
    // unexpected success is readable in the output.
    return "(read without failure)";
}

// As a raw string, its backslashes reach the parser unchanged, and undoing the escapes is the
// parser's work. The components pmItems and miFirst have no field in TTestForm, which is allowed;
// only the reverse, a field without a component, is a failure.
constexpr std::string_view kValid = R"(
# A form with every kind of value.
TTestForm frmTest {
  Caption = "Quote \" and backslash \\"
  Left = -10
  ClientWidth = 300
  ClientHeight = 200
  TListView lvItems {
    Anchors = [akLeft, akTop, akRight, akBottom]
    PopupMenu = pmItems            # named before it is made
    Columns = (
      item { Caption = "#" Width = 30 Alignment = taCenter }
      item { Caption = "Name" MinWidth = 150 AutoSize = true }
    )
    OnKeyDown = lvItemsKeyDown
  }
  TSpeedButton btnGo { Caption = "Go" Anchors = [] NumGlyphs = 2 OnClick = btnGoClick }
  TPopupMenu pmItems {
    TMenuItem miFirst { Caption = "First" }
  }
}
)";

TEST(DescriptionReader, BuildsComponentsBindsHandlersAndReferences)
{
    TTestForm form(nullptr);
    Read(form, kValid);
    EXPECT_EQ(form.Name(), "frmTest");
    EXPECT_EQ(form.Caption(), "Quote \" and backslash \\");
    EXPECT_EQ(form.DesignedBounds().left, -10);
    ASSERT_NE(form.lvItems, nullptr);
    ASSERT_NE(form.btnGo, nullptr);
    EXPECT_EQ(form.lvItems->Parent(), &form);
    EXPECT_EQ(form.btnGo->Caption(), "Go");
    // The description says Anchors = [], so an empty set has to be read as a value of its own.
    EXPECT_EQ(form.btnGo->Anchors(), TAnchors{});
    EXPECT_EQ(form.btnGo->NumGlyphs(), 2);
    EXPECT_EQ(form.lvItems->Anchors(), (TAnchors{akLeft, akTop, akRight, akBottom}));

    // No field of the form holds the menu, so it is looked up by name. The list view refers to it
    // before it is written, so the reference can only be settled once the menu exists.
    auto* menu = dynamic_cast<TPopupMenu*>(form.FindComponent("pmItems"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(form.lvItems->PopupMenu(), menu);
    ASSERT_EQ(menu->Items().size(), 1u);
    EXPECT_EQ(menu->Items()[0]->Caption(), "First");
    // Everything is owned by the form, in the order written.
    ASSERT_EQ(form.Components().size(), 4u);
    // The order is lvItems, btnGo, pmItems, miFirst: a nested component follows its parent. The
    // menu item belongs to the form's components as well as to its menu, while the two list
    // columns are not counted among the four.
    EXPECT_EQ(form.Components()[0], form.lvItems);
    EXPECT_EQ(form.Components()[3], menu->Items()[0]);

    ASSERT_EQ(form.lvItems->Columns().size(), 2u);
    EXPECT_EQ(form.lvItems->Columns()[0]->alignment, taCenter);
    EXPECT_EQ(form.lvItems->Columns()[1]->minWidth, 150);
    EXPECT_TRUE(form.lvItems->Columns()[1]->autoSize);

    // The handler is called through the event itself, which proves that the binding reaches this
    // form's method and not merely that something was assigned.
    ASSERT_TRUE(form.btnGo->OnClick);
    form.btnGo->OnClick(form.btnGo);
    EXPECT_EQ(form.clicks, 1);
    TWord key = 65;
    form.lvItems->OnKeyDown(form.lvItems, key, {});
    EXPECT_EQ(key, 0);
}

// Each case is a whole description with one mistake, apart from the one expected to succeed. The
// expected texts are fragments, and those starting with TEST: also fix the line and column.
TEST(DescriptionReader, FailuresNameWhatAndWhere)
{
    // Supplies the two components the form class demands, so that the mistake under test is the
    // one reported. It is 45 characters long and follows the 14 of "TTestForm f { ", so the next
    // text starts at column 60. The name x after "TNoSuchThing " is then at column 73, the
    // position expected below. Changing this string shifts those columns.
    const std::string kFields = "TListView lvItems { } TSpeedButton btnGo { } ";
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // Cases without kFields fail before the check for missing components is reached: on syntax, on
    // a number too large for 64 bits or on the wrong form class. For a bad property value the
    // position is that of the value: in "TTestForm f { Left = \"x\"" the quote is at column 22.
    // For a component that is unknown or misplaced it is that of its name.
    const Case cases[] = {
        {"TTestForm f { " + kFields + "TNoSuchThing x { } }",
         "TEST:1:73: unknown class 'TNoSuchThing'"},
        {"TTestForm f { " + kFields + "}\n", "(read without failure)"},
        {"TTestForm f {\n  Colour = 3 " + kFields + "}",
         "TEST:2:3: unknown property 'Colour' of TTestForm"},
        {"TTestForm f { " + kFields + "TListView l2 { ViewStyle = vsIcon } }",
         "unknown value 'vsIcon' (one of: vsReport)"},
        {"TTestForm f { " + kFields + "TSpeedButton b { Anchors = [akMiddle] } }",
         "unknown set member 'akMiddle'"},
        {"TTestForm f { " + kFields + "TSpeedButton b { OnClick = nothing } }",
         "unknown handler 'nothing' (not a method of TTestForm)"},
        {"TTestForm f { " + kFields + "TSpeedButton b { OnClick = lvItemsKeyDown } }",
         "handler 'lvItemsKeyDown' has the wrong parameters for this event"},
        {"TTestForm f { Left = \"x\" " + kFields + "}", "TEST:1:22: expected an integer"},
        {"TTestForm f { Width = -5 " + kFields + "}", "the value -5 is outside 0 .. 32767"},
        {"TTestForm f { Left = 99999999999999999999 }", "expected an integer within 64 bits"},
        {"TTestForm f { Visible = 1 " + kFields + "}", "expected a name"},
        {"TTestForm f { Left = ", "expected a value, found the end of the description"},
        {"TTestForm f { Caption = \"open\n\" }", "expected '\"' to close the string"},
        {"TTestForm f { " + kFields + "TSpeedButton b { Glyph.Data = <1> } }",
         "expected a second hexadecimal digit"},
        {"TTestForm f { " + kFields + "TSpeedButton b { Glyph.Data = <00> } }",
         "TEST:1:90: Picture data ends"},
        {"TTestForm f { " + kFields, "expected a property, a child component or '}'"},
        {"TTestForm f { } trailing", "expected end of the description"},
        {"TTestForm f { " + kFields + "TSpeedButton b { PopupMenu = nope } }",
         "no component named 'nope'"},
        {"TTestForm f { " + kFields + "TSpeedButton b { PopupMenu = btnGo } }",
         "'btnGo' is not a TPopupMenu"},
        {"TTestForm f { " + kFields + "TSpeedButton btnGo { } }",
         "a second component named 'btnGo'"},
        {"TOtherForm f { }",
         "the description is of class 'TOtherForm', not of the form class 'TTestForm'"},
        {"TTestForm f { TListView lvItems { } }", "the description has no component 'btnGo'"},
        {"TTestForm f { TListView lvItems { } TPopupMenu btnGo { } }",
         "component 'btnGo' is a TPopupMenu, which does not fit the field of TTestForm"},
        {"TTestForm f { " + kFields + "TPopupMenu m { TSpeedButton b { } } }",
         "TPopupMenu 'm' cannot hold a TSpeedButton ('b')"},
        {"TTestForm f { " + kFields + "TMenuItem mnuStray { Caption = \"Lost\" } }",
         "TEST:1:70: TTestForm 'f' cannot hold a TMenuItem ('mnuStray')"},
        {"TTestForm f { " + kFields + "TListView l2 { TMenuItem mnuInList { } } }",
         "TListView 'l2' cannot hold a TMenuItem ('mnuInList')"},
        {"TTestForm f { " + kFields + "TListView l2 { Columns = ( item { Colour = 1 } ) } }",
         "unknown property 'Colour' of TListColumn"},
        {"TTestForm f { " + kFields + "TListView l2 { Columns = ( thing { } ) } }",
         "expected 'item' or ')'"},
    };
    // The fragment may stand anywhere in the message. The second ReadFailure call runs only when
    // the check fails, to show the full text.
    for (const Case& c : cases)
        EXPECT_NE(ReadFailure(c.text).find(c.expected), std::string::npos)
            << "description: " << c.text << "\nfailure: " << ReadFailure(c.text);
}

// The failure lists every name the class takes, its own first, as a wrong enumeration value lists
// the values.
TEST(DescriptionReader, AnUnknownPropertyListsTheNamesTheClassTakes)
{
    struct Case
    {
        // The part between the form's braces. It leaves out lvItems and btnGo, because an unknown
        // property is reported before missing components are.
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"TListView l { Columns = ( item { Colour = 1 } ) }",
         "unknown property 'Colour' of TListColumn (one of: Caption Width MinWidth MaxWidth "
         "AutoSize Alignment ImageIndex)"},
        {"TPopupMenu m { TMenuItem i { Checked = true } }",
         "unknown property 'Checked' of TMenuItem (one of: Caption Bitmap.Data Enabled Visible "
         "OnClick)"},
        {"TPopupMenu m { AutoPopup = true }",
         "unknown property 'AutoPopup' of TPopupMenu (it has none)"},
        {"TImageList i { Masked = false }",
         "unknown property 'Masked' of TImageList (one of: Width Height Bitmap)"},
        {"TSpeedButton b { Down = true }",
         "unknown property 'Down' of TSpeedButton (one of: Flat Margin Spacing Layout Transparent "
         "ShowCaption Font.Style Glyph.Data NumGlyphs OnClick Left Top Width Height Anchors "
         "Caption PopupMenu ParentFont Visible Enabled)"},
        {"TListView l { Items = 1 }",
         "unknown property 'Items' of TListView (one of: Columns ViewStyle ScrollBars DragMode "
         "RowSelect HideSelection ReadOnly MultiSelect ShowColumnHeaders ColumnClick GridLines "
         "SmallImages TabOrder TabStop OnKeyDown Left Top Width Height Anchors Caption PopupMenu "
         "ParentFont Visible Enabled)"},
        // The form's own class adds none: it reads through the table of its base class.
        {"Color = 0",
         "unknown property 'Color' of TTestForm (one of: ClientWidth ClientHeight "
         "Constraints.MinWidth Constraints.MinHeight Constraints.MaxWidth Constraints.MaxHeight "
         "Position TabOrder TabStop OnKeyDown Left Top Width Height Anchors Caption PopupMenu "
         "ParentFont Visible Enabled)"},
    };
    for (const Case& c : cases) {
        const std::string failure = ReadFailure("TTestForm f { " + c.text + " }");
        // Cuts off the source name and position in front, so the cases need not state columns.
        const std::size_t start = failure.find("unknown property");
        // Stops the test here, since substr would throw if given npos.
        ASSERT_NE(start, std::string::npos) << c.text << "\nfailure: " << failure;
        // Compares to the end of the message, so the list must match in content and order. Adding,
        // removing or reordering a property of one of these classes means changing its case too.
        EXPECT_EQ(failure.substr(start), c.expected);
    }
}

// The fuzzer's dictionary (fuzz/description.dict) is kept by hand: it must hold the name of every
// class a description may make and of every property those classes take, or the fuzzer reaches
// the setters only by chance.
TEST(DescriptionReader, TheFuzzDictionaryHoldsEveryClassAndPropertyName)
{
    // Holds the entries with their quotes removed and escapes undone, ready to compare with plain
    // names.
    std::set<std::string> entries;
    std::ifstream dictionary(std::string(CORVANEL_SOURCE_DIR) + "/fuzz/description.dict");
    for (std::string line; std::getline(dictionary, line);) {
        // Taking the first and the last quote keeps escaped quotes inside the entry and ignores
        // text in front of it. The two positions are equal when the line has no quote, both being
        // npos, or just one, and such a line is skipped.
        const std::size_t open = line.find('"');
        const std::size_t close = line.rfind('"');
        if (line.starts_with('#') || open == close)
            continue;
        // The dictionary escapes only quotes and backslashes: a backslash stands for the
        // character after it.
        std::string entry;
        for (std::size_t i = open + 1; i < close; ++i) {
            // Steps over the backslash so that the next character is taken literally: the two
            // characters \" add a single quote to the entry.
            if (line[i] == '\\')
                ++i;
            entry += line[i];
        }
        entries.insert(entry);
    }
    // A file that cannot be opened gives no lines and no error, so one name known to be needed is
    // checked first. Without this, every name below would be reported as missing.
    ASSERT_TRUE(entries.contains("TSpeedButton")) << "the dictionary was not read";

    // This test does not go through Read, so it has to register the classes itself before asking
    // for their names.
    RegisterControlClasses();
    TTestForm form(nullptr);
    // Besides the registered classes: forms, which a program's form class makes, and the list's
    // columns, which the list makes.
    const TListColumn column;
    std::vector<const TPersistent*> objects{&form, &column};
    for (const std::string& className : RegisteredClassNames()) {
        EXPECT_TRUE(entries.contains(className)) << "class " << className;
        // The property names are asked of an object, so one of each registered class has to be
        // made.
        objects.push_back(CreateComponentOfClass(className, &form));
    }
    // Properties that several classes share are checked once for each of them, so one missing name
    // can be reported many times.
    for (const TPersistent* object : objects)
        for (const std::string_view name : object->Properties().Names())
            EXPECT_TRUE(entries.contains(std::string(name)))
                << "property " << name << " of " << object->ClassName();
}

// A control that its parent has laid out keeps its place when a setting other than its designed
// rectangle is read; reading an edge of that rectangle puts it where the description says.
struct LaidOutCase
{
    const char* property;
    // True when reading the setting must move the control to its designed rectangle, false when it
    // must stay where it was laid out.
    bool placedAsDesigned;
};

TEST(DescriptionReader, OnlyTheDesignedRectangleMovesALaidOutControl)
{
    // The numbers differ from both the first design (1, 2, 3, 4) and the laid-out place, so no
    // case passes by coincidence. After "Left = 5" the control has to take the whole designed
    // rectangle, not just its new left edge; after a new caption it has to stay at 50, 60, 70, 80.
    const LaidOutCase cases[] = {
        {"Left = 5", true},
        {"Top = 6", true},
        {"Width = 7", true},
        {"Height = 8", true},
        {"Caption = \"Stop\"", false},
        {"Visible = false", false},
        {"Enabled = false", false},
        {"Anchors = [akRight]", false},
        {"ParentFont = false", false},
    };
    for (const LaidOutCase& given : cases) {
        SCOPED_TRACE(given.property);
        TTestForm form(nullptr);
        Read(form, "TTestForm f { TListView lvItems { } "
                   "TSpeedButton btnGo { Left = 1 Top = 2 Width = 3 Height = 4 } }");
        const TRect laidOut{50, 60, 70, 80};
        // Stands in for a parent's layout by placing the control away from its design.
        form.btnGo->SetBounds(laidOut);
        const TDescriptionNode setting =
            ParseDescription("TSpeedButton b { " + std::string(given.property) + " }", "TEST");
        TDescriptionReader reader(form, TTestForm::Class(), "TEST");
        // Applies the settings to the existing button instead of reading a whole form. Only the
        // property list is passed on, so the class and the name b are there just to make the text
        // parse.
        reader.ApplyProperties(*form.btnGo, setting.properties);
        EXPECT_TRUE(form.btnGo->BoundsRect() ==
                    (given.placedAsDesigned ? form.btnGo->DesignedBounds() : laidOut));
    }
}

// The braces are never closed, and a popup menu inside another is not allowed either. Getting the
// message about 64 levels shows that the depth is checked while parsing, before the end of the
// text or the reader is reached.
TEST(DescriptionReader, DeepNestingIsAReadFailureNotACrash)
{
    std::string text = "TTestForm f { ";
    for (int i = 0; i < 100000; ++i)
        text += "TPopupMenu m" + std::to_string(i) + " { ";
    EXPECT_NE(ReadFailure(text).find("at most 64 levels of nested components"), std::string::npos);
}

} // namespace

// Two digits make a byte, and blanks, line ends and comments may stand even between the two. The
// form @count: takes that many following bytes as they are.
TEST(DescriptionText, PictureDataIsHexadecimalAcrossBlanksAndLines)
{
    struct Case
    {
        std::string data;
        std::vector<std::uint8_t> bytes;
    };
    // In "<0 # > \n 1 ..." the comment hides its '>' and the digits 0 and 1 still join into 01. In
    // the case with @5: the line end, '>', space, '#' and quote are data, so neither the value nor
    // a comment ends or starts there; @0: then adds nothing, which gives 8 bytes in all.
    const Case cases[] = {
        {"<>", {}},
        {"<00fF7a>", {0x00, 0xff, 0x7a}},
        {"< 0A1b\n  2C\t3d # a comment\n 4 e >", {0x0a, 0x1b, 0x2c, 0x3d, 0x4e}},
        {"<a\nb>", {0xab}},
        // A '>' in a comment comes before more digits than the value's start could tell.
        {"<01 # > \n 0203 0405 06 0708 090a>", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"<0 # > \n 1 0203 0405 06 0708 090a>", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        // Raw bytes, which may be anything, beside digits.
        {"<@3:abc>", {'a', 'b', 'c'}},
        {"<01 @5:\n> #\"02 @0: 03>", {1, '\n', '>', ' ', '#', '"', 2, 3}},
        {"<@12:012345678901>", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1'}},
    };
    for (const Case& c : cases) {
        const TDescriptionNode root = ParseDescription("T t { P = " + c.data + " }", "TEST");
        ASSERT_EQ(root.properties.size(), 1u) << c.data;
        // get_if gives null when the value was parsed as another kind, and the check after it
        // stops the test before the pointer is used.
        const auto* bytes = std::get_if<TDescriptionValue::Binary>(&root.properties[0].value.value);
        ASSERT_NE(bytes, nullptr) << c.data;
        EXPECT_EQ(*bytes, c.bytes) << c.data;
    }

    // The value's '<' is at column 11 in each. A count that is too large is reported at its '@',
    // column 12, even when it has too many digits for an integer. Raw bytes may not begin between
    // the two digits of a byte, so "<0@1:a>" fails at the '@'. In "<@1:ab>" only a is raw; b is a
    // first digit, and the '>' at column 17 comes where its second should be.
    const std::pair<std::string, std::string> failures[] = {
        {"T t { P = <0011 2g> }", "TEST:1:18: expected a hexadecimal digit or '>'"},
        {"T t { P = <0011\n  22x> }", "TEST:2:5: expected a hexadecimal digit or '>'"},
        {"T t { P = <001> }", "TEST:1:15: expected a second hexadecimal digit"},
        {"T t { P = <0011", "TEST:1:16: expected a hexadecimal digit or '>', found the end"},
        {"T t { P = <@> }", "TEST:1:13: expected the count of raw bytes after '@'"},
        {"T t { P = <@2x> }", "TEST:1:14: expected ':' after the count of raw bytes"},
        {"T t { P = <@9:ab> }", "TEST:1:12: expected no more raw bytes than the description"},
        {"T t { P = <@99999999999999999999999:> }",
         "TEST:1:12: expected no more raw bytes than the description"},
        {"T t { P = <0@1:a> }", "TEST:1:13: expected a hexadecimal digit or '>'"},
        {"T t { P = <@1:ab> }", "TEST:1:17: expected a second hexadecimal digit"},
    };
    for (const auto& [text, expected] : failures) {
        try {
            ParseDescription(text, "TEST");
            // Without this, a text that parses by mistake would pass unnoticed, since the check
            // below runs only on an exception.
            ADD_FAILURE() << "read without failure: " << text;
        } catch (const EReadError& failure) {
            // Searching backwards from 0 can match only at the very start, so the source name,
            // line and column must be exact, while the rest of the message is free.
            EXPECT_EQ(failure.Message().rfind(expected, 0), 0u)
                << text << "\nfailure: " << failure.Message();
        }
    }
}
