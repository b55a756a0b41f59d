// The form description: a tree of components with their settings, stored as text.
//
//   TfrmMain frmMain {                 a component: class name, component name, body
//     Caption = "Corvanel"             string (UTF-8; escapes \" \\ \n \t)
//     Left = 92                        integer
//     Position = poDesigned            identifier: enumeration value, boolean, reference, handler
//     Anchors = [akTop, akRight]       set of identifiers
//     Constraints.MinWidth = 400       dotted property path
//     Columns = (                      collection of items, each a body of properties
//       item { Width = 20 }
//     )
//     Glyph.Data = < 36 03 00 00 ... > binary, in hexadecimal digits; among them @N: followed
//                                      by N bytes as they are (the build joins picture files so)
//     TListView lvVMs { ... }          a child component
//   }
//
// '#' starts a comment to the end of the line. Properties are applied in the order written,
// children are created in the order written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace components {

struct TDescriptionPlace
{
    int line = 0;
    int column = 0;
};

struct TDescriptionProperty;

struct TDescriptionValue
{
    struct Identifier
    {
        std::string name;
    };
    struct Set
    {
        std::vector<std::string> members;
    };
    struct Collection
    {
        std::vector<std::vector<TDescriptionProperty>> items;
    };
    using Binary = std::vector<std::uint8_t>;

    std::variant<std::int64_t, std::string, Identifier, Set, Collection, Binary> value;
    TDescriptionPlace place;
};

struct TDescriptionProperty
{
    std::string path;
    TDescriptionValue value;
    TDescriptionPlace place;
};

struct TDescriptionNode
{
    std::string className;
    std::string name;
    TDescriptionPlace place;
    std::vector<TDescriptionProperty> properties;
    std::vector<TDescriptionNode> children;
};

// Parses a whole description; throws EReadError naming the place and what was expected.
// `source` names the description in messages (the resource name).
TDescriptionNode ParseDescription(std::string_view text, std::string_view source);

} // namespace components
