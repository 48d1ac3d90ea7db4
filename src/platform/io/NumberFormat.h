// Number texts the player sees: fixed-point amounts, zero-padded clock digits and the frame-time overlay,
// each using the decimal separator of the player's number culture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace camp {

// A number culture is all the game needs of a locale: its decimal separator.
class NumberCulture {
public:
    NumberCulture() = default;  // the invariant culture
    explicit NumberCulture(std::string decimalSeparator);

    const std::string& DecimalSeparator() const { return decimalSeparator_; }
    bool operator==(const NumberCulture&) const = default;

    // A point, whatever the device says; save files and logs use this.
    static NumberCulture Invariant();
    // The process's LC_NUMERIC locale as it stands now: the point until the app calls
    // setlocale(LC_NUMERIC, ""), the player's choice after.
    static NumberCulture FromProcessLocale();
    // A named locale ("de_DE", "de_DE.UTF-8", "pt-BR", "C"). An installed locale is asked directly; phones
    // and slim images install almost none, so a built-in table of languages answers for the rest. Throws
    // std::invalid_argument naming the locale when neither knows it.
    static NumberCulture FromName(std::string_view localeName);
    // The player's culture as the environment names it (LC_ALL, else LC_NUMERIC, else LANG, as the C
    // library reads them), whether or not that locale is installed; the invariant culture when none is
    // named or the name is unknown. The process locale is left as it is, so reading numbers is unaffected.
    static NumberCulture FromEnvironment();
    // What the apps use: `--locale NAME` when given (an unknown name throws as FromName does), else the
    // environment's.
    static NumberCulture ForPlayer(std::string_view localeOption);

    // The culture every text uses: the one set by SetCurrent, else the process locale, read at each call so
    // a later setlocale is followed.
    static NumberCulture Current();
    static void SetCurrent(NumberCulture culture);
    static void FollowProcessLocale();  // forget SetCurrent

private:
    std::string decimalSeparator_ = ".";
};

// "F0", "F1", "F2"...: fixed point with `decimals` digits, halves rounded away from zero on the exact binary
// value (12.345f is 12.3450002 and gives "12.3"; 1.25 gives "1.3"). A value that rounds to zero has no sign.
// NaN and infinities read "NaN", "Infinity", "-Infinity".
std::string FormatFixed(double value, int decimals, const NumberCulture& culture = NumberCulture::Current());

// "D1", "D2": the integer with at least `minDigits` digits, zero-padded after the sign ("-05").
std::string FormatInteger(std::int64_t value, int minDigits);

// Picture formats "0.0" and "0." for a single-precision value: it is first taken to its 7 significant digits
// and only then rounded half away from zero, so 16.65f (16.6499996) gives "16.7" where "F1" gives "16.6".
// With no decimals the text has no separator.
std::string FormatPicture(float value, int decimals, const NumberCulture& culture = NumberCulture::Current());

// General format of a single-precision value: the shortest text that reads back as the same float, with no
// fixed decimals ("30", "12.5", "0.1"); very large or small values take an exponent ("1E+20").
std::string FormatGeneral(float value, const NumberCulture& culture = NumberCulture::Current());

}  // namespace camp
