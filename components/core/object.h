// The roots of the class tree: every component and every setting-holding part of one.
#pragma once

class TDescriptionReader;
struct TDescriptionProperty;

class TObject
{
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    virtual const char* ClassName() const { return "TObject"; }
};

// An object whose settings can be read from a form description.
class TPersistent : public TObject
{
public:
    const char* ClassName() const override { return "TPersistent"; }

    // Applies one property read from a description. Returns false when the class has no property
    // of that name; a value that does not fit the property is a read failure (EReadError).
    virtual bool SetProperty(const TDescriptionProperty& property, TDescriptionReader& reader);
};
