// hbridge-cli session: the adapter opened once, commands read from standard input
// one per line, and one JSON object per line on standard output: an answer for
// every command line, and every reading and event as it comes. The polling runs
// all the time; a wait lets it run on while the next lines queue up.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "cli/commands.h"
#include "cli/readings.h"
#include "profiles/playback.h"
#include "util/format.h"
#include "util/number.h"

namespace hb::cli {
namespace {

// Longest line kept, in bytes. Bytes past this are dropped until the newline, and the line is
// queued as the single byte \x01, which handle answers with the length error.
constexpr size_t kMaxLine = 65536;

// The names "help" answers with, in this order. The first eleven are the ones isNamedCommand in
// words.cpp accepts.
const char* const kCommands[] = {"duty",      "freq",       "start",       "stop",         "direction", "brake",
                                 "enable",    "clear-faults", "register",  "watchdog",     "frame",     "wait",
                                 "wait-until", "expect-reply", "play",     "stop-play",    "download",  "offline",
                                 "record",    "help",       "quit"};

// out is written only on success, so a caller's default stays when the text is not a whole number
// or exceeds max.
bool decimalMs(const std::string& s, long max, long* out) {
    const auto v = parseWholeNumber(s);
    if (!v || *v > max) return false;
    *out = *v;
    return true;
}

// A value to compare a reading with: a decimal number, with a sign and a fraction.
bool decimalValue(const std::string& s, double* out) {
    // Text longer than 32 bytes is refused before any parsing.
    const auto v = s.size() <= 32 ? parseDecimal(s, true) : std::nullopt;
    if (v) *out = *v;
    return v.has_value();
}

// Any operator other than the first five falls to "!=". waitUntil lets only the six known
// operators in, so that last case is "!=". Example: compare(12.5, ">=", 12.5) is true,
// compare(12.5, "!=", 12.5) is false.
bool compare(double a, const std::string& op, double b) {
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    if (op == "==") return a == b;
    return a != b;
}

// One session. At most one wait holds back later lines, at most one profile plays, and at most one
// recording runs at a time.
class Session {
public:
    // b_ and o_ are references: the board and the options must outlive the session.
    Session(Board& board, const Options& o) : b_(board), o_(o), poller_(board, {o.kfactor, o.rsense, o.silenceS}) {}

    // Returns kDone, kFault or kAdapterLost. A recording's failure code replaces only kDone.
    int run() {
        const auto info = askBoardInfo(b_);
        if (!info) return adapterLost();
        // A signal caught while the board was asked ends the session before "ready" and before the
        // poller starts.
        if (g_signal) return kDone;
        emit(eventJson(Clock::now(), "ready").merge(info->json()));
        // Every callback is set before begin(), so it is in place when polling starts.
        poller_.onReading = [this](const Reading& r, const std::vector<FlagChange>& changes) { reading(r, changes); };
        poller_.onEvent = [this](Clock::time_point at, const std::string& name, double value) {
            Json j = eventJson(at, name);
            if (name == "silence") j.num("seconds", value, 1);
            emit(j);
            if (rec_) rec_->event(at, name, value);
        };
        poller_.onTick = [this](Clock::time_point at) {
            if (rec_) rec_->tick(at);
        };
        poller_.onOtherFrame = [this](const proto::Frame& f) {
            emit(eventJson(Clock::now(), "frame").str("frame", frameText(f)).str("name", proto::replyLogName(f)));
        };
        poller_.onAnyFrame = [this](const proto::Frame& f) {
            // An expect-reply wait ends at the first frame whose first two bytes are its group and
            // command.
            if (wait_ && wait_->kind == Wait::Reply && f[0] == wait_->group && f[1] == wait_->command) {
                answer(Json().str("frame", frameText(f)).integer("t_ms", msSince(Clock::now())));
                wait_.reset();
            }
        };
        // Between polls the poller hands its pause to readInput, so input lines queue up while the
        // poller waits.
        poller_.pause = [this](int ms) { readInput(ms); };
        poller_.begin();
        int code = kDone;
        while (!g_signal && !quit_) {
            // Queued lines are handled one after another until one starts a wait or asks to quit,
            // or none is left.
            while (!wait_ && !quit_ && takeLine()) {
            }
            // End of input ends the session only once no line is queued and no wait is pending, so
            // a last "wait 500" still runs out.
            if (quit_ || (eof_ && !wait_ && lines_.empty())) break;
            playStep();
            checkRecording();
            // A failed poll step means the adapter is gone; the loop ends with kAdapterLost.
            if (!poller_.step()) {
                code = adapterLost();
                break;
            }
            // A wait past its deadline: a plain wait succeeds with an empty answer, while
            // wait-until and expect-reply fail with "timeout": true.
            if (wait_ && Clock::now() >= wait_->until) {
                if (wait_->kind == Wait::Time) answer(Json());
                else fail(wait_->name, "timeout", true);
                wait_.reset();
            }
            // faultSaid_ lets the fault event go out once per session, however long the fault
            // stays.
            if (poller_.fault() && !faultSaid_) {
                faultSaid_ = true;
                emit(eventJson(Clock::now(), "fault").str("fault", *poller_.fault()));
                if (o_.failOnFault) {
                    std::fprintf(stderr, "hbridge-cli: a fault was seen: %s\n", poller_.fault()->c_str());
                    code = kFault;
                    break;
                }
            }
        }
        // A command still waiting gets its answer: every command line has one.
        if (wait_)
            fail(wait_->name, code == kFault        ? "the session ended: a fault was seen"
                              : code == kAdapterLost ? "the session ended: the adapter was lost"
                                                     : "the session ended");
        // stopMotorUnless is reached on every way out of the loop, a fault or a lost adapter
        // included.
        b_.stopMotorUnless(o_.keepRunning);
        if (code != kAdapterLost) poller_.finish();
        if (rec_) {
            // A recording still open is finished here. Its failure code is taken only when the
            // session otherwise ended with kDone.
            if (const auto failed = rec_->output().finish(); failed && code == kDone) code = *failed;
        }
        return code;
    }

private:
    // A command that holds back later lines. Time ends at until. Reading ends when the reading
    // named reading compares true by op against value. Reply ends when a frame's first two bytes
    // are group and command. Reading and Reply fail at until.
    struct Wait {
        enum Kind { Time, Reading, Reply } kind;
        std::string name;  // the command that waits
        Clock::time_point until;
        std::string reading, op;
        double value = 0;
        uint8_t group = 0, command = 0;
    };

