// The few facts about the board that several parts of the program share.
#pragma once

#include <cstdint>

namespace hb::monitor {

struct BoardState {
    uint8_t DaughterBoardCode = 255;  // last daughter-board code seen; 255 = none yet
    uint8_t PowerStageCode = 255;     // last power-stage code seen (bits 3..5, unshifted)
    float Kfact = 790.0f;             // current-sense ratio of the power chip
    float Rsense = 1000.0f;           // current-sense resistor
    int32_t MeasurementPhase = 0;     // phase of the measurement rotation
};

}  // namespace hb::monitor
