// Byte cells typed by the user: the canonical form and the playback reading.
#include <cstdlib>
#include <string>

#include "profiles/profile_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string n = hb::profiles::NormalizeByteText(text);
    if (!text.empty()) {
        auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
        // Any non-empty text must normalize to "0x" plus two digits from 0-9 or A-F (as in
        // "0x0C"), and normalizing that result again must change nothing; empty text must stay
        // empty.
        if (n.size() != 4 || n[0] != '0' || n[1] != 'x' || !hex(n[2]) || !hex(n[3])) std::abort();
        if (hb::profiles::NormalizeByteText(n) != n) std::abort();
    } else if (!n.empty()) {
        std::abort();
    }
    const int v = hb::profiles::readByteCell(text);
    // The playback reading of any text must be -1 or a byte value from 0 to 255.
    if (v < -1 || v > 255) std::abort();
    return 0;
}
