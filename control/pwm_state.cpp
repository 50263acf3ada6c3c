/*
 * Parses an edit's text to an integer, giving -1 when parsing fails.
 */
#include "control/pwm_state.h"

#include "util/number.h"

namespace hb::control {

int entryValue(const char* text) { return parseInteger(text).value_or(-1); }

}  // namespace hb::control
