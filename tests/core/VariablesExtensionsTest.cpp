/*
 * Checks two helpers: Rounding, which turns a float into short text with a K, M, B or T suffix,
 * and HapticFeedback, which passes a preset on to the installed haptics backend. Both lean on
 * process-wide state, the current number culture and the haptics backend and switch, so each
 * fixture sets what its tests need and puts the defaults back afterwards.
 */
#include "core/VariablesExtensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/Haptics.h"
#include "platform/io/NumberFormat.h"

namespace camp {
namespace {

class RoundingTest : public ::testing::Test {
protected:
    void SetUp() override { NumberCulture::SetCurrent(NumberCulture::Invariant()); }
    void TearDown() override { NumberCulture::FollowProcessLocale(); }
};

struct RoundingCase {
    float value;
    const char* text;
};

// The suffix is chosen from the unrounded magnitude, so 999999 stays in the K band and prints
// 1000.0K, not 1.0M. Below 1000 no decimal is shown, and -0.4 must lose its minus sign along with
// its fraction.
TEST_F(RoundingTest, PicksTheBandBeforeRounding) {
    const RoundingCase cases[] = {
        {0, "0"},
        {999, "999"},
        {999.5f, "1000"},  // still below the first threshold
        {999.4f, "999"},
        {-999, "-999"},
        {-999.5f, "-1000"},
        {-0.4f, "0"},
        {1000, "1.0K"},
        {1500, "1.5K"},
        {12345, "12.3K"},
        {999999, "1000.0K"},
        {2500000, "2.5M"},
        {-2500000, "-2.5M"},
        {-1000, "-1.0K"},
        {1e9f, "1.0B"},
        // 1e12f is 999999995904: the float just below it is still a billion amount.
        {std::nextafter(1e12f, 0.0f), "1000.0B"},
        {1e12f, "1.0T"},
        {-1e12f, "-1.0T"},
        {5e15f, "5000.0T"},
    };
    for (const RoundingCase& c : cases) EXPECT_EQ(VariablesExtensions::Rounding(c.value), c.text) << c.value;
}

TEST_F(RoundingTest, UsesTheCurrentCulturesSeparator) {
    NumberCulture::SetCurrent(NumberCulture(","));
    EXPECT_EQ(VariablesExtensions::Rounding(1500), "1,5K");
    EXPECT_EQ(VariablesExtensions::Rounding(-2500000), "-2,5M");
    EXPECT_EQ(VariablesExtensions::Rounding(999), "999");
}

class HapticFeedbackTest : public ::testing::Test {
protected:
    void SetUp() override { Haptics::SetBackend(&recorder); }
    // The recorder dies with the fixture, so the backend must let go of it here; the switch goes
    // back on even if a test stopped halfway.
    void TearDown() override {
        Haptics::SetBackend(nullptr);
        Haptics::SetEnabled(true);
    }
    HapticsRecorder recorder;
};

TEST_F(HapticFeedbackTest, SwitchedOffPlaysNothingFelt) {
    VariablesExtensions::HapticFeedback(HapticPreset::LightImpact);
    Haptics::SetEnabled(false);
    VariablesExtensions::HapticFeedback(HapticPreset::Warning);
    VariablesExtensions::HapticFeedback(HapticPreset::Selection);
    Haptics::SetEnabled(true);
    VariablesExtensions::HapticFeedback(HapticPreset::MediumImpact);
    EXPECT_EQ(recorder.Played(), (std::vector{HapticPreset::LightImpact, HapticPreset::MediumImpact}));
}

TEST_F(HapticFeedbackTest, WithoutABackendTheDefaultRecorderHears) {
    Haptics::SetBackend(nullptr);
    // This recorder is shared by the whole process, so presets from earlier calls would spoil the
    // comparison of the full list.
    Haptics::DefaultRecorder().Clear();
    VariablesExtensions::HapticFeedback(HapticPreset::Selection);
    EXPECT_EQ(Haptics::DefaultRecorder().Played(), std::vector{HapticPreset::Selection});
    EXPECT_TRUE(recorder.Played().empty());
}

}  // namespace
}  // namespace camp
