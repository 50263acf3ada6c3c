// The current window's sweep: sense voltages from the decoder stored in a fixed
// buffer and handed to the chart a batch per timer tick. No widgets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hb::monitor {

struct PlotPoint {
    double x, y;
};

// What one plot tick does to the chart.
struct PlotBatch {
    bool clear = false;  // remove all points and undo the zoom first
    std::vector<PlotPoint> points;
};

class CurrentSweep {
public:
    static constexpr int kBufferSize = 10000;
    static constexpr int kAxisMaximum = 1000;  // bottom axis end, for the capacity rule

    // A sense voltage from a "Current Sense" reply; dropped when the sweep is full.
    void Send_to_Iout_buffer(float senseVolts);
    // Showing the window starts a new single sweep.
    void formShow();
    // One plot tick: the points stored since the last tick.
    PlotBatch tick();
    // Either arrow of the up-down control: the sweep restarts.
    void restart() { SampleCount = PlottedCount = 0; }

    // The hidden controls, should they be shown.
    uint8_t chooseSampleTime(int itemIndex);  // returns the byte for "Sample time"
    void runStop();
    void single();
    enum class Indicator { Neutral, Green, Yellow, Red };
    Indicator runIndicator = Indicator::Neutral;
    Indicator singleIndicator = Indicator::Neutral;

    int32_t SampleCount = 0;
    int32_t PlottedCount = 0;
    int32_t SampleCapacity = 1000;
    uint8_t SingleSweep = 0;
    uint8_t SampleTimeFactor = 0;
    float Kfact = 790.0f;
    float Rsense = 1000.0f;

    float sample(int i) const { return buffer_[static_cast<std::size_t>(i)]; }

private:
    std::array<float, kBufferSize> buffer_{};
};

// The temperature history: raw port-status temperature bytes, 200 a run.
class TemperatureHistory {
public:
    static constexpr int kCapacity = 200;
    static constexpr float kTimeStep = 0.3f;

    void AddTemperatureSample(uint8_t raw);
    PlotBatch tick();
    // The plotted temperature of a raw byte: (raw × 5 / 255 − 2.75) × 100 °C.
    static float celsius(uint8_t raw);

    int32_t sampleCount = 0;
    int32_t plottedCount = 0;

private:
    std::array<uint8_t, kCapacity> samples_{};
};

}  // namespace hb::monitor
