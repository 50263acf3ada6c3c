/*
 * Decodes each reply frame by its group byte. Board replies update BoardState and call the view
 * with converted readings, SPI replies report register values, and a reset notice starts the
 * handshake. Board-type replies replace the current-sense factors that later current replies use,
 * and port-status replies pass on fitted-board codes only when they change. Every frame is then
 * offered to the received-frames log, subject to the view's filter and pause button.
 */
#include "monitor/reply_decoder.h"

namespace hb::monitor {

std::optional<BoardType> boardType(uint8_t code) {
    switch (code) {
        case kBoardTorq71A: return BoardType{"Torq71A", 790.0f, 1000.0f};
        case kBoardTorq72A: return BoardType{"Torq72A", 5100.0f, 1500.0f};
        case kBoardTorq73A: return BoardType{"Torq73A", 7100.0f, 1500.0f};
        default: return std::nullopt;
    }
}

namespace {

template <size_t N>
const char* fittedName(const FittedBoard (&table)[N], uint8_t code) {
    for (const FittedBoard& b : table)
        if (b.code == code) return b.name;
    return nullptr;
}

}  // namespace

const char* daughterBoardName(uint8_t code) { return fittedName(kDaughterBoards, code); }
const char* powerStageName(uint8_t code) { return fittedName(kPowerStages, code); }

FaultPanels faultPanels(const proto::Frame& b) {
    FaultPanels p;
    // Byte 3 bit 0 is the common fault flag, and byte 2 picks the bridge. Bit 0 of byte 4 is
    // tested first, so with both bits set that kind wins; with neither set, only the fault panel
    // changes and the kind panels keep their colour. Example: bytes 2..4 = 0x03, 0x01, 0x01 light
    // both bridges, with over-temperature orange on A and over-current orange on B.
    const bool fault = b[3] & 0x01;
    // Half-bridge A: bit 0 of byte 4 means over-temperature, bit 1 over-current.
    if ((b[2] & 0x01) && fault) {
        p.faultA = PanelColour::Fault;
        if (b[4] & 0x01) {
            p.overTempA = PanelColour::Kind, p.overCurrentA = PanelColour::Normal;
        } else if (b[4] & 0x02) {
            p.overCurrentA = PanelColour::Kind, p.overTempA = PanelColour::Normal;
        }
    } else {
        p.faultA = p.overTempA = p.overCurrentA = PanelColour::Normal;
    }
    // Half-bridge B reads the two bits the other way round.
    if ((b[2] & 0x02) && fault) {
        p.faultB = PanelColour::Fault;
        if (b[4] & 0x01) {
            p.overCurrentB = PanelColour::Kind, p.overTempB = PanelColour::Normal;
        } else if (b[4] & 0x02) {
            p.overTempB = PanelColour::Kind, p.overCurrentB = PanelColour::Normal;
        }
    } else {
        p.faultB = p.overTempB = p.overCurrentB = PanelColour::Normal;
    }
    return p;
}

void ReplyDecoder::Decode_MSG(const proto::Frame& b) {
    if (b[0] == proto::kGroupReset) view_.startApplication();  // before the notice is logged
    if (b[0] == proto::kGroupBoard) boardReply(b);
    if (b[0] == proto::kGroupSpi) spiReply(b);
    // Logging follows the decoding, so the view has already acted on the frame by the time it is
    // logged.
    if (view_.Filter(b) && !view_.pauseDown()) {
        proto::writeLogLine(logLine_, b, proto::replyLogName(b));  // no allocation per frame
        view_.logReceived(logLine_);
    }
}

void ReplyDecoder::boardReply(const proto::Frame& b) {
    if (b[1] == proto::kQuery && b[2] == proto::kQueryRevision) view_.showRevision(b[4]);
    switch (b[1]) {
        case proto::kBoardType:
            // An unknown code keeps the previous factors, but they are still written back to the
            // entries.
            if (const auto t = boardType(b[2])) {
                board_.Kfact = t->kfact;
                board_.Rsense = t->rsense;
                view_.showBoardType(b[2]);
            }
            view_.showFactors(board_.Kfact, board_.Rsense);
            break;
        case proto::kBattery:
            view_.showBattery(batteryText(proto::replyReading(b)));
            break;
        case proto::kCurrent: {
            const float us = senseVolts(proto::replyReading(b));
            view_.showCurrent(currentText(currentAmps(us, board_.Kfact, board_.Rsense)));
            // The buffer gets the sense voltage, not amps; the sweep applies its own copy of the
            // factors.
            view_.sendToIoutBuffer(us);
            break;
        }
        case proto::kTemperature: {
            const float t = boardTemperature(proto::replyReading(b));
            view_.showBoardTemperature(boardTemperatureText(t), thermoBands(t));
            break;
        }
        case proto::kBridgeFault:
            view_.showFaultPanels(faultPanels(b));
            break;
        case proto::kPortStatus:
            portStatus(b);
            break;
        case proto::kProjectNumber:
            if (b[4] != proto::kCompatibleProject) view_.incompatibleFirmware();
            break;
    }
}

void ReplyDecoder::portStatus(const proto::Frame& b) {
    const proto::PortStatus ps = proto::portStatusFields(b);
    view_.Temperature(ps.temperatureReading);
    view_.Temperature_Cordax(ps.cordaxReading);
    // BoardState records even a code no board has, so a repeated unknown code is not applied
    // again.
    if (ps.daughterBoardCode != board_.DaughterBoardCode) {
        board_.DaughterBoardCode = ps.daughterBoardCode;
        if (daughterBoardName(ps.daughterBoardCode)) view_.applyDaughterBoard(ps.daughterBoardCode);
    }
    if (ps.powerStageCode != board_.PowerStageCode) {
        board_.PowerStageCode = ps.powerStageCode;
        if (powerStageName(ps.powerStageCode)) view_.applyPowerStage(ps.powerStageCode);
    }
}

void ReplyDecoder::spiReply(const proto::Frame& b) {
    view_.spiActivity();
    view_.showGlobalStatus(b[3]);
    if (b[1] == proto::kSpiReadStatus) view_.showStatusRegister(b[4]);
    if (const int i = proto::spiIdentityIndex(b[1]); i >= 0) view_.showIdentity(i, b[4]);
    view_.CheckErrorFlag();
    view_.SPI_History(b, proto::replyLogName(b));
}

}  // namespace hb::monitor
