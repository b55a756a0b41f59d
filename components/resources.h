// Resources embedded in the executable, found by type and name (such as RCDATA/TFRMMAIN).
#pragma once

#include <glib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Read-only bytes of one resource; they stay valid while this object lives.
class TResource
{
public:
    explicit TResource(GBytes* bytes) : bytes_(bytes) {}
    TResource(const TResource& other) : bytes_(g_bytes_ref(other.bytes_)) {}
    TResource& operator=(const TResource&) = delete;
    ~TResource() { g_bytes_unref(bytes_); }

    std::span<const std::uint8_t> Bytes() const
    {
        gsize size = 0;
        const void* data = g_bytes_get_data(bytes_, &size);
        return {static_cast<const std::uint8_t*>(data), size};
    }

private:
    GBytes* bytes_;
};

std::optional<TResource> FindResource(std::string_view type, std::string_view name);
