// Form descriptions: the parser, then the reader building the main form's components from
// whatever parsed. EReadError is the answer expected to most inputs; a crash, a sanitizer report
// or any other exception leaving the reader is a finding.
#include "components/controls/control_classes.h"
#include "components/streaming/description.h"
#include "components/streaming/description_reader.h"
#include "ui/main/main.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace components;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const TDescriptionNode description = ParseDescription(text, "FUZZ");
        RegisterControlClasses();
        TfrmMain form(nullptr);
        TDescriptionReader(form, TfrmMain::Class(), "FUZZ").Read(description);
    } catch (const EReadError&) {
    }
    return 0;
}
