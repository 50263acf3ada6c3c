// The window's polling without the window, and where its readings go: the
// measurement rotation every 50 ms, the pre-driver's status every 300 ms when a
// Kestro board is fitted, receive every 200 ms; readings named and timed when
// they were taken, named flags, faults in the window's words, watchdogs on a
// silent board and on a reset, and recordings in three formats.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/board.h"
#include "cli/words.h"
#include "util/safe_write.h"

namespace hb::cli {

// The readings the polling takes, in the order of the wide format's columns.
inline constexpr const char* kReadings[] = {"battery_V", "current_A", "temperature_C", "bridge_faults",
                                            "predriver_flags"};

enum class Format { Csv, Jsonl, Wide };
std::optional<Format> formatNamed(const std::string& name);

struct Reading {
    Clock::time_point at;            // when it was taken: its request left then
    std::string name;                // battery_V, current_A, temperature_C, bridge_faults, predriver_flags
    double value = 0;
    int decimals = 0;
    bool hasFlags = false;           // bridge_faults and predriver_flags
    std::vector<std::string> flags;  // the lit flags, in the window's words
};
// A named flag that changed with a reading: its id (a CSV reading name) and caption.
struct FlagChange {
    std::string id, caption;
    bool lit;
};

// A reading or event as one JSON object ("event", "t_ms", "utc", then its fields).
Json readingJson(const Reading& r);
Json eventJson(Clock::time_point at, const std::string& event);

// Where rows go: standard output, or a file that is recorded beside its target and
// replaces it when the run ends (a run cut short by a signal, a fault or a lost
// adapter keeps the rows it took; a failed write keeps the old file whole). Made
// ready before the adapter is opened, so that nothing reaches the board when the
// output cannot be made.
class Output {
public:
    // False after a message. played: a profile the run reads, which must not be the output.
    bool prepare(const std::string& path, bool toStdoutByDefault, const std::string& played);
    bool active() const { return toStdout_ || !path_.empty(); }
    bool toStdout() const { return toStdout_; }
    bool write(const std::string& line);  // false once writing failed
    bool failed() const { return failed_; }
    // Finishes the output; an exit code when it could not be written, with a message.
    std::optional<int> finish();
    const std::string& path() const { return path_; }

private:
    SafeStream stream_;
    std::string path_;
    bool toStdout_ = false;
    bool failed_ = false;
    bool finished_ = false;
    int errno_ = 0;
};

// Readings and events written to an Output in one of the formats:
//  csv   time_ms,reading,value; a first row 0,start_utc,TIME; a row per named flag
//        that changes (0 or 1) and per event (reset 1, silence SECONDS, answering 1)
//  jsonl one object per reading or event
//  wide  one row per receive tick, a column per reading (empty where none came)
class Recording {
public:
    Recording(Output& out, Format format) : out_(out), format_(format) {}
    void start(Clock::time_point at);
    void reading(const Reading& r, const std::vector<FlagChange>& changes);
    void event(Clock::time_point at, const std::string& name, double value);
    void tick(Clock::time_point at);
    Output& output() { return out_; }
    const Output& output() const { return out_; }

private:
    Output& out_;
    Format format_;
    std::map<std::string, std::string> wideRow_;
    std::string wideEvents_;
};

class Poller {
public:
    struct Settings {
        std::optional<float> kfactor, rsense;  // over the board type's factors
        double silenceS = 2;                   // no reply for this long: the board stopped answering
    };
    Poller(Board& board, Settings settings);

    std::function<void(const Reading&, const std::vector<FlagChange>&)> onReading;
    // reset, silence (value: seconds), answering
    std::function<void(Clock::time_point, const std::string&, double)> onEvent;
    std::function<void(const proto::Frame&)> onOtherFrame;  // a reply that is not a reading
    std::function<void(Clock::time_point)> onTick;          // after each receive tick
    std::function<void(const proto::Frame&)> onAnyFrame;    // every reply, before the rest
    std::function<void(int ms)> pause;                      // the wait between steps (default: sleep)

    // Asks for the port status and the board type, which start the polling.
    void begin();
    // One 50 ms step of the polling (the port status is asked again each second
    // until a reply names the daughter board); false when the adapter was lost.
    bool step();
    // The replies to the last requests, at the end of a run; false when the adapter was lost.
    bool finish();
    bool silent() const { return silent_; }
    // The first fault seen, in the window's words (a lit half-bridge fault with its
    // kind, or the lit pre-driver flags).
    const std::optional<std::string>& fault() const { return fault_; }

private:
    void frame(const proto::Frame& b);
    void flags(const Reading& r, const std::vector<std::pair<const char*, std::optional<bool>>>& named,
               const std::vector<const char*>& captions);

    Board& board_;
    Settings settings_;
    Clock::time_point lastReply_;
    int tick_ = 0;
    bool silent_ = false;
    int askedAt_ = 0;                          // the step the port status was last asked for at
    static constexpr int kAskAgainSteps = 20;  // one second of steps without its answer
    std::optional<std::string> fault_;
    std::map<std::string, bool> lit_;  // named flags by id
};

}  // namespace hb::cli
