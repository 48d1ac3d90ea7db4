#include "platform/io/XmlText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

namespace camp::xmltext {

namespace {

// Plain digits read best up to fifteen places before the point and down to 1E-4; past those bounds the
// exponent form keeps the text short (1E+15, 1E-05). A value with more significant digits than the bound
// stays plain while its digits alone reach the point, so no digit hides behind an exponent for nothing.
constexpr int kExponentFormFrom = 15;
constexpr int kExponentFormBelow = -4;

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsXmlSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Lays out the shortest round-trip digits that to_chars gives in scientific form ("d.ddde+XX").
template <typename T>
std::string Layout(T v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";

    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    if (ec != std::errc()) return "NaN";  // cannot happen with this buffer size
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));

    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.') digits += c;
    int exponent = 0;
    std::string_view expText = sci.substr(ePos + 1);
    if (expText.front() == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

    // to_chars may leave trailing zeros only for zero itself ("0e+00"), but strip them to be sure.
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (digits == "0") return out + "0";

    const int count = static_cast<int>(digits.size());
    if (exponent >= std::max(kExponentFormFrom, count) || exponent < kExponentFormBelow) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
    } else if (exponent >= count - 1) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent - (count - 1)), '0');
    } else if (exponent >= 0) {
        out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
        out += '.';
        out.append(digits, static_cast<std::size_t>(exponent + 1));
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    }
    return out;
}

// The schema's decimal form: sign, digits with an optional point (at least one digit), optional exponent.
bool IsSchemaDecimal(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t mantissaDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++mantissaDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == s.size();
}

// For a well-formed decimal that the parser found out of range: true when it is too large (it reads as
// infinity), false when too small (it reads as zero), as a schema reader rounds such values.
bool IsHuge(std::string_view s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    const std::size_t ePos = s.find_first_of("eE");
    std::string_view mantissa = s.substr(0, ePos);
    long long exponent = 0;
    if (ePos != std::string_view::npos) {
        std::string_view e = s.substr(ePos + 1);
        bool negative = !e.empty() && e[0] == '-';
        if (!e.empty() && (e[0] == '+' || e[0] == '-')) e.remove_prefix(1);
        for (char c : e) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
        if (negative) exponent = -exponent;
    }
    // Place of the first non-zero digit relative to the point.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos) return false;
    long long place =
        first < point ? static_cast<long long>(point - first) : -static_cast<long long>(first - point) + 1;
    return place + exponent > 0;
}

template <typename T>
bool ParseReal(const std::string& text, T& out) {
    std::string_view s = Trim(text);
    if (s == "INF" || s == "+INF") {
        out = std::numeric_limits<T>::infinity();
        return true;
    }
    if (s == "-INF") {
        out = -std::numeric_limits<T>::infinity();
        return true;
    }
    if (s == "NaN") {
        out = std::numeric_limits<T>::quiet_NaN();
        return true;
    }
    if (!IsSchemaDecimal(s)) return false;
    const bool negative = s[0] == '-';
    std::string_view body = s;
    if (body[0] == '+' || body[0] == '-') body.remove_prefix(1);
    T v{};
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        v = IsHuge(body) ? std::numeric_limits<T>::infinity() : T(0);
    } else if (ec != std::errc() || end != body.data() + body.size()) {
        return false;
    }
    out = negative ? -v : v;
    return true;
}

}  // namespace

std::string Float(float v) {
    return Layout(v);
}
std::string Double(double v) {
    return Layout(v);
}

bool ParseFloat(const std::string& text, float& out) {
    return ParseReal(text, out);
}
bool ParseDouble(const std::string& text, double& out) {
    return ParseReal(text, out);
}

bool ParseBool(const std::string& text, bool& out) {
    std::string_view s = Trim(text);
    if (s == "true" || s == "1") {
        out = true;
        return true;
    }
    if (s == "false" || s == "0") {
        out = false;
        return true;
    }
    return false;
}

bool ParseInt(const std::string& text, long long& out) {
    std::string_view s = Trim(text);
    if (!s.empty() && s[0] == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s[0] == '-') return false;  // "+-1"
    }
    if (s.empty()) return false;
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    out = v;
    return true;
}

}  // namespace camp::xmltext
