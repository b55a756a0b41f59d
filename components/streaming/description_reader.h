// Builds a form's components from its description: classes by name, properties by name,
// handlers and component references bound by name.
#pragma once

#include "components/core/exception.h"
#include "components/streaming/description.h"
#include "components/streaming/form_class.h"

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace components {

class TComponent;
class TPersistent;

class TDescriptionReader
{
public:
    TDescriptionReader(TComponent& root, const TFormClass& formClass, std::string source);

    // Reads the whole description into the root (the form): its own settings, then every component
    // in the order written. Throws EReadError naming what and where on anything it cannot apply.
    void Read(const TDescriptionNode& description);

    // Applies a list of properties to an object (a component, or a part such as a list column).
    void ApplyProperties(TPersistent& target, const std::vector<TDescriptionProperty>& properties);

    // Value conversions used by the classes' property setters; each fails with the place.
    int Integer(const TDescriptionValue& value, int min, int max);
    std::string String(const TDescriptionValue& value);
    bool Boolean(const TDescriptionValue& value);
    const std::vector<std::uint8_t>& Binary(const TDescriptionValue& value);
    // The binary value as `decode` makes it into something (a picture); the decoder's failure of
    // the kind given becomes a read failure at the value's place.
    template <typename DecodeFailure, typename Decode>
    auto Decoded(const TDescriptionValue& value, Decode&& decode)
    {
        try {
            return decode(Binary(value));
        } catch (const DecodeFailure& failure) {
            Fail(value.place, failure.Message());
        }
    }
    const TDescriptionValue::Collection& Collection(const TDescriptionValue& value);
    const std::string& Identifier(const TDescriptionValue& value);

    template <typename Enum>
    Enum Enumeration(const TDescriptionValue& value,
                     std::initializer_list<std::pair<std::string_view, Enum>> names)
    {
        const std::string& name = Identifier(value);
        for (const auto& [candidate, member] : names)
            if (candidate == name)
                return member;
        Fail(value.place, "unknown value '" + name + "'" + Expected(names));
    }

    template <typename Set>
    Set SetOf(const TDescriptionValue& value,
              std::initializer_list<std::pair<std::string_view, typename Set::Member>> names)
    {
        const auto* members = std::get_if<TDescriptionValue::Set>(&value.value);
        if (!members)
            Fail(value.place, "expected a set such as [" + std::string(names.begin()->first) + "]");
        Set set;
        for (const std::string& name : members->members) {
            bool known = false;
            for (const auto& [candidate, member] : names)
                if (candidate == name) {
                    set.Include(member);
                    known = true;
                }
            if (!known)
                Fail(value.place, "unknown set member '" + name + "'" + Expected(names));
        }
        return set;
    }

    // A handler method of the form, named by an identifier, as the event type Event.
    template <typename Event> Event Handler(const TDescriptionValue& value)
    {
        std::any bound = BindMethod(value);
        if (auto* event = std::any_cast<Event>(&bound))
            return *event;
        Fail(value.place,
             "handler '" + Identifier(value) + "' has the wrong parameters for this event");
    }

    // A component of the form named by an identifier, of class Component. It may be written
    // after the property that names it, so it is resolved once the whole tree exists.
    template <typename Component>
    void Reference(const TDescriptionValue& value, std::function<void(Component*)> assign,
                   const char* expectedClass)
    {
        const std::string name = Identifier(value);
        pendingReferences_.push_back({value.place,
                                      [=, this, assign = std::move(assign)](TComponent* found) {
                                          auto* typed = dynamic_cast<Component*>(found);
                                          if (!typed)
                                              Fail(value.place,
                                                   "'" + name + "' is not a " + expectedClass);
                                          assign(typed);
                                      },
                                      name});
    }

    [[noreturn]] void Fail(TDescriptionPlace place, const std::string& message) const;

private:
    struct PendingReference
    {
        TDescriptionPlace place;
        std::function<void(TComponent*)> resolve;
        std::string name;
    };

    // What a failure lists after the name that fitted nothing: " (one of: A B C)".
    static std::string Expected(const std::vector<std::string_view>& names);
    template <typename Member>
    static std::string Expected(std::initializer_list<std::pair<std::string_view, Member>> names)
    {
        std::vector<std::string_view> list;
        for (const auto& entry : names)
            list.push_back(entry.first);
        return Expected(list);
    }

    std::any BindMethod(const TDescriptionValue& value);
    void ReadChild(TComponent& parent, const TDescriptionNode& node);
    void AssignFields();

    TComponent& root_;
    const TFormClass& formClass_;
    std::string source_;
    std::vector<TComponent*> created_;
    std::vector<PendingReference> pendingReferences_;
};

} // namespace components
