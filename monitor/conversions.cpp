/*
 * Turns raw reply values into physical quantities and display texts; each text function calls its
 * value function, so a shown text always matches the value.
 */
#include "monitor/conversions.h"

#include <cmath>

#include "util/format.h"
#include "util/number.h"

namespace hb::monitor {

// Raw 1023 gives 5 × 6.7 = 33.5 V, the top of the 10-bit range.
double batteryVolts(int raw) { return raw * 5.0 / 1023.0 * 6.7; }

std::string batteryText(int raw) { return format("%.1f V", batteryVolts(raw)); }

float senseVolts(int raw) { return static_cast<float>(raw * 4.99 / 1023.0); }

float currentAmps(float us, float kfact, float rsense) {
    return static_cast<float>(static_cast<double>(us) * kfact / rsense);
}

std::string currentText(float amps) { return format("%3.3f A", static_cast<double>(amps)); }

float boardTemperature(int raw) {
    const float ut = static_cast<float>(raw * 5.0 / 1023.0);
    return static_cast<float>((static_cast<double>(ut) - 2.98) * 100.0 + 25.0);
}

ThermoBands thermoBands(float t) {
    if (t <= 25.0f) return ThermoBands::None;
    if (t <= 100.0f) return ThermoBands::Lower;
    return ThermoBands::Both;
}

std::string boardTemperatureText(float t) { return format("%3.0f \u00B0C", static_cast<double>(t)); }

// Raw 128 gives about −24.5 °C and a cover of trunc(58.33 + 7.36) = 65; 25 °C gives 50 and 100 °C
// gives 28, the tube's marks, while 200 °C gives −1, no cover.
PortTemperature portTemperature(uint8_t raw) {
    const float t = static_cast<float>((raw * 4.99 / 255.0 - 2.75) * 100.0);
    if (t < -40.0f || t > 200.0f) return {t, false, "", 70};
    const float h = static_cast<float>(58.33 - 72.0 * static_cast<double>(t) / 240.0);
    return {t, true, format("%.0f \u00B0C", static_cast<double>(t)), static_cast<int>(std::trunc(h))};
}

float cordaxVolts(uint8_t raw) { return static_cast<float>(raw * 4.99 / 255.0); }

std::string cordaxText(uint8_t raw) { return format(" %.1f [V]", static_cast<double>(cordaxVolts(raw))); }

float thresholdVolts(int nIndex, int mIndex) {
    // Complementing keeps three bits, so index 0 gives 7 and −1 gives 0; indices 2 and 5 give 5 ×
    // (0.31 + 2 × 0.03) = 1.85 V.
    const int n = ~nIndex & 7, m = ~mIndex & 7;
    return static_cast<float>(n * (0.31 + m * 0.03));
}

std::string thresholdText(int nIndex, int mIndex) {
    return format("%.2f", static_cast<double>(thresholdVolts(nIndex, mIndex)));
}

int factorValue(const std::string& text) { return parseInteger(text).value_or(65535); }

bool factorAccepted(int value) { return value >= 1 && value <= 65000; }

std::string factorText(float value) { return format("%.7g", static_cast<double>(value)); }

}  // namespace hb::monitor
