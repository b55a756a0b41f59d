// One owned reference to a GObject (a widget, a pixel buffer, a list model, a text layout).
#pragma once

#include <glib-object.h>

#include <utility>

namespace components {

// How a holder gives its reference back. With DisposeFirst, the object is disposed just before:
// for a widget that is its destruction, which takes it out of its container and makes the toolkit
// let go of it too.
enum class TRelease
{
    Unref,
    DisposeFirst
};

// Made by one of two named ways, for the two kinds of reference a maker hands out. The holder
// gives its reference back once, when it is reset or goes, as `Release` says.
template <typename Object, TRelease Release = TRelease::Unref> class TObjectRef
{
public:
    TObjectRef() = default;
    // Takes over the reference the caller owns (what the maker of a plain object returns: a pixel
    // buffer, a list model, a text layout).
    static TObjectRef TakeOver(Object* object) { return TObjectRef(object); }
    // Holds a reference of its own, by sinking: a floating reference (a new widget's) becomes the
    // holder's; an object that is not floating (a new window, which the toolkit holds itself)
    // gains one.
    static TObjectRef Adopt(Object* object)
    {
        if (object)
            g_object_ref_sink(object);
        return TObjectRef(object);
    }

    TObjectRef(TObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    TObjectRef& operator=(TObjectRef&& other) noexcept
    {
        if (this != &other)
            GiveBack(std::exchange(object_, std::exchange(other.object_, nullptr)));
        return *this;
    }
    TObjectRef(const TObjectRef&) = delete;
    TObjectRef& operator=(const TObjectRef&) = delete;
    ~TObjectRef() { GiveBack(object_); }

    Object* Get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Gives back the object held, if any.
    void Reset() { GiveBack(std::exchange(object_, nullptr)); }

private:
    explicit TObjectRef(Object* object) : object_(object) {}

    static void GiveBack(Object* object)
    {
        if (!object)
            return;
        if constexpr (Release == TRelease::DisposeFirst)
            g_object_run_dispose(G_OBJECT(object));
        g_object_unref(object);
    }

    Object* object_ = nullptr;
};

} // namespace components
