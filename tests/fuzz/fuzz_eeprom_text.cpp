// The text "Write EE" reads back from the received-frames log.
#include <cstdlib>
#include <string>

#include "link/frame_console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const hb::link::EepromText r = hb::link::parseEepromText(text);
    if (r.bytes.size() > 128 || (!r.parenthesesFound && !r.bytes.empty())) std::abort();
    // What "Read EE" writes reads back as the same bytes.
    const std::string written = hb::link::eepromBytes(r.bytes.data(), r.bytes.size());
    if (hb::link::parseEepromText(written).bytes != r.bytes) std::abort();
    return 0;
}
