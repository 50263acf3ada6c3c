// A real hbridge-sim process for programs that drive the real window against it:
// started with its adapters published in a folder of the caller's, commands
// written to its standard input, stopped and waited for.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "link/adapter/virtual_adapters.h"
#include "wait_until.h"

namespace hb::test {

struct SimProcess {
    pid_t pid = -1;
    int commands = -1;  // the simulator's standard input
    std::string log;
};

// True once a live simulator serves an adapter with this description in adapters,
// as the program sees it.
inline bool published(const std::string& adapters, const std::string& description) {
    for (const auto& a : adapter::listVirtualAdapters(adapters, getuid()))
        if (a.description == description) return true;
    return false;
}

// Waits until the adapter is published; a loaded machine may take seconds.
inline bool waitPublished(const std::string& adapters, const std::string& description) {
    return waitUntil([&] { return published(adapters, description); });
}

// Starts the simulator and waits until its adapter is published in adapters.
inline SimProcess startSim(const std::string& program, const std::string& log, const std::string& adapters,
                           const std::string& description = "H-Bridge") {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // A simulator never outlives the test that started it, even one that
        // crashed, and holds none of its output open.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execl(program.c_str(), program.c_str(), "--log", log.c_str(), "--adapters", adapters.c_str(), "--name",
              description.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    // Wait until the adapter is published, so the next receive tick finds it.
    if (!waitPublished(adapters, description)) std::fprintf(stderr, "simulator: %s not published\n", description.c_str());
    return {pid, fds[1], log};
}

inline void command(const SimProcess& s, const std::string& line) {
    const std::string text = line + "\n";
    if (write(s.commands, text.data(), text.size()) < 0) std::perror("simulator command");
}

// Stops the simulator and waits for it; the caller writes nothing meanwhile.
inline void stopSim(SimProcess& s) {
    if (s.pid <= 0) return;
    kill(s.pid, SIGTERM);
    waitpid(s.pid, nullptr, 0);
    close(s.commands);
    s.pid = -1;
}

}  // namespace hb::test
