// The blocking waits of the user-interface thread, shared by the board link and
// the windows: production lets Qt's events run and sleeps; tests answer at once.
#pragma once

namespace hb {

class Waiter {
public:
    virtual ~Waiter() = default;
    virtual void processEvents() = 0;  // let pending user-interface events run
    virtual void waitMs(int ms) = 0;   // block for ms milliseconds
};

}  // namespace hb
