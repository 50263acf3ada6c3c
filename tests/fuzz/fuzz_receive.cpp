// Arbitrary byte streams from the board: the receive poll cuts them into blocks,
// purges stale partial frames and the decoder interprets every block.
#include <cstdlib>

#include "support/flood_adapter.h"
#include "support/headless_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hb::bench::FloodAdapter adapter(0);
    hb::test::NoWait waiter;
    hb::test::HeadlessWindow window;
    hb::link::Link link(adapter, waiter, window, window);
    link.OpenPort();
    // The stream arrives in pieces whose sizes the input's first bytes choose.
    size_t i = 0;
    while (i < size) {
        const size_t piece = 1 + data[i] % 23;
        ++i;
        const size_t n = piece < size - i ? piece : size - i;
        adapter.inject(std::vector<uint8_t>(data + i, data + i + n));
        i += n;
        link.receivePoll();
        if (link.counters().RxLeftover < 0 || link.counters().RxLeftover > 4) std::abort();
        // The received-frames log, kept by the program's own 50-line rule, never holds more.
        if (window.log.size() > 50) std::abort();
    }
    link.receivePoll();
    link.receivePoll();
    return 0;
}
