// The PWM values last handled by the PWM tick or a board profile.
#pragma once

#include <cstdint>

namespace hb::control {

struct PwmState {
    int32_t FrequencyHz = 2;  // matches no track-bar value, so the first tick refreshes the edit
    int32_t PeriodUs = 0;
    int32_t DutyPercent = 0;
    bool FrequencyChanged = false;
    bool DutyChanged = false;
};

// Track-bar position to frequency: 16 Hz steps.
inline int frequencyForPosition(int position) { return position * 16; }

// A frequency or duty typed into its edit: the integer, or -1 when the text is not one.
int entryValue(const char* text);

}  // namespace hb::control
