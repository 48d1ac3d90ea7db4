/*
 * Pins down how numbers become text: fixed decimals, zero-padded integers, a picture format for
 * floats, and the decimal separator a culture supplies. The formatting tests compare exact strings
 * and pass any culture they need explicitly, so the machine's locale can't change them. The
 * culture tests find separators by locale name, from the process locale and from environment
 * variables. The current culture and the environment belong to the whole process, so a test that
 * changes them has to put them back.
 */
#include "platform/io/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace camp {
namespace {

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

TEST(FormatFixed, RoundsTheExactBinaryValueHalfAwayFromZero) {
    // clang-format off
    const FixedCase cases[] = {
        {999.5f, 0, "1000"},
        {999.4f, 0, "999"},
        {0.5, 0, "1"},
        {2.5, 0, "3"},          // not to the even neighbour
        {-2.5, 0, "-3"},
        {12.345f, 1, "12.3"},   // 12.3450002, never re-rounded by way of "12.35"
        {1.25, 1, "1.3"},
        {-1.25, 1, "-1.3"},
        {0.15, 1, "0.1"},       // 0.1499999...
        {1.005, 2, "1.00"},     // 1.00499999...
        {0.125, 2, "0.13"},
        {9.96, 1, "10.0"},
        {-99.95f, 1, "-99.9"},  // -99.9499969
        {-99.96f, 1, "-100.0"},
        {123, 2, "123.00"},
        {1e20, 0, "100000000000000000000"},
        {1e-300, 2, "0.00"},
        {5e-324, 0, "0"},
    };
    // clang-format on
    for (const FixedCase& c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.decimals, NumberCulture::Invariant()), c.text)
            << c.value << " with " << c.decimals << " decimals";
    }
}

TEST(FormatFixed, NeverShowsMinusZero) {
    // The sign goes by the rounded result, not the input: -0.4 rounds to 0 and loses its minus,
    // while -0.05 rounds away to 0.1 and keeps it.
    EXPECT_EQ(FormatFixed(-0.4, 0, NumberCulture::Invariant()), "0");
    EXPECT_EQ(FormatFixed(-0.04, 1, NumberCulture::Invariant()), "0.0");
    EXPECT_EQ(FormatFixed(-0.0, 0, NumberCulture::Invariant()), "0");
    EXPECT_EQ(FormatFixed(-0.05, 1, NumberCulture::Invariant()), "-0.1");  // 0.05000000000000000277
}

TEST(FormatFixed, UsesTheCulturesSeparatorOnlyWhenThereAreDecimals) {
    EXPECT_EQ(FormatFixed(1.5, 1, NumberCulture(",")), "1,5");
    EXPECT_EQ(FormatFixed(1.5, 0, NumberCulture(",")), "2");
    EXPECT_EQ(FormatFixed(-3.14159, 2, NumberCulture("\u066B")), "-3\u066B14");
}

TEST(FormatFixed, NonFiniteValuesHaveNames) {
    EXPECT_EQ(FormatFixed(std::nan(""), 1, NumberCulture::Invariant()), "NaN");
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 0, NumberCulture::Invariant()),
              "Infinity");
    EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 0, NumberCulture::Invariant()),
              "-Infinity");
}

TEST(FormatInteger, PadsWithZerosAfterTheSign) {
    // The width is a minimum count of digits and leaves the sign out: -5 at width 2 is three
    // characters, and 123 is not cut.
    EXPECT_EQ(FormatInteger(5, 2), "05");
    EXPECT_EQ(FormatInteger(0, 2), "00");
    EXPECT_EQ(FormatInteger(0, 1), "0");
    EXPECT_EQ(FormatInteger(59, 1), "59");
    EXPECT_EQ(FormatInteger(123, 2), "123");
    EXPECT_EQ(FormatInteger(-5, 2), "-05");
    // The magnitude of this value does not fit in an int64_t, so negating it before printing would
    // overflow.
    EXPECT_EQ(FormatInteger(std::numeric_limits<std::int64_t>::min(), 1), "-9223372036854775808");
}

// Rounding happens twice: first to seven significant digits, then to the decimals asked for.
// 16.65f holds 16.6499996, which becomes 16.65000 and then 16.7, where FormatFixed goes straight
// to 16.6. Whole numbers lose digits too: 123456789.0f holds 123456792 and shows 123456800.
TEST(FormatPicture, RoundsSevenSignificantDigitsNotTheExactValue) {
    const NumberCulture point = NumberCulture::Invariant();
    EXPECT_EQ(FormatPicture(16.65f, 1, point), "16.7");
    EXPECT_EQ(FormatFixed(16.65f, 1, point), "16.6");  // the same float, the other rule
    EXPECT_EQ(FormatPicture(59.5f, 0, point), "60");
    EXPECT_EQ(FormatPicture(1.0f / 0.016f, 0, point), "63");  // 62.4999968 reads 62.50000 first
    EXPECT_EQ(FormatPicture(123456789.0f, 0, point), "123456800");
    EXPECT_EQ(FormatPicture(0.00004f, 1, point), "0.0");
    EXPECT_EQ(FormatPicture(-0.04f, 1, point), "0.0");
    EXPECT_EQ(FormatPicture(0.0f, 1, point), "0.0");
    EXPECT_EQ(FormatPicture(16.65f, 1, NumberCulture(",")), "16,7");
    EXPECT_EQ(FormatPicture(std::numeric_limits<float>::infinity(), 0, point), "Infinity");
}

