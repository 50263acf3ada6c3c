// The few facts about the board that several parts of the program share.
#pragma once

#include <cstdint>
#include <vector>

#include "link/protocol.h"

namespace hb::monitor {

// A fitted-board code before the board has reported one: no board has it, so the
// first port-status reply always counts as a change.
inline constexpr uint8_t kCodeNotSeen = 255;

struct BoardState {
    uint8_t DaughterBoardCode = kCodeNotSeen;  // last daughter-board code seen
    uint8_t PowerStageCode = kCodeNotSeen;     // last power-stage code seen (bits 3..5, unshifted)
    float Kfact = 790.0f;             // current-sense ratio of the power chip
    float Rsense = 1000.0f;           // current-sense resistor
    int32_t MeasurementPhase = 0;     // phase of the measurement rotation
};

// One 50 ms step of the measurement rotation: the battery, then temperature and
// current, then two quiet steps. Returns the requests to send and moves the phase on.
inline std::vector<proto::Command> measurementStep(BoardState& board) {
    int32_t& phase = board.MeasurementPhase;
    if (phase > 3) phase = 0;
    std::vector<proto::Command> requests;
    if (phase == 0) requests = {proto::readVbat()};
    if (phase == 1) requests = {proto::readTemperature(), proto::readCurrent()};
    ++phase;
    return requests;
}

}  // namespace hb::monitor
