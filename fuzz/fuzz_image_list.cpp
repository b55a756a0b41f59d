// Image-list streams. EInvalidGraphic is the expected answer to a bad stream.
#include "components/core/exception.h"
#include "components/pictures/image_list_stream.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace components;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        DecodeImageListStream(std::span<const std::uint8_t>(data, size));
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
