/*
 * Reads decimal numbers from text at three strictnesses, each returning nothing rather than a
 * partial value.
 */
#include "util/number.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace hb {

std::optional<int> parseInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects trailing text such as "12a", and values outside int, which from_chars reports as out
    // of range.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<long> parseWholeNumber(std::string_view text) {
    // Nine digits keep the largest value, 999999999, within a 32-bit long.
    if (text.empty() || text.size() > 9) return std::nullopt;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<double> parseDecimal(std::string_view text, bool allowSign) {
    const size_t from = allowSign && !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    size_t digits = 0, points = 0;
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') ++digits;
        else if (text[i] == '.' && ++points == 1) continue;
        else return std::nullopt;
    }
    // A lone "." or sign has no digits, so it is rejected here.
    if (digits == 0) return std::nullopt;
    return std::strtod(std::string(text).c_str(), nullptr);
}

}  // namespace hb
