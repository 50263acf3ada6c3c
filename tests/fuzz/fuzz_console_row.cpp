// A send row of the frame console: five edits of any text.
#include <array>
#include <cstdlib>
#include <string>

#include "link/frame_console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::array<std::string, 5> edits;
    // Input bytes are dealt round-robin, byte i to edit i % 5, so 12 bytes give edits of 3, 3, 2,
    // 2 and 2 characters.
    for (size_t i = 0; i < size; ++i) edits[i % 5] += static_cast<char>(data[i]);
    if (const auto frame = hb::link::parseSendRow(edits)) {
        std::string joined;
        for (const auto& e : edits) joined += e;
        // Five bytes take ten hex digits, so any accepted row must hold at least ten characters
        // across its edits.
        if (joined.size() < 10) std::abort();
    }
    std::array<std::string, 5> patterns{"xx", "xx", "xx", "xx", "xx"};
    // Patterns come from consecutive two-byte slices of the input, and the slots with no whole
    // pair left stay "xx", so any text can reach filterAccepts.
    for (size_t i = 0; i < 5 && 2 * i + 2 <= size; ++i)
        patterns[i] = std::string(reinterpret_cast<const char*>(data) + 2 * i, 2);
    (void)hb::link::filterAccepts(patterns, hb::proto::Frame{});
    return 0;
}
