// hbridge-cli: the board from scripts. Opens the adapter as the window does (the
// same link, board test and lock), then asks, records or sends without a window.
// info and monitor change nothing on the board. Messages go to standard error,
// data to standard output or a named file.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "link/adapter/serial_adapter_driver.h"
#include "link/link.h"
#include "monitor/conversions.h"
#include "monitor/reply_decoder.h"
#include "util/format.h"

using namespace hb;
using Clock = std::chrono::steady_clock;

namespace {

volatile sig_atomic_t g_signal = 0;
void onSignal(int s) { g_signal = s; }

class SleepWaiter : public link::Waiter {
public:
    void processEvents() override {}
    void waitMs(int ms) override { usleep(static_cast<useconds_t>(ms) * 1000); }
};

// What the link and the reply decoder report, kept for the command to use.
class CliView : public link::LinkView, public link::CaptureSeam, public monitor::DecoderView {
public:
    monitor::BoardState board;
    monitor::ReplyDecoder decoder{board, *this};
    link::ConnectionState state = link::ConnectionState::BeforeFirstOpen;
    std::optional<uint8_t> revision, project, boardTypeCode;
    bool portStatusSeen = false;
    std::function<void(const proto::Frame&)> onFrame;  // every block, before it is decoded

    // link::LinkView and monitor::DecoderView
    void showConnectionState(link::ConnectionState s) override { state = s; }
    void showRevision(uint8_t r) override { revision = r; }
    void showCounter(link::Counter, int32_t) override {}
    void logSent(const std::string&) override {}
    void frameReceived(const proto::Frame& b) override {
        if (b[0] == proto::kGroupBoard && b[1] == 0x1F) project = b[4];
        if (b[0] == proto::kGroupBoard && b[1] == 0x05) portStatusSeen = true;
        if (onFrame) onFrame(b);
        decoder.Decode_MSG(b);
    }
    void startApplication() override { board.DaughterBoardCode = 255; }  // the command asks for itself
    bool pauseDown() const override { return false; }
    bool recordingOn() const override { return false; }
    void addCommand(const proto::Frame&, const std::string&) override {}
    void showBoardType(uint8_t code) override { boardTypeCode = code; }
    void showFactors(float, float) override {}
    void showBattery(const std::string&) override {}
    void showCurrent(const std::string&) override {}
    void sendToIoutBuffer(float) override {}
    void showBoardTemperature(const std::string&, monitor::ThermoBands) override {}
    void showFaultPanels(const monitor::FaultPanels&) override {}
    void Temperature(uint8_t) override {}
    void Temperature_Cordax(uint8_t) override {}
    void applyDaughterBoard(uint8_t) override {}
    void applyPowerStage(uint8_t) override {}
    void incompatibleFirmware() override {
        std::fprintf(stderr, "hbridge-cli: warning: the board's firmware reports project number %d, not 7\n",
                     project.value_or(0));
    }
    void spiActivity() override {}
    void showGlobalStatus(uint8_t) override {}
    void showStatusRegister(uint8_t) override {}
    void showIdentity(int, uint8_t) override {}
    void CheckErrorFlag() override {}
    void SPI_History(const proto::Frame&, const std::string&) override {}
    bool Filter(const proto::Frame&) override { return true; }
    void logReceived(const std::string&) override {}
};

const char* daughterName(uint8_t code) {
    switch (code) {
        case 0: return "none";
        case 1: return "Kestro";
        case 2: return "Pivon";
        case 3: return "Dralm";
        default: return "unknown";
    }
}

const char* powerName(uint8_t code) {
    switch (code) {
        case 0x00: return "none";
        case 0x08: return "Cordax";
        case 0x18: return "Pelmar";
        case 0x38: return "Torq74";
        default: return "unknown";
    }
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

class Session {
public:
    adapter::SerialAdapterDriver driver;
    SleepWaiter waiter;
    CliView view;
    link::Link link{driver, waiter, view, view};

    // Opens the adapter and runs the board test; an exit code when that failed.
    std::optional<int> open() {
        link.OpenPort();
        if (view.state == link::ConnectionState::NotOpened) {
            std::fprintf(stderr, "hbridge-cli: %s\n", driver.lastOpenError().c_str());
            return cli::kNoAdapter;
        }
        if (view.state != link::ConnectionState::Connected) {
            std::fprintf(stderr, "hbridge-cli: the board did not answer the board test\n");
            return cli::kNoAnswer;
        }
        return std::nullopt;
    }
    // One receive tick; false when the adapter was lost.
    bool poll() {
        link.receivePoll();
        return view.state == link::ConnectionState::Connected;
    }
    // Receive ticks every 50 ms until done() or the time is up or a signal came.
    bool pollUntil(int ms, const std::function<bool()>& done) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!g_signal && Clock::now() < end && !done()) {
            usleep(50000);
            if (!poll()) return false;
        }
        return true;
    }
};

