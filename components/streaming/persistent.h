// Objects whose settings a form description holds: every component, and the parts of one that
// carry settings of their own.
#pragma once

#include "components/core/object.h"

namespace components {

class TDescriptionReader;
struct TDescriptionProperty;

class TPersistent : public TObject
{
public:
    const char* ClassName() const override { return "TPersistent"; }

    // Applies one property read from a description. Returns false when the class has no property
    // of that name; a value that does not fit the property is a read failure (EReadError).
    virtual bool SetProperty(const TDescriptionProperty& property, TDescriptionReader& reader);
};

} // namespace components
