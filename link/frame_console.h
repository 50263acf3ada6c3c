// The raw frame console's text rules: the receive filter pattern.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>
#include <string>

#include "link/protocol.h"

namespace hb::link {

// True when every byte matches its pattern: exactly "xx" (any byte) or the byte as
// two upper-case hexadecimal digits. Case-sensitive: "0c" and "XX" match nothing.
bool filterAccepts(const std::array<std::string, 5>& patterns, const proto::Frame& block);

}  // namespace hb::link

namespace hb::link {

// A send row: the five edits joined, as pairs of hexadecimal digits; a frame only
// when exactly five bytes result (the conversion stops at the first bad pair).
std::optional<proto::Frame> parseSendRow(const std::array<std::string, 5>& edits);

// The adapter's type line for its type code (empty: no line).
std::string deviceTypeLine(uint32_t type);

// An adapter's text (serial number, description) as it can be shown: printable
// characters as they are, everything else escaped so it can be read and told
// apart: control characters and bytes that are not UTF-8 as "\x07", line and
// paragraph separators as "\u2028", and the backslash itself as "\\".
std::string shownAdapterText(const std::string& raw);

// The EEPROM user area as text: "EEPROM user area = N bytes :" and "( 12 AB 00 )".
std::string eepromHeader(size_t count);
std::string eepromBytes(const uint8_t* data, size_t count);

// Reads the bytes between the first "(" and the first ")" of a text: blanks are
// dropped (line breaks stay), at most 256 characters and 128 bytes are taken.
struct EepromText {
    bool parenthesesFound = false;
    std::vector<uint8_t> bytes;
};
EepromText parseEepromText(const std::string& text);

}  // namespace hb::link
