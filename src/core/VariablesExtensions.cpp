#include "core/VariablesExtensions.h"

#include "platform/io/NumberFormat.h"

namespace camp {

namespace {

// Thresholds and divisions stay in float on purpose: 1e12f is 999999995904, and the amounts are floats.
std::string Scaled(float value, float unit, const char* suffix, const NumberCulture& culture) {
    return FormatFixed(value / unit, 1, culture) + suffix;
}

}  // namespace

std::string VariablesExtensions::Rounding(float roundingValues) {
    const float v = roundingValues;
    const NumberCulture culture = NumberCulture::Current();
    // The band is chosen on the raw amount, so 999999 reads 1000.0K rather than 1.0M.
    if (v > -1000.0f && v < 1000.0f) return FormatFixed(v, 0, culture);
    if (v >= 1000.0f && v < 1e6f) return Scaled(v, 1000.0f, "K", culture);
    if (v >= 1e6f && v < 1e9f) return Scaled(v, 1e6f, "M", culture);
    if (v >= 1e9f && v < 1e12f) return Scaled(v, 1e9f, "B", culture);
    if (v >= 1e12f) return Scaled(v, 1e12f, "T", culture);
    if (v > -1e6f && v <= -1000.0f) return Scaled(v, 1000.0f, "K", culture);
    if (v > -1e9f && v <= -1e6f) return Scaled(v, 1e6f, "M", culture);
    if (v > -1e12f && v <= -1e9f) return Scaled(v, 1e9f, "B", culture);
    if (v <= -1e12f) return Scaled(v, 1e12f, "T", culture);
    return FormatFixed(v, 0, culture);  // NaN is in no band
}

void VariablesExtensions::HapticFeedback(HapticPreset preset) {
    Haptics::Play(preset);
}

}  // namespace camp
