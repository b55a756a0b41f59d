// Resources embedded in the executable, found by type and name (such as RCDATA/TFRMMAIN).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace components {

// Read-only bytes of one resource, part of the program's image: valid for the whole run. Their
// pages are read from the program's file when first touched, so taking a resource's size costs
// nothing.
class TResource
{
public:
    explicit TResource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

private:
    std::span<const std::uint8_t> bytes_;
};

std::optional<TResource> FindResource(std::string_view type, std::string_view name);

// One entry of an embedded bundle, as the build generates it (cmake/Resources.cmake).
struct TResourceEntry
{
    std::string_view path; // TYPE/NAME
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

// Makes a bundle's entries findable; called by the bundle's own static initializer.
bool RegisterResourceBundle(std::span<const TResourceEntry> entries);

} // namespace components
