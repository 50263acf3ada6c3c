#include "monitor/axis_ticks.h"

#include <algorithm>
#include <cmath>

namespace hb::monitor {
namespace {

constexpr int kMostExactIntervals = 13;
constexpr int kMostWidenedIntervals = 8;
constexpr int kMantissas[] = {1, 2, 5};

// v is a whole multiple of step, within rounding.
bool onStep(double v, double step) {
    const double q = v / step;
    return std::abs(q - std::round(q)) < 1e-9 * std::max(1.0, std::abs(q));
}

}  // namespace

AxisTicks roundAxis(double min, double max, double minStep) {
    AxisTicks t;
    const double span = max - min;
    if (!std::isfinite(span) || span <= 0) {
        // Nothing to divide: one step around the value.
        t.step = minStep > 0 ? minStep : 1;
        t.min = std::isfinite(min) ? std::floor(min / t.step) * t.step : 0;
        t.max = t.min + t.step;
        return t;
    }
    // Walk the round steps upwards from a decade below the finest that could do.
    const int first = static_cast<int>(std::floor(std::log10(span / kMostExactIntervals))) - 1;
    for (int pass = 0; pass < 2; ++pass) {
        const bool exact = pass == 0;
        for (int exponent = first;; ++exponent) {
            const double decade = std::pow(10.0, exponent);
            bool done = false;
            for (int m : kMantissas) {
                const double step = m * decade;
                if (step < minStep) continue;
                const double lo = exact ? min : std::floor(min / step + 1e-9) * step;
                const double hi = exact ? max : std::ceil(max / step - 1e-9) * step;
                const int intervals = static_cast<int>(std::lround((hi - lo) / step));
                if (intervals > (exact ? kMostExactIntervals : kMostWidenedIntervals)) continue;
                done = true;  // steps only grow from here
                if (exact && (!onStep(min, step) || !onStep(max, step) || intervals < 2)) break;
                t.min = lo;
                t.max = hi;
                t.step = step;
                t.intervals = intervals;
                t.decimals = std::max(0, -exponent);
                return t;
            }
            if (done) break;
        }
    }
    return t;  // not reached: the widened pass always finds a step
}

}  // namespace hb::monitor
