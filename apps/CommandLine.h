// What the programs take from their command lines: numbers written as plain decimals, and paths that say
// something. An empty path is what a script's unset variable gives; taken as "the default" it would play
// on the player's own save or throw a trace away, so it is refused instead.
#pragma once

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace camp::cli {

// A plain decimal number: an optional sign, digits with an optional fraction, an optional exponent
// ("30", "-1.5", ".25", "2e-3"). Hexadecimal ("0x10"), "inf", "nan", blanks, an empty text and numbers
// beyond a double (either way) are not.
inline std::optional<double> ParseDecimal(std::string_view text) {
    auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t sign = i;
    size_t digits = 0;
    for (; digit(i); ++i) ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; digit(i); ++i) ++digits;
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digit(i)) return std::nullopt;
        while (digit(i)) ++i;
    }
    if (i != text.size()) return std::nullopt;
    // from_chars takes no "+"; it reads the rest as written, whatever the process locale.
    const char* first = text.data() + (sign == 1 && text[0] == '+' ? 1 : 0);
    double v = 0;
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A whole number of decimal digits only, as a seed is written.
inline bool IsDecimalDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A decimal number from lo to hi; the message names the unit and the range.
inline CLI::Validator Decimal(double lo, double hi, const std::string& what) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            std::optional<double> v = ParseDecimal(text);
            if (!v || *v < lo || *v > hi)
                return "expected " + what + ", a decimal number, not \"" + text + "\"";
            return {};
        },
        "decimal " + what);
}

inline CLI::Validator DecimalDigits() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            return IsDecimalDigits(text) ? std::string()
                                         : "expected a whole decimal number, not \"" + text + "\"";
        },
        "decimal digits");
}

// Refuses "" for a path option, where it would otherwise mean the default.
inline CLI::Validator NonEmptyPath() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            return text.empty()
                       ? "an empty path names nothing (an unset variable?); leave the option out for "
                         "the default"
                       : std::string();
        },
        "PATH");
}

}  // namespace camp::cli
