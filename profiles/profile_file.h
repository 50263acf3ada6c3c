// Profile files: lines of comma text. Reading accepts a UTF-8, UTF-16 LE or
// UTF-16 BE byte-order mark and otherwise the Windows Western code page;
// writing uses that code page with CR LF line ends, or UTF-8 with a byte-order
// mark when a text holds a character the code page cannot represent. Saving
// writes a temporary file beside the target and renames it over the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <climits>
#include <string>
#include <vector>

namespace hb::profiles {

struct FileResult {
    bool ok = false;
    std::string error;               // the message to show when not ok
    std::vector<std::string> lines;  // UTF-8
};

// Text ↔ bytes (exposed for tests and fuzzing).
// Decoding stops once it holds more than maxLines lines.
std::vector<std::string> decodeProfileText(const std::string& bytes, size_t maxLines = SIZE_MAX);
std::string encodeProfileText(const std::vector<std::string>& lines);

// The largest profile file that is opened: a driving profile is a few hundred
// rows; these bounds keep a wrong file from taking the window's time and memory.
inline constexpr uint64_t kMaxProfileBytes = 16 * 1024 * 1024;
inline constexpr size_t kMaxProfileLines = 100000;

// Reads a regular file of at most kMaxProfileBytes and kMaxProfileLines lines;
// anything else is refused with a message and no lines.
FileResult readProfileFile(const std::string& path);
FileResult writeProfileFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace hb::profiles
