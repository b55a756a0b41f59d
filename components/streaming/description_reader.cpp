#include "components/streaming/description_reader.h"

#include "components/streaming/class_registry.h"
#include "components/streaming/component.h"

#include <limits>

namespace components {

// The root and the form class are held by reference and must outlive the reader.
TDescriptionReader::TDescriptionReader(TComponent& root, const TFormClass& formClass,
                                       std::string source)
    : root_(root), formClass_(formClass), source_(std::move(source))
{
}

void TDescriptionReader::Fail(TDescriptionPlace place, const std::string& message) const
{
    throw EReadError(source_ + ":" + std::to_string(place.line) + ":" +
                     std::to_string(place.column) + ": " + message);
}

// The lists of created components and pending references are not emptied, so a second Read on the
// same reader would go over the first one's entries again.
void TDescriptionReader::Read(const TDescriptionNode& description)
{
    if (description.className != formClass_.name)
        Fail(description.place, "the description is of class '" + description.className +
                                    "', not of the form class '" + formClass_.name + "'");
    root_.SetName(description.name);
    ApplyProperties(root_, description.properties);
    for (const TDescriptionNode& child : description.children)
        ReadChild(root_, child);

    for (const PendingReference& reference : pendingReferences_) {
        TComponent* found = root_.FindComponent(reference.name);
        if (!found)
            Fail(reference.place, "no component named '" + reference.name + "'");
        reference.resolve(found);
    }
    AssignFields();
    root_.Loaded();
    // A parent stands before its children in this list, so its Loaded runs before theirs.
    for (TComponent* component : created_)
        component->Loaded();
}

void TDescriptionReader::ReadChild(TComponent& parent, const TDescriptionNode& node)
{
    // Names must be unique in the whole form, not just within a parent, since references and
    // fields look them up from the root. The root's own name is compared separately.
    if (root_.FindComponent(node.name) || node.name == root_.Name())
        Fail(node.place, "a second component named '" + node.name + "'");
    // The root is passed here whatever the parent; the place in the tree comes from AdoptChild.
    TComponent* component = CreateComponentOfClass(node.className, &root_);
    if (!component)
        Fail(node.place, "unknown class '" + node.className + "'");
    component->SetName(node.name);
    created_.push_back(component);
    // Adoption comes before the properties, so the setters run on a component that has its name
    // and parent.
    if (!parent.AdoptChild(*component))
        Fail(node.place, std::string(parent.ClassName()) + " '" + parent.Name() +
                             "' cannot hold a " + node.className + " ('" + node.name + "')");
    ApplyProperties(*component, node.properties);
    for (const TDescriptionNode& child : node.children)
        ReadChild(*component, child);
}

void TDescriptionReader::ApplyProperties(TPersistent& target,
                                         const std::vector<TDescriptionProperty>& properties)
{
    for (const TDescriptionProperty& property : properties) {
        if (target.SetProperty(property, *this))
            continue;
        const std::vector<std::string_view> names = target.Properties().Names();
        Fail(property.place, "unknown property '" + property.path + "' of " + target.ClassName() +
                                 (names.empty() ? std::string(" (it has none)") : Expected(names)));
    }
}

std::string TDescriptionReader::Expected(const std::vector<std::string_view>& names)
{
    std::string list = " (one of:";
    for (const std::string_view name : names)
        list += " " + std::string(name);
    return list + ")";
}

void TDescriptionReader::AssignFields()
{
    for (const TFormClass::Field& field : formClass_.fields) {
        TComponent* component = root_.FindComponent(field.name);
        // The missing name comes from the form class, not from the text, so the message has no
        // line or column.
        if (!component)
            throw EReadError(source_ + ": the description has no component '" + field.name +
                             "' for the field of " + formClass_.name);
        if (!field.assign(root_, *component))
            throw EReadError(source_ + ": component '" + field.name + "' is a " +
                             component->ClassName() + ", which does not fit the field of " +
                             formClass_.name);
    }
}

// The result is type-erased; Handler casts it to the event type and reports a mismatch.
std::any TDescriptionReader::BindMethod(const TDescriptionValue& value)
{
    const std::string& name = Identifier(value);
    for (const TFormClass::Method& method : formClass_.methods)
        if (method.name == name)
            return method.bind(root_);
    Fail(value.place, "unknown handler '" + name + "' (not a method of " + formClass_.name + ")");
}

int TDescriptionReader::Integer(const TDescriptionValue& value, int min, int max)
{
    const auto* number = std::get_if<std::int64_t>(&value.value);
    if (!number)
        Fail(value.place, "expected an integer");
    // Compared in 64 bits, both limits included, before narrowing: 4294967388 cast first would
    // pass as 92.
    if (*number < min || *number > max)
        Fail(value.place, "the value " + std::to_string(*number) + " is outside " +
                              std::to_string(min) + " .. " + std::to_string(max));
    return static_cast<int>(*number);
}

std::string TDescriptionReader::String(const TDescriptionValue& value)
{
    const auto* text = std::get_if<std::string>(&value.value);
    if (!text)
        Fail(value.place, "expected a string in double quotes");
    return *text;
}

// Takes the bare words only: a quoted "true" or the number 1 is refused by Identifier.
bool TDescriptionReader::Boolean(const TDescriptionValue& value)
{
    return Enumeration<bool>(value, {{"false", false}, {"true", true}});
}

// The result refers into `value` and is valid only as long as the description is.
const std::vector<std::uint8_t>& TDescriptionReader::Binary(const TDescriptionValue& value)
{
    const auto* bytes = std::get_if<TDescriptionValue::Binary>(&value.value);
    if (!bytes)
        Fail(value.place, "expected binary data in < >");
    return *bytes;
}

const TDescriptionValue::Collection& TDescriptionReader::Collection(const TDescriptionValue& value)
{
    const auto* collection = std::get_if<TDescriptionValue::Collection>(&value.value);
    if (!collection)
        Fail(value.place, "expected a collection in ( )");
    return *collection;
}

const std::string& TDescriptionReader::Identifier(const TDescriptionValue& value)
{
    const auto* identifier = std::get_if<TDescriptionValue::Identifier>(&value.value);
    if (!identifier)
        Fail(value.place, "expected a name");
    return identifier->name;
}

} // namespace components
