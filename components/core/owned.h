// One owned instance of a C library's type that is no GObject (a font description, an attribute
// list, a drawing context, a cursor): given back once, with the library's own function, when the
// holder goes.
#pragma once

#include <memory>

namespace components {

template <auto Free> struct TFreeWith
{
    template <typename Resource> void operator()(Resource* resource) const { Free(resource); }
};

template <typename Resource, auto Free> using TOwned = std::unique_ptr<Resource, TFreeWith<Free>>;

} // namespace components
