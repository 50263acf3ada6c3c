#include "profiles/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "util/safe_write.h"

namespace hb::profiles {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones map to the C1 controls.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes UTF-8; malformed sequences become U+FFFD.
std::u32string fromUtf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
            out += 0xFFFD;
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (cb & 0x3F);
        }
        if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += 0xFFFD;
            ++i;
            continue;
        }
        out += c;
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// Strict UTF-8 that holds at least one non-ASCII character: no overlong forms,
// no surrogates, nothing above U+10FFFF, no stray continuation bytes.
bool nonAsciiUtf8(const std::string& s) {
    bool nonAscii = false;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        nonAscii = true;
        const int extra = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) return false;
        char32_t c = b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) return false;
            c = (c << 6) | (cb & 0x3F);
        }
        const char32_t least = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return nonAscii;
}

std::string toUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) appendUtf8(out, c);
    return out;
}

std::u32string fromUtf16(const std::string& bytes, size_t start, bool bigEndian) {
    std::u32string out;
    auto unit = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                out += 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
                i += 2;
                continue;
            }
        }
        out += (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u;
    }
    return out;
}

std::u32string fromCp1252(const std::string& bytes) {
    std::u32string out;
    for (unsigned char b : bytes) out += (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : char32_t(b);
    return out;
}

// The code-page byte for a character, or -1 when the code page has none.
int cp1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == c) return static_cast<int>(0x80 + i);
    return -1;
}

std::string errnoText() { return std::string(std::strerror(errno)) + "."; }

enum class Mark { None, Utf8, Utf16Le, Utf16Be };

Mark byteOrderMark(const std::string& bytes) {
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return Mark::Utf8;
    if (bytes.compare(0, 2, "\xFF\xFE") == 0) return Mark::Utf16Le;
    if (bytes.compare(0, 2, "\xFE\xFF") == 0) return Mark::Utf16Be;
    return Mark::None;
}

}  // namespace

std::vector<std::string> decodeProfileText(const std::string& bytes, size_t maxLines) {
    std::u32string text;
    switch (byteOrderMark(bytes)) {
        case Mark::Utf8: text = fromUtf8(bytes.substr(3)); break;
        case Mark::Utf16Le: text = fromUtf16(bytes, 2, false); break;
        case Mark::Utf16Be: text = fromUtf16(bytes, 2, true); break;
        // Without a mark: UTF-8 as other tools write it when the bytes are UTF-8
        // beyond ASCII, otherwise the code page.
        case Mark::None: text = nonAsciiUtf8(bytes) ? fromUtf8(bytes) : fromCp1252(bytes); break;
    }
    std::vector<std::string> lines;
    std::u32string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'\r' || c == U'\n') {
            if (lines.size() > maxLines) return lines;  // more than the caller takes: stop here
            lines.push_back(toUtf8(line));
            line.clear();
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(toUtf8(line));
    return lines;
}

std::string encodeProfileText(const std::vector<std::string>& lines) {
    std::string cp;
    bool representable = true;
    for (const std::string& l : lines) {
        for (char32_t c : fromUtf8(l)) {
            const int b = cp1252Byte(c);
            if (b < 0) representable = false;
            cp += static_cast<char>(b);
        }
        cp += "\r\n";
    }
    // Text that starts like a byte-order mark in the Western code page ("\u00EF\u00BB\u00BF",
    // "\u00FF\u00FE", "\u00FE\u00FF"), or whose code-page bytes happen to be UTF-8
    // ("\u00C3\u00A9"), would read back as other text, so it is written as UTF-8 with a
    // mark too.
    if (representable && byteOrderMark(cp) == Mark::None && !nonAsciiUtf8(cp)) return cp;
    std::string utf8 = "\xEF\xBB\xBF";
    for (const std::string& l : lines) utf8 += l + "\r\n";
    return utf8;
}

FileResult readProfileFile(const std::string& path) {
    FileResult r;
    // Without blocking: a FIFO or a device must not hold the window.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.error = "Cannot open file \"" + path + "\". " + errnoText();
        return r;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        r.error = "Cannot open file \"" + path + "\". It is not a regular file.";
        return r;
    }
    const std::string tooLarge = "The file \"" + path + "\" is too large for a driving profile (more than " +
                                 std::to_string(kMaxProfileBytes / (1024 * 1024)) + " MB or " +
                                 std::to_string(kMaxProfileLines) + " lines). Nothing was changed.";
    std::string bytes;
    ssize_t n = 0;
    if (static_cast<uint64_t>(st.st_size) <= kMaxProfileBytes) {
        bytes.reserve(static_cast<size_t>(st.st_size));
        char buf[65536];
        // Read one byte past the bound, so a file that grew meanwhile is noticed.
        while (bytes.size() <= kMaxProfileBytes && (n = ::read(fd, buf, sizeof buf)) > 0)
            bytes.append(buf, static_cast<size_t>(n));
    }
    const int readErrno = errno;
    ::close(fd);
    if (n < 0) {
        errno = readErrno;
        r.error = "Cannot read file \"" + path + "\". " + errnoText();
        return r;
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxProfileBytes || bytes.size() > kMaxProfileBytes) {
        r.error = tooLarge;
        return r;
    }
    r.lines = decodeProfileText(bytes, kMaxProfileLines);
    if (r.lines.size() > kMaxProfileLines) {
        r.lines = {};
        r.error = tooLarge;
        return r;
    }
    r.ok = true;
    return r;
}

FileResult writeProfileFile(const std::string& path, const std::vector<std::string>& lines) {
    const WriteResult w = writeFileSafely(path, encodeProfileText(lines));
    FileResult r;
    r.ok = w.ok;
    r.error = w.error;
    return r;
}

}  // namespace hb::profiles
