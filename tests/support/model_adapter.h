// Puts the simulator's BoardModel behind the scripted adapter: every frame the
// program writes reaches the model, and its replies wait in the receive queue.
#pragma once

#include "sim/board_model.h"
#include "support/fake_adapter.h"

namespace hb::test {

inline void attachModel(FakeAdapter& adapter, sim::BoardModel& model) {
    adapter.onWrite = [&adapter, &model](const std::vector<uint8_t>& w) {
        sim::Bytes out;
        model.receive(w.data(), w.size(), out);
        adapter.rxQueue.insert(adapter.rxQueue.end(), out.begin(), out.end());
    };
}

}  // namespace hb::test
