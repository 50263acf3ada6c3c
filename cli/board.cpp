#include "cli/board.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "cli/options.h"
#include "link/protocol.h"
#include "util/format.h"

namespace hb::cli {

volatile sig_atomic_t g_signal = 0;

namespace {

const Clock::time_point g_start = Clock::now();
const auto g_startWall = std::chrono::system_clock::now();

void onSignal(int s, siginfo_t* info, void*) {
    // A write past the file-size limit raises SIGXFSZ in the writing process
    // itself: the write then fails with EFBIG, and the run ends as a file error.
    if (s == SIGXFSZ && info && info->si_code == SI_USER && info->si_pid == getpid()) return;
    if (!g_signal) g_signal = s;
}

}  // namespace

// A hang-up that was already ignored when the tool started (nohup) stays ignored.
// Faults of the program itself (SIGSEGV and the like) are left alone.
void catchEndingSignals() {
    struct sigaction sa {};
    sa.sa_sigaction = onSignal;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    std::vector<int> ending = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                               SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGXCPU, SIGXFSZ};
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) ending.push_back(s);
    for (int s : ending) {
        struct sigaction old {};
        if (s == SIGHUP && sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s, &sa, nullptr);
    }
    signal(SIGPIPE, SIG_IGN);
}

long msSince(Clock::time_point t) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(t - g_start).count());
}

std::string utcText(Clock::time_point t) {
    const auto wall = g_startWall + std::chrono::duration_cast<std::chrono::system_clock::duration>(t - g_start);
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count();
    const time_t secs = static_cast<time_t>(ms / 1000);
    struct tm tm {};
    gmtime_r(&secs, &tm);
    return format("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
}

namespace {

// A code no fitted board has is reported, not hidden.
const char* orUnknown(const char* name) { return name ? name : "unknown"; }

}  // namespace

const char* daughterName(uint8_t code) { return orUnknown(monitor::daughterBoardName(code)); }

const char* powerName(uint8_t code) { return orUnknown(monitor::powerStageName(code)); }

void CliView::logSent(const std::string& line) {
    if (sendLog) std::fprintf(sendLog, "%ld%s\n", msSince(Clock::now()), line.c_str()), std::fflush(sendLog);
}

void CliView::frameReceived(const proto::Frame& b) {
    if (b[0] == proto::kGroupBoard && b[1] == proto::kProjectNumber) project = b[4];
    if (b[0] == proto::kGroupBoard && b[1] == proto::kPortStatus) portStatusSeen = true;
    if (onFrame) onFrame(b);
    decoder.Decode_MSG(b);
}

void CliView::incompatibleFirmware() {
    std::fprintf(stderr, "hbridge-cli: warning: the board's firmware reports project number %d, not %d\n",
                 project.value_or(0), proto::kCompatibleProject);
}

void Board::SleepWaiter::waitMs(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

Board::Board() : link_(driver, waiter_, view, view) {}

std::optional<int> Board::open(const OpenOptions& o) {
    // An adapter that is absent or held by another program is waited for when asked.
    const auto giveUp = Clock::now() + std::chrono::milliseconds(static_cast<long>(o.waitAdapterS * 1000));
    bool told = false;
    for (;;) {
        link_.OpenPort();
        if (view.state != link::ConnectionState::NotOpened || g_signal || Clock::now() >= giveUp) break;
        if (!told) std::fprintf(stderr, "hbridge-cli: %s; waiting for it\n", driver.lastOpenError().c_str());
        told = true;
        // Looks again when serial devices or published adapters change (or every
        // few seconds), not on a timer of its own.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now()).count();
        driver.waitForAdapterChange(static_cast<int>(std::min<long long>(left, 1000)));
    }
    if (view.state == link::ConnectionState::NotOpened) {
        std::fprintf(stderr, "hbridge-cli: %s\n", driver.lastOpenError().c_str());
        return kNoAdapter;
    }
    // A busy machine can delay the board's answer past the test's wait.
    for (int i = 1; view.state == link::ConnectionState::NotResponding && i <= o.retries && !g_signal; ++i) {
        std::fprintf(stderr, "hbridge-cli: the board did not answer the board test; trying again (%d of %d)\n", i,
                     o.retries);
        if (link_.TestCommunication()) {
            view.showConnectionState(link::ConnectionState::Connected);
            view.startApplication();
        }
    }
    if (view.state != link::ConnectionState::Connected) {
        std::fprintf(stderr, "hbridge-cli: the board did not answer the board test\n");
        return kNoAnswer;
    }
    return std::nullopt;
}

void Board::close() { link_.ClosePort(); }

void Board::send(const proto::Command& c) {
    if (c.frame == proto::motorStart().frame) motorStarted_ = true;
    if (c.frame == proto::motorStop().frame) motorStarted_ = false;
    // Replies to one kind of request come back in order: their send times queue up
    // (a few at most, in case replies were lost).
    std::deque<Clock::time_point>& sent = requested_[c.frame[0] << 8 | c.frame[1]];
    sent.push_back(Clock::now());
    if (sent.size() > 8) sent.pop_front();
    link_.send(c);
    if (view.onSent) view.onSent(c.frame);
}

Clock::time_point Board::takenAt(const proto::Frame& reply) {
    const auto now = Clock::now();
    const auto it = requested_.find(reply[0] << 8 | reply[1]);
    if (it == requested_.end()) return now;
    std::deque<Clock::time_point>& sent = it->second;
    // A request older than two seconds lost its reply: this one answers a later one.
    while (!sent.empty() && now - sent.front() > std::chrono::seconds(2)) sent.pop_front();
    if (sent.empty()) return now;
    const Clock::time_point t = sent.front();
    sent.pop_front();
    return t;
}

bool Board::poll() {
    link_.receivePoll();
    return view.state == link::ConnectionState::Connected;
}

bool Board::pollUntil(int ms, const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!g_signal && Clock::now() < end && !(done && done())) {
        usleep(50000);
        if (!poll()) return false;
    }
    return true;
}

bool Board::settle() { return pollUntil(100) && view.writeErrors == 0; }

void Board::stopMotorUnless(bool keepRunning) {
    if (motorStarted_ && !keepRunning) send(proto::motorStop());
}

}  // namespace hb::cli
