// Waiting for something to happen, never for a fixed time: a loaded machine may
// take many times longer than usual, so the bound only ends a wait that would
// otherwise never end, and is no measure of speed.
#pragma once

#include <chrono>
#include <thread>

namespace hb::test {

inline constexpr std::chrono::seconds kPatience{30};

// Checks done() every step until it holds (true) or the bound is over (false).
template <class Done>
bool waitUntil(Done done, std::chrono::milliseconds step = std::chrono::milliseconds(10),
               std::chrono::steady_clock::duration bound = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return done();
        std::this_thread::sleep_for(step);
    }
    return true;
}

}  // namespace hb::test
