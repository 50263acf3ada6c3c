// Conversions of raw board readings into physical values and display texts.
// Pure functions; the single-precision steps are rounded where the board's
// program rounds them, so the texts come out the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hb::monitor {

// Battery voltage reply: raw × 5 / 1023 × 6.7 volts.
double batteryVolts(int raw);
std::string batteryText(int raw);  // "%.1f V"

// Current reply: the sense voltage Us (single precision) and the current through the factors.
float senseVolts(int raw);
float currentAmps(float senseVolts, float kfact, float rsense);
std::string currentText(float amps);  // "%3.3f A"

// Board temperature reply, with the thermometer's two coloured segments.
enum class ThermoBands { None, Lower, Both };
float boardTemperature(int raw);
ThermoBands thermoBands(float celsius);
std::string boardTemperatureText(float celsius);  // "%3.0f °C"

// Port-status temperature: -40..200 °C shows a caption and a cover height over the
// 70-unit tube; outside that range the caption is empty and the tube fully covered.
struct PortTemperature {
    float celsius;
    bool inRange;
    std::string caption;  // "%.0f °C" or ""
    int coverHeight;      // 70 when out of range; zero or less means no cover
};
PortTemperature portTemperature(uint8_t raw);

// Cordax sensor voltage from the port status: raw × 4.99 / 255 volts.
float cordaxVolts(uint8_t raw);
std::string cordaxText(uint8_t raw);  // " %.1f [V]"

// Threshold voltage from the two combo indices (item i stands for 7 − i; −1 gives 0).
float thresholdVolts(int nIndex, int mIndex);
std::string thresholdText(int nIndex, int mIndex);  // "%.2f"

// A current-sense factor typed by the user: a whole number in 1..65000, else refused.
// Text that is not a whole number counts as 65535 (and so is refused too).
int factorValue(const std::string& text);
bool factorAccepted(int value);

// The shortest general decimal form of a factor (790 → "790").
std::string factorText(float value);

}  // namespace hb::monitor
