/*
 * Converts between a list of fields and one comma-separated line: commaText quotes only the fields
 * that need it, and splitCommaText reads quoted and bare fields back, treating blanks outside
 * quotes as separators. Both use blank(), so every character commaText quotes for would otherwise
 * be split on.
 */
#include "profiles/comma_text.h"

namespace hb::profiles {
namespace {

// NUL, code 0, is not a blank; codes 1 to 32 include space, tab and line breaks.
bool blank(unsigned char c) { return c >= 1 && c <= 32; }

}  // namespace

std::string commaText(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        const std::string& f = fields[i];
        bool quote = false;
        // Example: fields a b and x give "a b",x; an empty field is written as nothing between its
        // commas.
        for (unsigned char c : f) quote = quote || c == '"' || c == ',' || blank(c);
        if (!quote) {
            out += f;
            continue;
        }
        out += '"';
        for (char c : f) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += '"';
    }
    return out;
}

std::vector<std::string> splitCommaText(const std::string& text) {
    // The text ends at its first NUL character.
    const std::string line = text.substr(0, text.find('\0'));
    std::vector<std::string> fields;
    const size_t n = line.size();
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < n && blank(static_cast<unsigned char>(line[i]))) ++i;
    };
    skipBlanks();
    while (i < n) {
        std::string field;
        // Inside quotes a doubled quote gives one quote and the first lone quote ends the field; a
        // quote never closed takes the rest of the line.
        if (line[i] == '"') {
            ++i;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
        } else {
            const size_t start = i;
            while (i < n && line[i] != ',' && static_cast<unsigned char>(line[i]) > 32) ++i;
            field = line.substr(start, i - start);
        }
        fields.push_back(field);
        skipBlanks();
        // Example: a,,b gives a, empty, b, and a, gives a and an empty field; a comma followed
        // only by blanks adds no field, since the empty one is added only when the comma is the
        // last character.
        if (i < n && line[i] == ',') {
            if (i == n - 1) fields.emplace_back();
            ++i;
            skipBlanks();
        }
    }
    return fields;
}

}  // namespace hb::profiles