    // Every line is flushed at once, so a reader sees each answer and event as it happens.
    void emit(const Json& j) {
        // A reader that went away ends the session as end of input does.
        if (std::fprintf(stdout, "%s\n", j.text().c_str()) < 0 || std::fflush(stdout) != 0) eof_ = true, quit_ = true;
    }
    // current_ names the command of the last line handled. A wait answered later still carries its
    // own name, because no line is taken while a wait is pending.
    void answer(const Json& fields) {
        emit(Json().boolean("ok", true).str("command", current_).merge(fields));
    }
    // command is empty for lines refused before a command word was read.
    void fail(const std::string& command, const std::string& error, bool timeout = false) {
        Json j;
        j.boolean("ok", false).str("command", command).str("error", error);
        if (timeout) j.boolean("timeout", true);
        emit(j);
    }
    int adapterLost() {
        emit(eventJson(Clock::now(), "adapter-lost"));
        std::fprintf(stderr, "hbridge-cli: the adapter was lost\n");
        return kAdapterLost;
    }

    // Standard input, read for up to ms milliseconds without blocking the polling.
    void readInput(int ms) {
        // The deadline is fixed once, and each pass polls only for the time that is left.
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (left <= 0) return;
            // After end of input there is nothing to poll. The rest of the time is slept, so the
            // poller's pause still lasts ms.
            if (eof_) {
                usleep(static_cast<useconds_t>(left) * 1000);
                return;
            }
            pollfd in{0, POLLIN, 0};
            // On a poll timeout or error the loop recomputes the time left, and returns once the
            // deadline passes.
            if (::poll(&in, 1, left) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(0, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            // A read of zero bytes or a failed read counts as end of input. An unterminated last
            // line is still queued.
            if (n <= 0) {
                eof_ = true;
                if (!partial_.empty()) lines_.push_back(partial_), partial_.clear();
                continue;
            }
            // Lines split on '\n' only; a '\r' before it is stripped in takeLine, so CRLF input
            // works.
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] == '\n') {
                    // tooLong_ marks a line that passed kMaxLine. Both it and partial_ reset at
                    // each newline, so the next line starts fresh.
                    lines_.push_back(tooLong_ ? std::string("\x01") : partial_);
                    partial_.clear();
                    tooLong_ = false;
                } else if (partial_.size() < kMaxLine) {
                    partial_ += buf[i];
                } else {
                    tooLong_ = true;
                }
            }
        }
    }

