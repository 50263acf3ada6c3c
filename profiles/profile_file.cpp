#include "profiles/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "util/safe_write.h"
#include "util/utf8.h"

namespace hb::profiles {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones map to the C1 controls.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Valid UTF-8 that holds at least one non-ASCII character.
bool nonAsciiUtf8(const std::string& s) {
    for (unsigned char b : s)
        if (b >= 0x80) return isUtf8(s);
    return false;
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
        case Mark::Utf8: text = decodeUtf8(std::string_view(bytes).substr(3)); break;
        case Mark::Utf16Le: text = fromUtf16(bytes, 2, false); break;
        case Mark::Utf16Be: text = fromUtf16(bytes, 2, true); break;
        // Without a mark: UTF-8 as other tools write it when the bytes are UTF-8
        // beyond ASCII, otherwise the code page.
        case Mark::None: text = nonAsciiUtf8(bytes) ? decodeUtf8(bytes) : fromCp1252(bytes); break;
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
        for (char32_t c : decodeUtf8(l)) {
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
