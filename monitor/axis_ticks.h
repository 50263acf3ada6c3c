// Round axis ranges for a chart at any zoom: ticks step by 1, 2 or 5 times a
// power of ten, both ends stand on a tick, and labels show no more decimals than
// the step needs.
#pragma once

namespace hb::monitor {

struct AxisTicks {
    double min = 0, max = 1;  // the range to show: ends on whole multiples of step
    double step = 1;
    int intervals = 1;  // steps from min to max (ticks: one more)
    int decimals = 0;   // decimals a label needs so that neighbouring labels differ
};

// A range whose ends already sit on a round step, with at most 13 steps between
// them, is kept as it is; any other range (a rubber-band zoom) widens to the
// multiples of the smallest round step that spans it in at most 8 steps. The
// step is never below minStep (a time axis passes 1 for whole seconds).
AxisTicks roundAxis(double min, double max, double minStep = 0);

}  // namespace hb::monitor
