/*
 * Turns numbers into text for a given culture and finds out which decimal separator that culture
 * uses. FormatFixed and FormatPicture get decimal digits from std::to_chars, split them at the
 * point and leave rounding, sign and separator to RoundDigits; FormatGeneral rewrites the shortest
 * text character by character. A named culture is asked of the C library first and of the built-in
 * tables second. The one piece of shared state is the override that SetCurrent fills, Current
 * reads and FollowProcessLocale clears.
 */
#include "platform/io/NumberFormat.h"

#include <langinfo.h>
#include <locale.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>

namespace camp {

namespace {

// Empty means that no culture was set and Current asks the process locale. Being a local static,
// it is built at first use, so it is ready even for a call made during static initialisation.
std::optional<NumberCulture>& Override() {
    static std::optional<NumberCulture> culture;
    return culture;
}

// A null or empty separator becomes the point; otherwise 1.5 would come out as "15".
std::string SeparatorOr(const char* separator) {
    return separator != nullptr && *separator != '\0' ? std::string(separator) : std::string(".");
}

// CLDR separators for when the locale is not installed, which on a phone is nearly always.
constexpr std::string_view kCommaLanguages[] = {
    "af", "az", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et", "eu", "fi", "fr",
    "gl", "hr", "hu", "hy", "id", "is", "it", "ka", "kk", "lt", "lv", "mk", "nb", "nl", "nn",
    "no", "pl", "pt", "ro", "ru", "sk", "sl", "sq", "sr", "sv", "tr", "uk", "uz", "vi"};
constexpr std::string_view kPointLanguages[] = {"c",  "posix", "en", "ja",  "zh", "ko", "he",
                                                "th", "hi",    "ms", "fil", "ga", "cy", "sw"};
// Regions that part from their language; they are looked at first.
constexpr std::string_view kPointRegions[] = {"de_CH", "de_LI", "it_CH", "es_MX", "es_US"};
constexpr std::string_view kCommaRegions[] = {"en_ZA"};

template <std::size_t N>
bool Contains(const std::string_view (&names)[N], std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool IsLocaleNameChar(char c) {
    // The cast matters for bytes above 127: where char is signed they would reach isalnum as
    // negative values, which is undefined.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.' || c == '@';
}

std::optional<std::string> InstalledSeparator(const std::string& name) {
    // A locale object of its own leaves the process locale untouched. newlocale returns null for a
    // name that is not installed, and the caller then turns to the tables.
    locale_t locale = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return std::nullopt;
    // Copied into a string before freelocale, because the text nl_langinfo_l returns may not
    // outlive the locale.
    std::string separator = SeparatorOr(nl_langinfo_l(RADIXCHAR, locale));
    freelocale(locale);
    return separator;
}

std::optional<std::string> TableSeparator(const std::string& name) {
    // "de_DE.UTF-8@euro" → language "de", region "DE"; case is not trusted.
    const std::string base = name.substr(0, name.find_first_of(".@"));
    const std::size_t underscore = base.find('_');
    std::string language = base.substr(0, underscore);
    std::string region = underscore == std::string::npos ? std::string() : base.substr(underscore + 1);
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "de_CH" is found among the point regions before "de" could answer with a comma, while
    // "de_AT" is in no region list and falls through to its language. Without a region the joined
    // text is "de_", which matches no region either.
    const std::string languageRegion = language + "_" + region;
    if (Contains(kPointRegions, languageRegion)) return ".";
    if (Contains(kCommaRegions, languageRegion)) return ",";
    if (Contains(kCommaLanguages, language)) return ",";
    if (Contains(kPointLanguages, language)) return ".";
    // A language in neither table gives nothing, and FromName then throws.
    return std::nullopt;
}

// The decimal digits of a non-negative magnitude, split at the point, rounded to `decimals` digits with
// halves going up, then written with the sign unless every digit is zero.
std::string RoundDigits(bool negative, std::string whole, std::string_view fraction, int decimals,
                        const NumberCulture& culture) {
    // Works on text, so no binary error creeps in: "12" and "345" at 2 decimals give the digits
    // "1234", the dropped '5' lifts them to "1235", and the result is "12.35". `decimals` must not
    // be negative, as the cast would make a huge count of it; both callers clamp it first.
    const auto kept = static_cast<std::size_t>(decimals);
    std::string digits = std::move(whole);
    digits += fraction.substr(0, std::min(kept, fraction.size()));
    digits.append(kept - std::min(kept, fraction.size()), '0');
    // Digits past the first dropped one cannot change the outcome of a half-away rounding of exact digits.
    if (kept < fraction.size() && fraction[kept] >= '5') {
        // The carry runs left over nines. 9.96 at one decimal has the digits "99" and drops a '6':
        // both nines become zeros, `i` reaches 0, and a 1 goes in front, giving "100" and so
        // "10.0".
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {
            digits.insert(digits.begin(), '1');
        } else {
            ++digits[i - 1];
        }
    }
    // Judged after rounding: -0.04 at one decimal leaves "00" and is written "0.0", without its
    // sign.
    const bool zero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
    std::string text = negative && !zero ? "-" : "";
    // Counted back from the end, because a carry may have made the whole part one digit longer.
    const std::size_t wholeCount = digits.size() - kept;
    text.append(digits, 0, wholeCount);
    if (kept > 0) {
        text += culture.DecimalSeparator();
        text.append(digits, wholeCount, kept);
    }
    return text;
}

std::optional<std::string> NonFiniteText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    return std::nullopt;
}

}  // namespace

NumberCulture::NumberCulture(std::string decimalSeparator) : decimalSeparator_(std::move(decimalSeparator)) {}

NumberCulture NumberCulture::Invariant() {
    return NumberCulture();
}

NumberCulture NumberCulture::FromProcessLocale() {
    return NumberCulture(SeparatorOr(localeconv()->decimal_point));
}

NumberCulture NumberCulture::FromName(std::string_view localeName) {
    std::string name(localeName);
    // Only letters, digits and "_-.@" pass, up to 64 characters, so a name with a slash or a blank
    // never reaches newlocale and goes straight to the exception.
    const bool wellFormed =
        !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), IsLocaleNameChar);
    if (wellFormed) {
        // Phones report "pt-BR"; the C library only knows "pt_BR".
        std::replace(name.begin(), name.end(), '-', '_');
        if (std::optional<std::string> separator = InstalledSeparator(name)) return NumberCulture(*separator);
        if (std::optional<std::string> separator = TableSeparator(name)) return NumberCulture(*separator);
    }
    throw std::invalid_argument("unknown locale \"" + std::string(localeName) +
                                "\": expected a locale name such as de_DE, en_US or C");
}

