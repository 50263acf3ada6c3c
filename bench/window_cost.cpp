// hbridge-window-cost: what the real main window costs on a real X server, side by
// side with a plain serial terminal (cutecom) fed the same way.
//
// Four cases: a flood of 18,432 replies a second (a whole 921600-baud line), a
// flood of 1,920 a second, connected and idle (hbridge-sim answering the polling),
// and no adapter at all. In every round each case runs once for the program and
// once for the terminal, the two alternating which goes first. Each run starts
// the program afresh, lets it settle, then measures one window of time: the
// program's own CPU (all its threads, the scheduler's count), the X server's CPU
// over the same window, frames offered and taken, resident memory at the start
// and end of the window, and for the program the allocations it made per frame.
//
// The program runs as a child of this tool in its --window mode: the same windows
// as hbridge, the production serial backend, seams that never block. The board
// side is a writer process on a published virtual adapter (floods) or hbridge-sim
// (idle). The terminal is given the writer's pseudo-terminal in a session of its
// own and opened with a click (xdotool); it is skipped when cutecom or xdotool is
// not installed.
//
// Without DISPLAY it starts an Xvfb of its own; with DISPLAY it looks for the
// X server process serving that display to read its CPU.
//
// Usage: hbridge-window-cost [--rounds N] [--seconds S] [--cases LIST] [--narrow]
//                            [--no-terminal]
//   LIST: comma-separated from 18432,1920,idle,none (default: all four)
//   --narrow: the diagnostic area (the two frame logs) stays hidden
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "link/adapter/serial_adapter_driver.h"
#include "sim/virtual_port.h"
#include "support/flood_adapter.h"
#include "support/quiet_seams.h"

// ---------------------------------------------------------------------------
// A small allocation counter: every malloc, calloc and realloc of the process.

namespace {
std::atomic<long> gAllocations{0};
}

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t s) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, s);
}
void* realloc(void* p, size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
}

namespace {

using Clock = std::chrono::steady_clock;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// CPU time of a process (all its threads) in seconds; -1 when it is gone. The
// scheduler's own count per thread (nanoseconds) when the kernel gives it: the
// tick-rounded figure of /proc/<pid>/stat moves in steps of 0.1 % of a core over a
// 10 s window, as large as the differences being measured. (A thread that ends
// inside the window takes its count with it; the program's threads live as long
// as it does.)
double processCpu(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    if (DIR* tasks = opendir((proc + "/task").c_str())) {
        double total = 0;
        bool any = false;
        while (const dirent* t = readdir(tasks)) {
            if (t->d_name[0] == '.') continue;
            std::ifstream f(proc + "/task/" + t->d_name + "/schedstat");
            double ns = 0;
            if (f >> ns) total += ns / 1e9, any = true;
        }
        closedir(tasks);
        if (any) return total;
    }
    std::ifstream f(proc + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = s.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 0; i < 13 && rest >> field; ++i) {
        if (i == 11) utime = std::atof(field.c_str());
        if (i == 12) stime = std::atof(field.c_str());
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long residentKbOf(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long kb = 0;
    while (f >> key)
        if (key == "VmRSS:") return (f >> kb) ? kb : 0;
    return 0;
}

bool installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string selfDir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return p.substr(0, p.rfind('/'));
}

// ---------------------------------------------------------------------------
// The board side: a writer on a published virtual adapter. It answers the board
// test, drops what it is sent, and on command floods replies at a given rate.
// Commands: 'f' + double rate: start; 's': stop; 'w': report frames written
// (a long); 'p': report the pseudo-terminal's path; 'q': quit.

[[noreturn]] void writerProcess(const std::string& root, int commands, int report) {
    hb::sim::VirtualPort port;
    std::string error;
    const char ready = port.open("H-Bridge", {0, 0x48420001, "FLOOD0001", "H-Bridge"}, 64, &error, root) ? 1 : 0;
    (void)!::write(report, &ready, 1);
    if (!ready) {
        std::fprintf(stderr, "hbridge-window-cost: %s\n", error.c_str());
        _exit(1);
    }
    const int fd = port.masterFd();
    std::vector<uint8_t> in;
    bool flooding = false;
    double rate = 0;
    long written = 0, generated = 0;
    Clock::time_point start;
    std::vector<uint8_t> pending;
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {commands, POLLIN, 0}};
        ::poll(p, 2, 1);
        if (p[1].revents) {
            char c = 0;
            if (::read(commands, &c, 1) <= 0 || c == 'q') _exit(0);
            if (c == 'f') {
                (void)!::read(commands, &rate, sizeof rate);
                flooding = true;
                start = Clock::now();
                generated = 0;
            } else if (c == 's') {
                flooding = false;
            } else if (c == 'w') {
                (void)!::write(report, &written, sizeof written);
            } else if (c == 'p') {
                char path[256] = {};
                std::snprintf(path, sizeof path, "%s", port.slavePath().c_str());
                (void)!::write(report, path, sizeof path);
            }
        }
        uint8_t buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) in.insert(in.end(), buf, buf + n);
        for (size_t i = 0; i + 5 <= in.size(); ++i)
            if (std::memcmp(in.data() + i, hb::proto::kBoardTestFrame.data(), 5) == 0) {
                const hb::proto::Frame answer = hb::proto::boardTestAnswer(12);
                (void)!::write(fd, answer.data(), answer.size());
            }
        in.erase(in.begin(), in.end() - std::min<size_t>(in.size(), 4));
        if (flooding) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            for (const long due = static_cast<long>(elapsed * rate); generated < due; ++generated) {
                const hb::proto::Frame f = hb::bench::FloodAdapter::reply(generated);
                pending.insert(pending.end(), f.begin(), f.end());
            }
        }
        // Whole frames only: a torn frame is finished before anything else.
        while (!pending.empty()) {
            const ssize_t w = ::write(fd, pending.data(), pending.size());
            if (w <= 0) break;
            pending.erase(pending.begin(), pending.begin() + w);
            written = generated - static_cast<long>((pending.size() + 4) / 5);
        }
        if (pending.empty()) written = generated;
    }
}