    bool takeLine() {
        if (lines_.empty()) readInput(0);
        if (lines_.empty()) return false;
        std::string line = lines_.front();
        lines_.erase(lines_.begin());
        if (!line.empty() && line.back() == '\r') line.pop_back();
        handle(line);
        return true;
    }

    void handle(const std::string& line) {
        // Both refusals come before the words are split, so their answers carry an empty command
        // name.
        if (line == "\x01") return fail("", "the line is longer than 65536 bytes");
        if (line.find('\0') != std::string::npos) return fail("", "the line holds a NUL byte");
        std::istringstream in(line);
        std::vector<std::string> w;
        // Words split on whitespace with no quoting, so a profile or record path cannot hold a
        // space.
        for (std::string word; in >> word;) w.push_back(word);
        // A line whose first word starts with '#' is a comment and gets no answer, even "#duty
        // 40".
        if (w.empty() || w[0][0] == '#') return;  // blank lines and comments
        // Set before dispatch so answer() names this command.
        current_ = w[0];
        const std::string& cmd = w[0];
        if (isNamedCommand(cmd)) return named(w);
        if (cmd == "wait") return waitMs(w);
        if (cmd == "wait-until") return waitUntil(w);
        if (cmd == "expect-reply") return expectReply(w);
        if (cmd == "play") return play(w);
        if (cmd == "stop-play") return stopPlay(w);
        if (cmd == "download") return download(w);
        if (cmd == "offline") return offline(w);
        if (cmd == "record") return record(w);
        if (cmd == "help" && w.size() == 1) {
            std::vector<std::string> all(std::begin(kCommands), std::end(kCommands));
            return answer(Json().strings("commands", all));
        }
        if (cmd == "quit" && w.size() == 1) {
            quit_ = true;
            return answer(Json());
        }
        // "help" and "quit" with arguments reach here and get "takes no arguments"; any other word
        // is unknown.
        fail(cmd, cmd == "help" || cmd == "quit" ? cmd + " takes no arguments" : "unknown command \"" + cmd + "\"");
    }

    // Each command is sent before the answer is emitted. The answer lists every frame in order
    // under "sent", after any fields given.
    void sent(const std::vector<proto::Command>& commands, Json fields = {}) {
        std::vector<Json> list;
        for (const proto::Command& c : commands) {
            b_.send(c);
            list.push_back(Json().str("frame", frameText(c.frame)).str("text", c.text));
        }
        answer(fields.objects("sent", list));
    }

    // named_ carries the direction from line to line, so "brake off" can send it again.
    void named(const std::vector<std::string>& w) {
        const Named n = namedCommand(w, named_);
        if (!n.error.empty()) return fail(w[0], n.error);
        Json fields;
        if (w[0] == "freq") fields.integer("hz", n.hz);
        sent(n.commands, fields);
    }

    // "timeout MS" at w[at], when given; false (after an error answer) when malformed.
    bool timeoutAt(const std::vector<std::string>& w, size_t at, long* ms) {
        // Nothing past at keeps the caller's default timeout: 10000 ms for wait-until, 2000 for
        // expect-reply.
        if (w.size() == at) return true;
        if (w.size() == at + 2 && w[at] == "timeout" && decimalMs(w[at + 1], 3600000, ms)) return true;
        fail(w[0], "the end of the line must be \"timeout MS\" (milliseconds up to 3600000), or nothing");
        return false;
    }

    void waitMs(const std::vector<std::string>& w) {
        long ms = 0;
        // At most one hour. "wait 0" is answered right after the next poll step.
        if (w.size() != 2 || !decimalMs(w[1], 3600000, &ms)) return fail("wait", "wait needs milliseconds up to 3600000");
        // No answer yet: run answers once until passes.
        wait_ = Wait{Wait::Time, "wait", Clock::now() + std::chrono::milliseconds(ms), "", "", 0, 0, 0};
    }

    void waitUntil(const std::vector<std::string>& w) {
        static const char* const ops[] = {"<", "<=", ">", ">=", "==", "!="};
        const std::string usage = "wait-until needs READING OP VALUE [timeout MS]: a reading (battery_V, current_A, "
                                  "temperature_C, bridge_faults, predriver_flags), one of < <= > >= == != and a number";
        double value = 0;
        long ms = 10000;
        // The reading must be one of kReadings, the operator one of ops and the value a number.
        // Extra words past these are judged by timeoutAt.
        if (w.size() < 4 || std::find(std::begin(kReadings), std::end(kReadings), w[1]) == std::end(kReadings) ||
            std::find(std::begin(ops), std::end(ops), w[2]) == std::end(ops) || !decimalValue(w[3], &value))
            return fail("wait-until", usage);
        if (!timeoutAt(w, 4, &ms)) return;
        Wait wait{Wait::Reading, "wait-until", Clock::now() + std::chrono::milliseconds(ms), w[1], w[2], value, 0, 0};
        // Only readings that come after this line can answer it.
        wait_ = wait;
    }