NumberCulture NumberCulture::FromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty text counts as unset, so the next one is asked.
        if (!value || !*value) continue;
        try {
            return FromName(value);
        } catch (const std::invalid_argument&) {
            return Invariant();  // the first one set decides, as for the C library
        }
    }
    return Invariant();
}

NumberCulture NumberCulture::ForPlayer(std::string_view localeOption) {
    return localeOption.empty() ? FromEnvironment() : FromName(localeOption);
}

NumberCulture NumberCulture::Current() {
    return Override() ? *Override() : FromProcessLocale();
}

void NumberCulture::SetCurrent(NumberCulture culture) {
    Override() = std::move(culture);
}

void NumberCulture::FollowProcessLocale() {
    Override().reset();
}

std::string FormatFixed(double value, int decimals, const NumberCulture& culture) {
    // Dealt with first, because frexp leaves the exponent unspecified for NaN and infinities, and
    // their text has no digits to split.
    if (std::optional<std::string> text = NonFiniteText(value)) return *text;
    decimals = std::max(decimals, 0);
    const double magnitude = std::fabs(value);
    // Enough digits to write the binary value exactly: one per bit below the point, at most 1074.
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    // frexp gives magnitude = m × 2^exponent with m in [0.5, 1), and a double has 53 significant
    // bits, so 53 - exponent of them can lie below the point. 1.25 is 0.625 × 2^1 and gets 52
    // digits; 2^60 has exponent 61 and is clamped to 0.
    const int exactDigits = std::clamp(53 - exponent, 0, 1074);
    // The largest double has 309 digits before the point, so 400 covers the whole part and the
    // point itself.
    std::string buffer(400 + static_cast<std::size_t>(exactDigits), '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                      std::chars_format::fixed, exactDigits);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    // With zero fraction digits to_chars writes no point; substr(0, npos) then takes all of the
    // text as the whole part.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    return RoundDigits(std::signbit(value), std::string(whole), fraction, decimals, culture);
}

std::string FormatInteger(std::int64_t value, int minDigits) {
    // Unsigned so that the most negative value has a magnitude too.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    // The sign does not count towards `minDigits`: it is put in front after the padding.
    if (static_cast<int>(digits.size()) < minDigits)
        digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

std::string FormatPicture(float value, int decimals, const NumberCulture& culture) {
    if (std::optional<std::string> text = NonFiniteText(value)) return *text;
    decimals = std::max(decimals, 0);
    // Seven significant digits, ties to even on the exact value: "d.dddddde±XX".
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                      std::chars_format::scientific, 6);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t e = text.find('e');
    std::string significant;
    // Drops the point: the first digit, then the six between the point and the 'e'. 16.65f is
    // written "1.665000e+01" and gives "1665000".
    significant += text[0];
    significant += text.substr(2, e - 2);
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a '+' is stepped over.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    // Place the point: the value is significant × 10^(exponent - 6).
    std::string whole;
    std::string fraction;
    // For 16.65f the exponent 1 makes this 2: "16" and "65000", which RoundDigits takes to "16.7"
    // at one decimal.
    const int wholeCount = exponent + 1;
    if (wholeCount <= 0) {
        whole = "0";
        // 0.05f has exponent -2, so wholeCount is -1 and one zero goes in front: "05000000".
        fraction = std::string(static_cast<std::size_t>(-wholeCount), '0') + significant;
    } else if (wholeCount >= static_cast<int>(significant.size())) {
        // 1e10f has wholeCount 11, so four zeros follow its seven digits and the fraction stays
        // empty.
        whole = significant + std::string(static_cast<std::size_t>(wholeCount) - significant.size(), '0');
    } else {
        whole = significant.substr(0, static_cast<std::size_t>(wholeCount));
        fraction = significant.substr(static_cast<std::size_t>(wholeCount));
    }
    return RoundDigits(std::signbit(value), whole, fraction, decimals, culture);
}

std::string FormatGeneral(float value, const NumberCulture& culture) {
    if (std::optional<std::string> text = NonFiniteText(value)) return *text;
    if (value == 0) return "0";  // no "-0"
    std::array<char, 48> buffer{};
    // Without a format, to_chars picks the shorter of the plain and the exponent form, and the
    // plain one on a tie: 10000 stays "10000", but 100000 comes out as "1e+05".
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    std::string out;
    for (char c : text) {
        if (c == '.')
            out += culture.DecimalSeparator();
        else
            out += c == 'e' ? 'E' : c;
    }
    return out;
}

}  // namespace camp