class NumberCultureTest : public ::testing::Test {
protected:
    // Without this, a culture set by one test would still be the current one in the next.
    void TearDown() override { NumberCulture::FollowProcessLocale(); }
};

TEST_F(NumberCultureTest, NamedLocalesGiveTheirSeparator) {
    // Case, a hyphen for the underscore, and an encoding or @ suffix make no difference, but the
    // region can: de_DE gives a comma and de_CH a point.
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE", ","}, {"de_DE.UTF-8", ","}, {"fr_FR.UTF-8@euro", ","},
        {"pt-BR", ","}, {"RU_ru", ","},       {"en_US", "."},
        {"ja_JP", "."}, {"de_CH", "."},       {"C", "."},
        {"POSIX", "."},
    };
    for (const auto& [name, separator] : cases) {
        EXPECT_EQ(NumberCulture::FromName(name).DecimalSeparator(), separator) << name;
    }
}

TEST_F(NumberCultureTest, UnknownOrMalformedNamesAreNamedInTheError) {
    for (const char* name : {"xx_YY", "", "../../etc/passwd", "de DE"}) {
        try {
            NumberCulture::FromName(name);
            ADD_FAILURE() << "accepted \"" << name << "\"";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("\"" + std::string(name) + "\""), std::string::npos)
                << error.what();
        }
    }
}

TEST_F(NumberCultureTest, CurrentFollowsTheProcessLocaleUntilOverridden) {
    EXPECT_EQ(NumberCulture::Current(), NumberCulture::FromProcessLocale());
    NumberCulture::SetCurrent(NumberCulture::FromName("de_DE"));
    EXPECT_EQ(NumberCulture::Current().DecimalSeparator(), ",");
    // No culture is passed, so the current one applies; 2.25 is exact in binary, a true half that
    // rounds away to 2.3.
    EXPECT_EQ(FormatFixed(2.25, 1), "2,3");
    NumberCulture::FollowProcessLocale();
    EXPECT_EQ(NumberCulture::Current(), NumberCulture::FromProcessLocale());
}

TEST(NumberCultureEnvironment, TheEnvironmentNamesTheCultureWhetherOrNotItIsInstalled) {
    const char* names[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    std::map<std::string, std::string> saved;
    // Copied into strings because a later setenv may invalidate what getenv returned. A variable
    // that was not set gets no entry, and so is unset again at the end.
    for (const char* n : names)
        if (const char* v = std::getenv(n)) saved[n] = v;
    struct Case {
        const char* all;
        const char* numeric;
        const char* lang;
        const char* separator;
    };
    // The first variable that is set decides, in the order LC_ALL, LC_NUMERIC, LANG. C and the
    // unknown xx_NOWHERE both give a point although LC_NUMERIC says de_DE: neither passes the
    // question on.
    const Case cases[] = {
        {"de_DE.UTF-8", "", "", ","},
        {"", "fr_FR", "en_US.UTF-8", ","},
        {"", "", "pt_BR.UTF-8", ","},
        {"", "", "en_US.UTF-8", "."},
        {"C", "de_DE", "", "."},
        {"xx_NOWHERE", "de_DE", "", "."},
        {"", "", "", "."},
    };
    for (const Case& c : cases) {
        for (auto [n, v] : {std::pair{names[0], c.all}, {names[1], c.numeric}, {names[2], c.lang}}) {
            // An empty entry in the table means the variable is removed, not set to an empty
            // value.
            if (*v)
                ::setenv(n, v, 1);
            else
                ::unsetenv(n);
        }
        EXPECT_EQ(NumberCulture::FromEnvironment().DecimalSeparator(), c.separator)
            << c.all << "|" << c.numeric << "|" << c.lang;
        EXPECT_EQ(NumberCulture::ForPlayer("").DecimalSeparator(), c.separator);
        EXPECT_EQ(NumberCulture::ForPlayer("de_DE").DecimalSeparator(), ",");  // the option wins
    }
    for (const char* n : names) {
        auto it = saved.find(n);
        if (it != saved.end())
            ::setenv(n, it->second.c_str(), 1);
        else
            ::unsetenv(n);
    }
    // A bad name from the environment falls back to a point, but one given as the player's option
    // is an error.
    EXPECT_THROW(NumberCulture::ForPlayer("xx_NOWHERE"), std::invalid_argument);
}

}  // namespace
}  // namespace camp