    void expectReply(const std::vector<std::string>& w) {
        long ms = 2000;
        // Each byte must be exactly two hexadecimal digits, as in "expect-reply 01 0C timeout
        // 500".
        const auto group = w.size() >= 3 ? hexByte(w[1]) : std::nullopt;
        const auto command = w.size() >= 3 ? hexByte(w[2]) : std::nullopt;
        if (!group || !command)
            return fail("expect-reply", "expect-reply needs a group and a command byte of two hexadecimal digits each");
        if (!timeoutAt(w, 3, &ms)) return;
        Wait wait{Wait::Reply, "expect-reply", Clock::now() + std::chrono::milliseconds(ms), "", "", 0, 0, 0};
        wait.group = *group;
        wait.command = *command;
        wait_ = wait;
    }

    void reading(const Reading& r, const std::vector<FlagChange>& changes) {
        // A reading's own line goes out before any wait answer it brings.
        emit(readingJson(r));
        if (rec_) rec_->reading(r, changes);
        if (wait_ && wait_->kind == Wait::Reading && r.name == wait_->reading && compare(r.value, wait_->op, wait_->value)) {
            answer(Json().str("reading", r.name).num("value", r.value, r.decimals).integer("t_ms", msSince(r.at)));
            wait_.reset();
        }
    }

    // A profile file for play or download; nothing (after an error answer) when it cannot be read.
    std::optional<std::vector<std::string>> profile(const std::string& path) {
        // A bad file is answered under current_, so the error names play or download.
        ProfileLines p = readProfileLines(path, o_.lenient);
        if (!p.error.empty()) {
            fail(current_, p.error);
            return std::nullopt;
        }
        return p.lines;
    }

    void play(const std::vector<std::string>& w) {
        long repeat = 1;
        // A repeat of 0 loops until stop-play: InfiniteLoop is set and the stepper starts with 1.
        // "play p.csv repeat 3" starts it with 3.
        if (!(w.size() == 2 || (w.size() == 4 && w[2] == "repeat" && decimalMs(w[3], 65000, &repeat))))
            return fail("play", "play needs PROFILE [repeat N], N from 0 (until stop-play) to 65000");
        // One profile plays at a time, and table_ is replaced only here, while no stepper holds a
        // reference to it.
        if (stepper_) return fail("play", "a profile is already playing; stop-play first");
        const auto lines = profile(w[1]);
        if (!lines) return;
        table_ = std::make_unique<profiles::ProfileTable>();
        table_->initClear();
        table_->load(*lines);
        table_->InfiniteLoop = repeat == 0;
        stepper_ = std::make_unique<profiles::PlaybackStepper>(*table_);
        stepper_->start(repeat == 0 ? 1 : static_cast<int>(repeat));
        nextRow_ = Clock::now();
        playedPath_ = w[1];
        // Only the clearing of the offline buffer is sent now; the rows go out one per playStep.
        sent({proto::clearOfflineBuffer()}, Json().integer("rows", table_->lastPlayableRow()));
    }

    void playStep() {
        // At most one step each 200 ms; a Wait row puts the next step off by its waitMs instead.
        if (!stepper_ || Clock::now() < nextRow_) return;
        nextRow_ = Clock::now() + std::chrono::milliseconds(200);
        const profiles::PlaybackStep step = stepper_->tick();
        using K = profiles::PlaybackStep::Kind;
        if (step.kind == K::Send) b_.send({step.frame, proto::kPlayText});
        if (step.kind == K::Wait) nextRow_ = Clock::now() + std::chrono::milliseconds(step.waitMs);
        // Blank rows are skipped silently; other skipped rows get an event.
        if (step.kind == K::Skipped && !table_->isBlank(step.row))
            emit(eventJson(Clock::now(), "row-skipped").integer("row", step.row));
        if (step.kind == K::Stopped) {
            emit(eventJson(Clock::now(), "play-ended").integer("rows", table_->lastPlayableRow()));
            stepper_.reset();
        }
    }