struct Writer {
    pid_t pid = -1;
    int commands = -1, report = -1;

    bool start(const std::string& root) {
        int c[2], r[2];
        if (pipe(c) != 0 || pipe(r) != 0) return false;
        pid = fork();
        if (pid == 0) {
            ::close(c[1]);
            ::close(r[0]);
            writerProcess(root, c[0], r[1]);
        }
        ::close(c[0]);
        ::close(r[1]);
        commands = c[1], report = r[0];
        char ready = 0;
        return ::read(report, &ready, 1) == 1 && ready;
    }
    void flood(double rate) {
        char msg[1 + sizeof(double)] = {'f'};
        std::memcpy(msg + 1, &rate, sizeof rate);
        (void)!::write(commands, msg, sizeof msg);
    }
    void stop() { (void)!::write(commands, "s", 1); }
    long written() {
        (void)!::write(commands, "w", 1);
        long n = 0;
        (void)!::read(report, &n, sizeof n);
        return n;
    }
    std::string ttyPath() {
        (void)!::write(commands, "p", 1);
        char path[256] = {};
        (void)!::read(report, path, sizeof path);
        return path;
    }
    ~Writer() {
        if (pid <= 0) return;
        (void)!::write(commands, "q", 1);
        waitpid(pid, nullptr, 0);
        ::close(commands);
        ::close(report);
    }
};

// ---------------------------------------------------------------------------
// The program's side: this tool's --window mode. Commands on a pipe: 's' reports
// the received and sent counters and the allocation count (three longs).

int windowMode(const std::string& root, int commands, int report, bool narrow, int argc, char** argv) {
    QApplication app(argc, argv);
    hb::app::applyLook(app);
    hb::adapter::SerialAdapterDriver adapter(root);
    hb::ui::QtWaiter waiter;
    hb::test::CountingNotifier notifier;
    hb::test::NoModal modal;
    hb::test::NoFiles files;
    hb::app::AppWindows windows = hb::app::createWindows({adapter, waiter, notifier, modal, files});
    hb::app::TForm_Main& main = *windows.main;
    main.show();
    if (!narrow) main.StatusBar1DblClick();
    QSocketNotifier notify(commands, QSocketNotifier::Read);
    QObject::connect(&notify, &QSocketNotifier::activated, [&] {
        char c = 0;
        if (::read(commands, &c, 1) <= 0 || c == 'q') {
            QCoreApplication::quit();
            return;
        }
        const hb::link::LinkCounters& k = main.boardLink().counters();
        const long values[3] = {k.RxCount, k.TxCount, gAllocations.load()};
        (void)!::write(report, values, sizeof values);
    });
    app.exec();
    windows = {};
    return 0;
}

struct WindowChild {
    pid_t pid = -1;
    int commands = -1, report = -1;

