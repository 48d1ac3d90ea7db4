/*
 * Checks the text form of numbers and booleans in XML, in both directions. Writing picks the
 * fewest digits that read back to the same value, and a test over random bit patterns holds writer
 * and parser to that together. Parsing accepts the XML Schema spellings with white space around
 * them, and leaves the caller's variable alone when it rejects a number. Output variables often
 * start with a telltale value, so that a parser which succeeds without writing, or writes on
 * failure, is caught.
 */
#include "platform/io/XmlText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace camp {
namespace {

// The exponent has a sign and at least two digits, as in 1E-05. Powers of ten stay plain from
// 0.0001 to 1e14. Negative zero keeps its sign, and the smallest float, about 1.4E-45, is written
// 1E-45 because one digit is enough to read it back.
TEST(XmlTextTest, FloatIsTheShortestTextInInvariantForm) {
    const struct {
        float v;
        const char* text;
    } cases[] = {
        {2000.0f, "2000"},
        {0.5f, "0.5"},
        {12.5f, "12.5"},
        {-12.5f, "-12.5"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.33333334"},
        {123456789.0f, "123456790"},  // the float holds 123456792; fewer digits read back the same
        {16777216.0f, "16777216"},
        {1e14f, "100000000000000"},  // the last power of ten in plain digits
        {1e15f, "1E+15"},
        {1.2345e15f, "1.2345E+15"},
        {std::numeric_limits<float>::max(), "3.4028235E+38"},
        {0.0001f, "0.0001"},  // the smallest plain power of ten
        {0.00012345f, "0.00012345"},
        {0.00001f, "1E-05"},
        {1.5e-5f, "1.5E-05"},
        {-2.5e-7f, "-2.5E-07"},
        {std::numeric_limits<float>::min(), "1.1754944E-38"},
        {std::numeric_limits<float>::denorm_min(), "1E-45"},
        {std::numeric_limits<float>::infinity(), "INF"},
        {-std::numeric_limits<float>::infinity(), "-INF"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(xmltext::Float(c.v), c.text) << c.text;
}

// A double can need 17 digits: 0.1 + 0.2 is not the double nearest 0.3, and the text has to show
// it. 1e15 switches to an exponent, while 1234567890123456, of the same size, stays plain because
// it needs no zeros as padding.
TEST(XmlTextTest, DoubleFollowsTheSameLayout) {
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e14, "100000000000000"},
        {1e15, "1E+15"},
        {1234567890123456.0, "1234567890123456"},  // every digit is significant, so no exponent
        {12345678901234567890.0, "1.2345678901234567E+19"},
        {0.00001, "1E-05"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
        {std::numeric_limits<double>::denorm_min(), "5E-324"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(xmltext::Double(c.v), c.text) << c.text;
}

TEST(XmlTextTest, EveryFloatAndDoubleReadsBackBitForBit) {
    std::mt19937_64 rng(20240601);
    for (int i = 0; i < 200000; ++i) {
        // Random bits rather than random values reach the whole exponent range: about 1 pattern in
        // 256 is an infinity or NaN, some 780 of these 200000.
        const auto bits = static_cast<std::uint32_t>(rng());
        const float x = std::bit_cast<float>(bits);
        const std::string text = xmltext::Float(x);
        float back = 1.0f;
        ASSERT_TRUE(xmltext::ParseFloat(text, back)) << text;
        // The text NaN can't carry a NaN's sign and payload, so only its kind is checked.
        // Everything else is compared as bits, because 0 == -0 would hide a lost sign.
        if (std::isnan(x))
            ASSERT_TRUE(std::isnan(back)) << text;
        else
            ASSERT_EQ(std::bit_cast<std::uint32_t>(back), bits) << text;
    }
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t bits = rng();
        const double x = std::bit_cast<double>(bits);
        const std::string text = xmltext::Double(x);
        double back = 1.0;
        ASSERT_TRUE(xmltext::ParseDouble(text, back)) << text;
        if (std::isnan(x))
            ASSERT_TRUE(std::isnan(back)) << text;
        else
            ASSERT_EQ(std::bit_cast<std::uint64_t>(back), bits) << text;
    }
}

// Out of range is not an error: too large gives infinity, too small gives zero, and an exponent
// too long for a 32-bit int still parses.
TEST(XmlTextTest, ParseFloatAcceptsTheSchemaForms) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* text;
        float v;
    } cases[] = {
        {"12.5", 12.5f},
        {" \t12.5\r\n", 12.5f},
        {"+1", 1.0f},
        {"007", 7.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e3", 1000.0f},
        {"1E+3", 1000.0f},
        {"25E-1", 2.5f},
        {"INF", inf},
        {"+INF", inf},
        {"-INF", -inf},
        {"1e39", inf},
        {"-1e39", -inf},
        {"1e-50", 0.0f},
        {"0.000000000000000000000000000000000000000000000000001", 0.0f},
        {"1e999999999999", inf},
    };
    for (const auto& c : cases) {
        float v = 123.0f;
        ASSERT_TRUE(xmltext::ParseFloat(c.text, v)) << c.text;
        EXPECT_EQ(v, c.v) << c.text;
    }
    // Kept out of the table because == can't check them: -0 equals 0, and NaN equals nothing.
    float v = 0;
    ASSERT_TRUE(xmltext::ParseFloat("-0", v));
    EXPECT_TRUE(std::signbit(v));
    ASSERT_TRUE(xmltext::ParseFloat("NaN", v));
    EXPECT_TRUE(std::isnan(v));
}

TEST(XmlTextTest, ParseFloatRejectsEverythingElseAndKeepsTheOldValue) {
    // strtof would take inf, nan and 0x1p3 whole, and read the front part of 1.5f. INF may have a
    // plus sign, NaN no sign at all.
    const char* rejected[] = {"",    " ",    "inf",  "nan",  "NAN",   "Infinity", "-inf", "0x1p3",
                              "1,5", "1.5f", "1e",   "e5",   ".",     "+",        "--1",  "- 1",
                              "1 2", "1e+",  "+NaN", "-NaN", "1.2.3", "1_000"};
    for (const char* text : rejected) {
        float f = 42.0f;
        double d = 42.0;
        EXPECT_FALSE(xmltext::ParseFloat(text, f)) << text;
        EXPECT_FALSE(xmltext::ParseDouble(text, d)) << text;
        EXPECT_EQ(f, 42.0f) << text;
        EXPECT_EQ(d, 42.0) << text;
    }
}

TEST(XmlTextTest, ParseBoolTakesOnlyTheFourSchemaSpellings) {
    bool v = false;
    for (const char* t : {"true", "1", " true\n"}) {
        v = false;
        // v holds the opposite before the call, and && reads it only after ParseBool has returned.
        EXPECT_TRUE(xmltext::ParseBool(t, v) && v) << t;
    }
    for (const char* t : {"false", "0"}) {
        v = true;
        EXPECT_TRUE(xmltext::ParseBool(t, v) && !v) << t;
    }
    for (const char* t : {"True", "FALSE", "yes", "", "2", "01", "t"})
        EXPECT_FALSE(xmltext::ParseBool(t, v)) << t;
}

TEST(XmlTextTest, ParseIntIsDecimalAndRangeChecked) {
    // The lowest value's magnitude is one more than the highest, so collecting the digits as a
    // positive long long and negating at the end would overflow.
    const struct {
        const char* text;
        long long v;
    } cases[] = {{"42", 42},
                 {"-7", -7},
                 {"+7", 7},
                 {" 12\n", 12},
                 {"9223372036854775807", std::numeric_limits<long long>::max()},
                 {"-9223372036854775808", std::numeric_limits<long long>::min()}};
    for (const auto& c : cases) {
        long long v = 0;
        ASSERT_TRUE(xmltext::ParseInt(c.text, v)) << c.text;
        EXPECT_EQ(v, c.v) << c.text;
    }
    // The first two are one past each end of the range; they must fail rather than wrap or stop at
    // the limit.
    for (const char* t : {"9223372036854775808", "-9223372036854775809", "1.0", "", "+", "-", "+-1", "1e3",
                          "0x10", "12a", "1 2"}) {
        long long v = 5;
        EXPECT_FALSE(xmltext::ParseInt(t, v)) << t;
        EXPECT_EQ(v, 5) << t;
    }
}

}  // namespace
}  // namespace camp
