// Objects whose settings a form description holds: every component, and the parts of one that
// carry settings of their own.
#pragma once

#include "components/core/object.h"
#include "components/streaming/description.h"

#include <initializer_list>
#include <string_view>
#include <vector>

namespace components {

class TDescriptionReader;
class TPersistent;

// The properties of one class that descriptions set, by name, before those of its base class.
class TPropertyTable
{
public:
    TPropertyTable(const TPropertyTable&) = delete;
    TPropertyTable& operator=(const TPropertyTable&) = delete;
    virtual ~TPropertyTable() = default;

    // Applies the property to `target`, an object of the table's class, through this table or a
    // base class's. Returns false when none of them has a property of that name; a value that
    // does not fit the property is a read failure (EReadError).
    bool Set(TPersistent& target, const TDescriptionProperty& property,
             TDescriptionReader& reader) const;
    // Every name the class takes: its own in the order of its table, then its base classes'.
    std::vector<std::string_view> Names() const;

protected:
    explicit TPropertyTable(const TPropertyTable* base) : base_(base) {}

    virtual bool SetOwn(TPersistent& target, const TDescriptionProperty& property,
                        TDescriptionReader& reader) const = 0;
    virtual void AppendOwnNames(std::vector<std::string_view>& names) const = 0;

private:
    const TPropertyTable* base_;
};

// The table of the class `Class`: each name with the function that reads its value into an object
// of the class.
template <typename Class> class TPropertyTableOf final : public TPropertyTable
{
public:
    using Setter = void (*)(Class& object, const TDescriptionValue& value,
                            TDescriptionReader& reader);
    struct Property
    {
        std::string_view name;
        Setter set;
    };

    TPropertyTableOf(const TPropertyTable* base, std::initializer_list<Property> properties)
        : TPropertyTable(base), properties_(properties)
    {
    }

private:
    bool SetOwn(TPersistent& target, const TDescriptionProperty& property,
                TDescriptionReader& reader) const override
    {
        for (const Property& candidate : properties_)
            if (candidate.name == property.path) {
                candidate.set(static_cast<Class&>(target), property.value, reader);
                return true;
            }
        return false;
    }

    void AppendOwnNames(std::vector<std::string_view>& names) const override
    {
        for (const Property& candidate : properties_)
            names.push_back(candidate.name);
    }

    std::vector<Property> properties_;
};

class TPersistent : public TObject
{
public:
    const char* ClassName() const override { return "TPersistent"; }

    // The properties of the object's class, its base classes' included; a class with properties of
    // its own returns its table, whose base is its base class's.
    virtual const TPropertyTable& Properties() const;

    // Applies one property read from a description (TPropertyTable::Set).
    bool SetProperty(const TDescriptionProperty& property, TDescriptionReader& reader)
    {
        return Properties().Set(*this, property, reader);
    }
};

} // namespace components