int lost() {
    std::fprintf(stderr, "hbridge-cli: the adapter was lost\n");
    return cli::kAdapterLost;
}

int info(Session& s, bool json) {
    std::optional<double> battery;
    std::optional<float> temperature;
    s.view.onFrame = [&](const proto::Frame& b) {
        if (b[0] != proto::kGroupBoard) return;
        if (b[1] == 0x0C) battery = monitor::batteryVolts(proto::replyReading(b));
        if (b[1] == 0x0B) temperature = monitor::boardTemperature(proto::replyReading(b));
    };
    for (const proto::Command& c : {proto::readMivraVersion(), proto::readNumberOfProject(), proto::readPortStatus(),
                                    proto::checkTorq(), proto::readVbat(), proto::readTemperature()})
        s.link.send(c);
    const CliView& v = s.view;
    if (!s.pollUntil(2000, [&] { return v.project && v.portStatusSeen && v.boardTypeCode && battery && temperature; }))
        return lost();
    const int rev = v.revision.value_or(0);
    const std::string revision = format("%d.%d", rev / 10, rev % 10);
    const auto type = v.boardTypeCode ? monitor::boardType(*v.boardTypeCode) : std::nullopt;
    const std::string typeName = type ? type->label : "unknown";
    if (json) {
        std::printf("{\"firmware_revision\": %s, \"project_number\": %s, \"board_type\": %s, "
                    "\"daughter_board\": %s, \"power_stage\": %s, \"battery_V\": %s, \"temperature_C\": %s}\n",
                    jsonString(revision).c_str(), v.project ? std::to_string(*v.project).c_str() : "null",
                    jsonString(typeName).c_str(),
                    v.portStatusSeen ? jsonString(daughterName(v.board.DaughterBoardCode)).c_str() : "null",
                    v.portStatusSeen ? jsonString(powerName(v.board.PowerStageCode)).c_str() : "null",
                    battery ? format("%.2f", *battery).c_str() : "null",
                    temperature ? format("%.1f", static_cast<double>(*temperature)).c_str() : "null");
    } else {
        std::printf("Firmware revision: %s\n", revision.c_str());
        std::printf("Project number:    %s\n", v.project ? std::to_string(*v.project).c_str() : "-");
        std::printf("Board type:        %s\n", typeName.c_str());
        std::printf("Daughter board:    %s\n", v.portStatusSeen ? daughterName(v.board.DaughterBoardCode) : "-");
        std::printf("Power stage:       %s\n", v.portStatusSeen ? powerName(v.board.PowerStageCode) : "-");
        std::printf("Battery voltage:   %s\n", battery ? format("%.2f V", *battery).c_str() : "-");
        std::printf("Board temperature: %s\n",
                    temperature ? format("%.1f \u00B0C", static_cast<double>(*temperature)).c_str() : "-");
    }
    return cli::kDone;
}