    bool start(const std::string& self, const std::string& root, bool narrow) {
        int c[2], r[2];
        if (pipe(c) != 0 || pipe(r) != 0) return false;
        pid = fork();
        if (pid == 0) {
            ::close(c[1]);
            ::close(r[0]);
            const std::string cs = std::to_string(c[0]), rs = std::to_string(r[1]);
            std::vector<const char*> a = {self.c_str(), "--window", root.c_str(), cs.c_str(), rs.c_str()};
            if (narrow) a.push_back("--narrow");
            a.push_back(nullptr);
            execv(self.c_str(), const_cast<char* const*>(a.data()));
            _exit(127);
        }
        ::close(c[0]);
        ::close(r[1]);
        commands = c[1], report = r[0];
        return true;
    }
    // Received, sent, allocations.
    std::array<long, 3> sample() {
        std::array<long, 3> v{};
        (void)!::write(commands, "s", 1);
        pollfd p{report, POLLIN, 0};
        if (::poll(&p, 1, 5000) == 1) (void)!::read(report, v.data(), sizeof v);
        return v;
    }
    ~WindowChild() {
        if (pid <= 0) return;
        (void)!::write(commands, "q", 1);
        for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) sleepMs(100);
        if (waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        ::close(commands);
        ::close(report);
    }
};

// ---------------------------------------------------------------------------
// Measuring

struct Options {
    int rounds = 3;
    double seconds = 10;
    std::vector<std::string> cases = {"18432", "1920", "idle", "none"};
    bool narrow = false;
    bool terminal = true;
};

struct Result {
    double cpu = 0, x = 0;  // percent of one core
    double offered = 0, taken = 0;
    long lost = 0;
    long rssStart = 0, rssEnd = 0;
    double allocsPerFrame = -1, allocsPerSecond = -1, txPerSecond = -1;
};

pid_t gX = -1;

struct Window {
    double cpu0, x0;
    Clock::time_point t0;
};

Window openWindow(pid_t pid) { return {processCpu(pid), gX > 0 ? processCpu(gX) : 0, Clock::now()}; }

void closeWindow(const Window& w, pid_t pid, Result& r, double* wall) {
    *wall = std::chrono::duration<double>(Clock::now() - w.t0).count();
    r.cpu = 100 * (processCpu(pid) - w.cpu0) / *wall;
    r.x = gX > 0 ? 100 * (processCpu(gX) - w.x0) / *wall : -1;
}

double rateOf(const std::string& c) { return c == "18432" ? 18432 : c == "1920" ? 1920 : c == "idle" ? 20 : 0; }

