// How long the program's scrolling logs grow: the received and sent frames, the
// SPI history and the like share one rule.
#pragma once

namespace hb {

// A log holding more than 49 lines is cleared before its next line is added.
inline constexpr int kLogMaxLines = 49;
inline bool logMustClear(int lines) { return lines > kLogMaxLines; }

}  // namespace hb