int monitorRun(Session& s, const cli::Options& o) {
    FILE* out = stdout;
    if (!o.csvPath.empty() && !(out = std::fopen(o.csvPath.c_str(), "w"))) {
        std::fprintf(stderr, "hbridge-cli: cannot create file \"%s\". %s\n", o.csvPath.c_str(), std::strerror(errno));
        return cli::kFileError;
    }
    const auto start = Clock::now();
    bool writeFailed = false;
    // Each row reaches the file as it is taken, so a run cut short keeps what it recorded.
    auto row = [&](const char* reading, const std::string& value) {
        const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        if (std::fprintf(out, "%ld,%s,%s\n", ms, reading, value.c_str()) < 0 || std::fflush(out) != 0) writeFailed = true;
    };
    if (std::fprintf(out, "time_ms,reading,value\n") < 0 || std::fflush(out) != 0) writeFailed = true;
    monitor::BoardState& board = s.view.board;
    s.view.onFrame = [&](const proto::Frame& b) {
        if (b[0] == proto::kGroupBoard) {
            const int raw = proto::replyReading(b);
            if (b[1] == 0x0C) row("battery_V", format("%.2f", monitor::batteryVolts(raw)));
            if (b[1] == 0x0B) row("temperature_C", format("%.1f", static_cast<double>(monitor::boardTemperature(raw))));
            if (b[1] == 0x0D)
                row("current_A", format("%.3f", static_cast<double>(monitor::currentAmps(monitor::senseVolts(raw),
                                                                                          board.Kfact, board.Rsense))));
            if (b[1] == 0x0A) row("bridge_faults", format("0x%02X%02X%02X", b[2], b[3], b[4]));
        } else if (b[0] == proto::kGroupSpi && b[1] == 0x40) {
            row("predriver_flags", format("0x%02X%02X", b[3], b[4]));
        }
    };
    s.link.send(proto::readPortStatus());
    s.link.send(proto::checkTorq());
    const auto end = start + std::chrono::milliseconds(static_cast<long>(o.durationS * 1000));
    int tick = 0;
    int code = cli::kDone;
    while (!g_signal && (o.durationS == 0 || Clock::now() < end) && !writeFailed) {
        usleep(50000);
        // The window's polling: the measurement rotation every 50 ms, the pre-driver's
        // status every 300 ms when a Kestro board is fitted, receive every 200 ms.
        int32_t& phase = board.MeasurementPhase;
        if (phase > 3) phase = 0;
        if (phase == 0) s.link.send(proto::readVbat());
        if (phase == 1) {
            s.link.send(proto::readTemperature());
            s.link.send(proto::readCurrent());
        }
        ++phase;
        if (++tick % 6 == 0 && board.DaughterBoardCode == 1) s.link.send(proto::spiStatusReg());
        if (tick % 4 == 0 && !s.poll()) {
            code = lost();
            break;
        }
        if (o.kfactor) board.Kfact = *o.kfactor, board.Rsense = *o.rsense;
    }
    if (code == cli::kDone && !g_signal) s.poll();  // what is still queued
    if (out != stdout && std::fclose(out) != 0) writeFailed = true;
    // A reader that stopped reading standard output (| head) ends the run quietly.
    if (writeFailed && out == stdout && errno == EPIPE) return code;
    if (writeFailed) {
        std::fprintf(stderr, "hbridge-cli: cannot write \"%s\". %s\n", o.csvPath.empty() ? "standard output" : o.csvPath.c_str(),
                     std::strerror(errno));
        return cli::kFileError;
    }
    return code;
}

int sendRun(Session& s, const cli::Options& o) {
    s.view.onFrame = [](const proto::Frame& b) { std::printf("%s\n", proto::logLine(b, proto::replyLogName(b)).c_str()); };
    bool started = false;
    for (const proto::Frame& f : o.frames) {
        s.link.send({f, "Command"});
        if (f == proto::motorStart().frame) started = true;
        if (f == proto::motorStop().frame) started = false;
    }
    int code = s.pollUntil(o.waitMs, [] { return false; }) ? cli::kDone : lost();
    std::fflush(stdout);
    // A motor this run started is stopped before the adapter closes.
    if (started && !o.keepRunning) s.link.send(proto::motorStop());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    const cli::Options o = cli::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    using C = cli::Options::Command;
    if (!o.error.empty()) {
        std::fprintf(stderr, "hbridge-cli: %s\n\n%s", o.error.c_str(), cli::usageText());
        return cli::kUsage;
    }
    if (o.command == C::Help) {
        std::fputs(cli::usageText(), stdout);
        return cli::kDone;
    }
    if (o.command == C::Version) {
        std::printf("hbridge-cli %s\n", HBRIDGE_VERSION);
        return cli::kDone;
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    Session s;
    if (const auto failed = s.open()) return *failed;
    int code = cli::kDone;
    switch (o.command) {
        case C::Info: code = info(s, o.json); break;
        case C::Monitor: code = monitorRun(s, o); break;
        case C::Send: code = sendRun(s, o); break;
        default: break;
    }
    s.link.ClosePort();
    if (g_signal) return 128 + g_signal;
    return code;
}