    // stop-play gives no play-ended event; the table stays until the next play.
    void stopPlay(const std::vector<std::string>& w) {
        if (w.size() != 1) return fail("stop-play", "stop-play takes no arguments");
        const bool was = stepper_ != nullptr;
        stepper_.reset();
        answer(Json().boolean("was_playing", was));
    }

    void download(const std::vector<std::string>& w) {
        if (w.size() != 2) return fail("download", "download needs PROFILE");
        const auto lines = profile(w[1]);
        if (!lines) return;
        // The table is local: a download leaves a playing profile's table untouched.
        profiles::ProfileTable table;
        std::vector<int> skipped;
        const std::vector<proto::Command> commands = downloadCommands(*lines, table, &skipped);
        // rows leaves one of the sent commands out of its count.
        sent(commands, Json()
                           .integer("rows", static_cast<long>(commands.size() - 1))
                           .integers("skipped", std::vector<long>(skipped.begin(), skipped.end())));
    }

    void offline(const std::vector<std::string>& w) {
        long repeat = 1;
        // "offline play" plays once; N up to 65000 fits the 16-bit count.
        if (w.size() >= 2 && w[1] == "play" && (w.size() == 2 || (w.size() == 3 && decimalMs(w[2], 65000, &repeat))))
            return sent({proto::playOffline(static_cast<uint16_t>(repeat))});
        if (w.size() == 2 && w[1] == "stop") return sent({proto::stopOffline()});
        if (w.size() == 2 && w[1] == "clear") return sent({proto::clearOfflineBuffer()});
        fail("offline", "offline needs play [N], stop or clear");
    }

    // A recording whose file cannot be written any more is ended and said at once;
    // the file it was to replace is left as it was.
    void checkRecording() {
        if (!rec_ || !rec_->output().failed()) return;
        // The path is taken before the output is freed.
        const std::string path = recOut_->path();
        // finish's result is not needed here: the failure is already known.
        rec_->output().finish();
        rec_.reset();
        recOut_.reset();
        emit(eventJson(Clock::now(), "record-failed").str("file", path));
    }

    void record(const std::vector<std::string>& w) {
        if (w.size() == 2 && w[1] == "off") {
            if (!rec_) return fail("record", "nothing is being recorded");
            // Finished before both are freed. rec_ refers to *recOut_, so it is reset first.
            const auto failed = rec_->output().finish();
            const std::string path = recOut_->path();
            rec_.reset();
            recOut_.reset();
            if (failed) return fail("record", "the recording into \"" + path + "\" could not be written");
            return answer(Json().str("file", path));
        }
        // The assignment in the test sets format from formatNamed, and an unknown name fails the
        // test.
        std::optional<Format> format = Format::Csv;
        if (!(w.size() == 2 || (w.size() == 4 && w[2] == "format" && (format = formatNamed(w[3])))))
            return fail("record", "record needs FILE [format csv|jsonl|wide], or off");
        if (rec_) return fail("record", "a recording runs already; record off first");
        auto out = std::make_unique<Output>();
        // "-" is refused because standard output carries the session. prepare gets the playing
        // profile's path, or an empty one when nothing plays.
        if (w[1] == "-" || !out->prepare(w[1], false, stepper_ ? playedPath_ : "")) {
            return fail("record", w[1] == "-" ? "standard output carries the session; name a file"
                                              : "the file \"" + w[1] + "\" cannot be recorded into (see standard error)");
        }
        recOut_ = std::move(out);
        rec_ = std::make_unique<Recording>(*recOut_, *format);
        rec_->start(Clock::now());
        answer(Json().str("file", w[1]));
    }

    // Destroyed in reverse order: stepper_ before table_ and rec_ before recOut_, so no reference
    // outlives its object.
    Board& b_;
    const Options& o_;
    Poller poller_;
    NamedState named_;
    // lines_ holds complete lines not yet handled, and partial_ holds the bytes of the line still
    // being read.
    std::vector<std::string> lines_;
    std::string partial_, current_, playedPath_;
    bool eof_ = false, quit_ = false, tooLong_ = false, faultSaid_ = false;
    std::optional<Wait> wait_;
    std::unique_ptr<profiles::ProfileTable> table_;
    std::unique_ptr<profiles::PlaybackStepper> stepper_;
    Clock::time_point nextRow_;
    std::unique_ptr<Output> recOut_;
    std::unique_ptr<Recording> rec_;
};

}  // namespace

// One Session per call, living only for that call.
int sessionRun(Board& board, const Options& o) { return Session(board, o).run(); }

}  // namespace hb::cli