Result measureProgram(const Options& o, const std::string& c, const std::string& self) {
    Result r;
    char tmpl[] = "/tmp/hbridge-window-cost-XXXXXX";
    const std::string base = mkdtemp(tmpl);
    const std::string root = base + "/adapters";
    mkdir(root.c_str(), 0700);
    std::unique_ptr<Writer> writer;
    pid_t sim = -1;
    if (c == "idle") {
        sim = fork();
        if (sim == 0) {
            const std::string path = selfDir() + "/../sim/hbridge-sim";
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execl(path.c_str(), path.c_str(), "--adapters", root.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        sleepMs(500);
    } else if (c != "none") {
        writer = std::make_unique<Writer>();
        if (!writer->start(root)) std::fprintf(stderr, "writer failed\n");
    }
    {
        WindowChild child;
        child.start(self, root, o.narrow);
        sleepMs(3000);  // start-up, board test, handshake, the first profile
        const double rate = rateOf(c);
        long rxAtFlood = 0;
        if (writer) {
            rxAtFlood = child.sample()[0];
            writer->flood(rate);
            sleepMs(1000);
        }
        const auto s0 = child.sample();
        const long w0 = writer ? writer->written() : 0;
        r.rssStart = residentKbOf(child.pid);
        const Window w = openWindow(child.pid);
        sleepMs(static_cast<int>(o.seconds * 1000));
        double wall = 0;
        closeWindow(w, child.pid, r, &wall);
        const auto s1 = child.sample();
        r.rssEnd = residentKbOf(child.pid);
        const long w1 = writer ? writer->written() : 0;
        const long frames = s1[0] - s0[0];
        r.taken = frames / wall;
        r.offered = writer ? (w1 - w0) / wall : c == "idle" ? r.taken : 0;
        r.txPerSecond = (s1[1] - s0[1]) / wall;
        r.allocsPerSecond = (s1[2] - s0[2]) / wall;
        if (frames > 0) r.allocsPerFrame = static_cast<double>(s1[2] - s0[2]) / static_cast<double>(frames);
        if (writer) {
            writer->stop();
            sleepMs(1500);  // the last receive ticks take what is queued
            r.lost = writer->written() - (child.sample()[0] - rxAtFlood);
        }
    }
    writer.reset();
    if (sim > 0) {
        kill(sim, SIGTERM);
        waitpid(sim, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    return r;
}

// The terminal: cutecom in a session of its own, opened on the writer's terminal.
Result measureTerminal(const Options& o, const std::string& c) {
    Result r;
    char tmpl[] = "/tmp/hbridge-window-cost-XXXXXX";
    const std::string base = mkdtemp(tmpl);
    const std::string root = base + "/adapters";
    mkdir(root.c_str(), 0700);
    Writer writer;
    writer.start(root);
    const std::string tty = c == "none" ? "/dev/hbridge-no-such-port" : writer.ttyPath();
    const std::string config = base + "/config";
    mkdir(config.c_str(), 0700);
    mkdir((config + "/CuteCom").c_str(), 0700);
    std::ofstream(config + "/CuteCom/CuteCom5.conf")
        << "[General]\ncurrent_session=bench\n[sessions]\n1\\name=bench\n1\\Device=" << tty
        << "\n1\\BaudRate=921600\n1\\autoReconnect=false\nsize=1\n";
    const pid_t term = fork();
    if (term == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("cutecom", "cutecom", "-s", "bench", static_cast<char*>(nullptr));
        _exit(127);
    }
    sleepMs(2000);
    if (c != "none") {
        // The Open button, top left of the window.
        std::system("xdotool search --sync --name 'CuteCom - bench' mousemove --window %1 48 42 click 1 "
                    ">/dev/null 2>&1");
        sleepMs(1000);
        const std::string fds = "/proc/" + std::to_string(term) + "/fd";
        bool open = false;
        if (DIR* d = opendir(fds.c_str())) {
            while (dirent* e = readdir(d)) {
                char target[256] = {};
                if (readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1) > 0 && tty == target)
                    open = true;
            }
            closedir(d);
        }
        if (!open) std::fprintf(stderr, "hbridge-window-cost: the terminal did not open %s\n", tty.c_str());
        writer.flood(rateOf(c));
        sleepMs(1000);
    }
    const long w0 = writer.written();
    r.rssStart = residentKbOf(term);
    const Window w = openWindow(term);
    sleepMs(static_cast<int>(o.seconds * 1000));
    double wall = 0;
    closeWindow(w, term, r, &wall);
    r.rssEnd = residentKbOf(term);
    const long w1 = writer.written();
    r.offered = rateOf(c);
    r.taken = (w1 - w0) / wall;
    r.lost = -1;
    kill(term, SIGTERM);
    waitpid(term, nullptr, 0);
    writer.stop();
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void print(int round, const std::string& c, const char* who, const Result& r) {
    std::printf("round=%d case=%s program=%s cpu=%.2f x=%.2f offered=%.0f taken=%.0f lost=%ld rss_start_kb=%ld "
                "rss_end_kb=%ld",
                round, c.c_str(), who, r.cpu, r.x, r.offered, r.taken, r.lost, r.rssStart, r.rssEnd);
    if (r.txPerSecond >= 0) std::printf(" sent_per_s=%.1f", r.txPerSecond);
    if (r.allocsPerSecond >= 0) std::printf(" allocs_per_s=%.0f", r.allocsPerSecond);
    if (r.allocsPerFrame >= 0) std::printf(" allocs_per_frame=%.2f", r.allocsPerFrame);
    std::printf("\n");
    std::fflush(stdout);
}

// The X server serving a display: the process whose command line names it.
pid_t findXServer(const std::string& display) {
    DIR* d = opendir("/proc");
    pid_t found = -1;
    while (dirent* e = d ? readdir(d) : nullptr) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline");
        std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        std::string a;
        for (char ch : cmd) {
            if (ch) a += ch;
            else args.push_back(a), a.clear();
        }
        if (args.empty()) continue;
        const std::string prog = args[0].substr(args[0].rfind('/') + 1);
        if (prog != "Xvfb" && prog != "Xorg" && prog != "X") continue;
        for (const std::string& arg : args)
            if (arg == display) found = pid;
    }
    if (d) closedir(d);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--window") == 0) {
        const bool narrow = argc >= 6 && std::strcmp(argv[5], "--narrow") == 0;
        return windowMode(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), narrow, argc, argv);
    }
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) o.rounds = std::atoi(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc) o.seconds = std::atof(argv[++i]);
        else if (a == "--narrow") o.narrow = true;
        else if (a == "--no-terminal") o.terminal = false;
        else if (a == "--cases" && i + 1 < argc) {
            o.cases.clear();
            std::stringstream s(argv[++i]);
            for (std::string c; std::getline(s, c, ',');) o.cases.push_back(c);
        } else {
            std::fprintf(stderr,
                         "usage: hbridge-window-cost [--rounds N] [--seconds S] [--cases 18432,1920,idle,none] "
                         "[--narrow] [--no-terminal]\n");
            return 2;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    const std::string self = selfDir() + "/hbridge-window-cost";

    pid_t ownX = -1;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (!installed("Xvfb")) {
            std::fprintf(stderr, "hbridge-window-cost: no DISPLAY and no Xvfb (apt-get install xvfb)\n");
            return 1;
        }
        int n = 71;
        while (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0 ||
               access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0)
            ++n;
        const std::string display = ":" + std::to_string(n);
        ownX = fork();
        if (ownX == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 50 && access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0; ++i)
            sleepMs(100);
        setenv("DISPLAY", display.c_str(), 1);
        gX = ownX;
    } else {
        gX = findXServer(qgetenv("DISPLAY").toStdString());
    }
    unsetenv("QT_QPA_PLATFORM");
    const bool terminal = o.terminal && installed("cutecom") && installed("xdotool");
    if (o.terminal && !terminal)
        std::fprintf(stderr, "hbridge-window-cost: no terminal side (apt-get install cutecom xdotool)\n");
    std::printf("display=%s x_server_pid=%d window=%s seconds=%.0f rounds=%d\n", qgetenv("DISPLAY").constData(),
                gX, o.narrow ? "narrow" : "diagnostic", o.seconds, o.rounds);
    std::ifstream load("/proc/loadavg");
    std::string l1;
    load >> l1;
    std::printf("load_average_1min_at_start=%s\n", l1.c_str());

    std::map<std::string, std::map<std::string, std::vector<Result>>> all;
    for (int round = 1; round <= o.rounds; ++round) {
        for (const std::string& c : o.cases) {
            const bool programFirst = round % 2 == 1 || !terminal;
            for (int k = 0; k < (terminal ? 2 : 1); ++k) {
                if ((k == 0) == programFirst) {
                    const Result r = measureProgram(o, c, self);
                    print(round, c, "hbridge", r);
                    all[c]["hbridge"].push_back(r);
                } else {
                    const Result r = measureTerminal(o, c);
                    print(round, c, "terminal", r);
                    all[c]["terminal"].push_back(r);
                }
            }
        }
    }
    std::ifstream load2("/proc/loadavg");
    load2 >> l1;
    std::printf("load_average_1min_at_end=%s\n\n", l1.c_str());
    std::printf("medians of %d rounds, %% of one core:\n", o.rounds);
    std::printf("%-6s %9s %9s %9s %9s %9s %9s %10s %10s %11s\n", "case", "hbridge", "x_hbr", "terminal", "x_term",
                "own_ratio", "x_ratio", "taken/s", "lost", "allocs/frm");
    for (const std::string& c : o.cases) {
        auto pick = [&](const char* who, double Result::*m) {
            std::vector<double> v;
            for (const Result& r : all[c][who]) v.push_back(r.*m);
            return median(v);
        };
        std::vector<double> lost;
        for (const Result& r : all[c]["hbridge"]) lost.push_back(static_cast<double>(r.lost));
        const double h = pick("hbridge", &Result::cpu), hx = pick("hbridge", &Result::x);
        const double t = terminal ? pick("terminal", &Result::cpu) : 0, tx = terminal ? pick("terminal", &Result::x) : 0;
        std::printf("%-6s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %10.0f %10.0f %11.2f\n", c.c_str(), h, hx, t, tx,
                    t > 0 ? h / t : 0, tx > 0 ? hx / tx : 0, pick("hbridge", &Result::taken), median(lost),
                    pick("hbridge", &Result::allocsPerFrame));
    }
    if (ownX > 0) {
        kill(ownX, SIGTERM);
        waitpid(ownX, nullptr, 0);
    }
    return 0;
}
