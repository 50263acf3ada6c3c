#include "control/pwm_state.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace hb::control {

int entryValue(const char* text) {
    while (*text == ' ') ++text;
    if (!*text) return -1;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (*end || errno == ERANGE || v < INT_MIN || v > INT_MAX) return -1;
    return static_cast<int>(v);
}

}  // namespace hb::control
