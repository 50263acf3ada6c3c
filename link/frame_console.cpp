/*
 * Converts between frames and the text the raw frame console shows or takes in. Received blocks
 * are matched against five filter patterns. Typed send rows and EEPROM text are parsed through the
 * shared hexPairs helper, and adapter strings and EEPROM bytes are formatted for display.
 * eepromBytes writes the bracketed form that parseEepromText reads back.
 */
#include "link/frame_console.h"

#include "util/format.h"
#include "util/hex.h"
#include "util/utf8.h"

namespace hb::link {

bool filterAccepts(const std::array<std::string, 5>& patterns, const proto::Frame& block) {
    for (size_t i = 0; i < 5; ++i) {
        const std::string& t = patterns[i];
        // One mismatching position rejects the block; five "xx" patterns accept every block.
        if (t != "xx" && t != format("%02X", block[i])) return false;
    }
    return true;
}

}  // namespace hb::link

namespace hb::link {
namespace {

// Pairs of hexadecimal digits from the start of text, up to max bytes.
std::vector<uint8_t> hexPairs(const std::string& text, size_t max) {
    std::vector<uint8_t> out;
    // i + 1 < size requires a whole pair, so a lone trailing digit is ignored; the first bad pair
    // ends the scan.
    for (size_t i = 0; i + 1 < text.size() && out.size() < max; i += 2) {
        const auto b = hexPairAt(text, i);
        if (!b) break;
        out.push_back(*b);
    }
    return out;
}

}  // namespace

std::optional<proto::Frame> parseSendRow(const std::array<std::string, 5>& edits) {
    std::string joined;
    for (const std::string& e : edits) joined += e;
    // Joining first lets a pair span two edits, as with "1" and "2AB...". Digits after the fifth
    // pair are ignored, and fewer than five valid pairs give nullopt.
    const std::vector<uint8_t> bytes = hexPairs(joined, 5);
    if (bytes.size() != 5) return std::nullopt;
    return proto::Frame{bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]};
}

std::string deviceTypeLine(uint32_t type) {
    static const char* kNames[] = {"FT232BM", "FT232AM", "FT100AX", "Unknown", "FT2232C"};
    // Codes 0 to 4 index the table, so 3 shows "Unknown"; any code from 5 up gives no line.
    return type < 5 ? std::string(" Device : ") + kNames[type] : std::string();
}

std::string shownAdapterText(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    auto escapeByte = [&out](unsigned char b) { out += format("\\x%02X", b); };
    const size_t n = raw.size();
    for (size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(raw[i]);
        if (b < 0x80) {
            // ASCII controls and DEL become escapes, so byte 7 gives "\x07".
            if (b < 0x20 || b == 0x7F) escapeByte(b);
            else if (b == '\\') out += "\\\\";
            else out += static_cast<char>(b);
            ++i;
            continue;
        }
        const auto [cp, len] = utf8At(raw, i);
        // A len of 0 from utf8At is treated as an undecodable byte: only that byte is escaped and
        // the scan resumes at the next one.
        if (len == 0) {
            escapeByte(b);
            ++i;
            continue;
        }
        if (cp <= 0x9F) {  // the second set of control characters
            // Every byte of the sequence is escaped, so U+0085 gives "\xC2\x85".
            for (size_t k = 0; k < len; ++k) escapeByte(static_cast<unsigned char>(raw[i + k]));
        } else if (cp == 0x2028 || cp == 0x2029) {
            out += format("\\u%04X", cp);
        } else {
            out.append(raw, i, len);
        }
        i += len;
    }
    return out;
}

std::string eepromHeader(size_t count) { return format("EEPROM user area = %zu bytes :", count); }

std::string eepromBytes(const uint8_t* data, size_t count) {
    std::string s = "( ";
    for (size_t i = 0; i < count; ++i) s += format("%02X ", data[i]);
    return s + ")";
}

EepromText parseEepromText(const std::string& text) {
    EepromText r;
    const auto open = text.find('('), close = text.find(')');
    // A ')' before the first '(' counts as not found, leaving parenthesesFound false.
    if (open == std::string::npos || close == std::string::npos || close < open) return r;
    r.parenthesesFound = true;
    std::string inside;
    // With blanks dropped, "( 12 AB )" yields 0x12 and 0xAB; a line break or other non-hex
    // character stops pairing at its pair.
    for (size_t i = open + 1; i < close && inside.size() < 256; ++i)
        if (text[i] != ' ') inside += text[i];
    r.bytes = hexPairs(inside, 128);
    return r;
}

}  // namespace hb::link
