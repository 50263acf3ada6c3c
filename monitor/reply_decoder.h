// ReplyDecoder: interprets each five-byte block the receive poll reads. It keeps
// BoardState, converts the readings and reports what changes to its view, in the
// order the window must apply it. No widgets.
#pragma once

#include <optional>
#include <string>

#include "link/protocol.h"
#include "monitor/board_state.h"
#include "monitor/conversions.h"

namespace hb::monitor {

enum class PanelColour { Normal, Fault, Kind };  // neutral, red, orange

// New colours of the six half-bridge fault panels; empty: keep the colour.
struct FaultPanels {
    std::optional<PanelColour> faultA, overTempA, overCurrentA;
    std::optional<PanelColour> faultB, overTempB, overCurrentB;
    bool operator==(const FaultPanels&) const = default;
};

// Board-type table: label text and current-sense factors for codes 1..3.
struct BoardType {
    const char* label;
    float kfact, rsense;
};
inline constexpr uint8_t kBoardTorq71A = 1, kBoardTorq72A = 2, kBoardTorq73A = 3;
std::optional<BoardType> boardType(uint8_t code);
inline constexpr uint8_t kDefaultBoardType = kBoardTorq71A;

// The fitted boards the port-status reply reports: the pre-driver daughter board
// and the power stage, each by its code and the name the board goes by.
struct FittedBoard {
    uint8_t code;
    const char* name;  // "none" for the code that means nothing is fitted
};
inline constexpr uint8_t kDaughterNone = 0, kDaughterKestro = 1, kDaughterPivon = 2, kDaughterDralm = 3;
inline constexpr FittedBoard kDaughterBoards[] = {
    {kDaughterNone, "none"}, {kDaughterKestro, "Kestro"}, {kDaughterPivon, "Pivon"}, {kDaughterDralm, "Dralm"}};
inline constexpr uint8_t kPowerNone = 0x00, kPowerCordax = 0x08, kPowerPelmar = 0x18, kPowerTorq74 = 0x38;
inline constexpr FittedBoard kPowerStages[] = {
    {kPowerNone, "none"}, {kPowerCordax, "Cordax"}, {kPowerPelmar, "Pelmar"}, {kPowerTorq74, "Torq74"}};
// The name of a daughter-board or power-stage code; nullptr for a code no board has.
const char* daughterBoardName(uint8_t code);
const char* powerStageName(uint8_t code);

// The fault panels for a bridge-fault reply.
FaultPanels faultPanels(const proto::Frame& reply);

class DecoderView {
public:
    virtual ~DecoderView() = default;
    virtual void startApplication() = 0;  // board reset notice: the start-up handshake
    virtual void showRevision(uint8_t revisionByte) = 0;
    virtual void showBoardType(uint8_t code) = 0;  // codes 1..3: type label and "Driver" menu items
    virtual void showFactors(float kfact, float rsense) = 0;
    virtual void showBattery(const std::string& text) = 0;
    virtual void showCurrent(const std::string& text) = 0;
    virtual void sendToIoutBuffer(float senseVolts) = 0;
    virtual void showBoardTemperature(const std::string& text, ThermoBands bands) = 0;
    virtual void showFaultPanels(const FaultPanels& panels) = 0;
    virtual void Temperature(uint8_t raw) = 0;         // port-status temperature
    virtual void Temperature_Cordax(uint8_t raw) = 0;  // port-status Cordax sensor
    virtual void applyDaughterBoard(uint8_t code) = 0;  // codes 0..3, on a change only
    virtual void applyPowerStage(uint8_t code) = 0;     // 0x00, 0x08, 0x18, 0x38, on a change only
    virtual void incompatibleFirmware() = 0;
    virtual void spiActivity() = 0;
    virtual void showGlobalStatus(uint8_t value) = 0;
    virtual void showStatusRegister(uint8_t value) = 0;
    virtual void showIdentity(int index, uint8_t value) = 0;  // 0..3 for the replies to C0..C3
    virtual void CheckErrorFlag() = 0;
    virtual void SPI_History(const proto::Frame& block, const std::string& name) = 0;
    virtual bool Filter(const proto::Frame& block) = 0;
    virtual bool pauseDown() const = 0;
    virtual void logReceived(const std::string& line) = 0;
};

// A view that shows nothing, for programs without windows: they override only
// what they use.
class QuietDecoderView : public DecoderView {
public:
    void startApplication() override {}
    void showRevision(uint8_t) override {}
    void showBoardType(uint8_t) override {}
    void showFactors(float, float) override {}
    void showBattery(const std::string&) override {}
    void showCurrent(const std::string&) override {}
    void sendToIoutBuffer(float) override {}
    void showBoardTemperature(const std::string&, ThermoBands) override {}
    void showFaultPanels(const FaultPanels&) override {}
    void Temperature(uint8_t) override {}
    void Temperature_Cordax(uint8_t) override {}
    void applyDaughterBoard(uint8_t) override {}
    void applyPowerStage(uint8_t) override {}
    void incompatibleFirmware() override {}
    void spiActivity() override {}
    void showGlobalStatus(uint8_t) override {}
    void showStatusRegister(uint8_t) override {}
    void showIdentity(int, uint8_t) override {}
    void CheckErrorFlag() override {}
    void SPI_History(const proto::Frame&, const std::string&) override {}
    bool Filter(const proto::Frame&) override { return true; }
    bool pauseDown() const override { return false; }
    void logReceived(const std::string&) override {}
};

class ReplyDecoder {
public:
    ReplyDecoder(BoardState& board, DecoderView& view) : board_(board), view_(view) {}
    void Decode_MSG(const proto::Frame& block);

private:
    void boardReply(const proto::Frame& b);
    void spiReply(const proto::Frame& b);
    void portStatus(const proto::Frame& b);

    BoardState& board_;
    DecoderView& view_;
    std::string logLine_;  // the received-frames log line, its storage kept between frames
};

}  // namespace hb::monitor
