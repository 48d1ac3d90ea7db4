// The browser build's C++ library parses integers with std::from_chars but not floating-point numbers.
// Every file of that build includes this first (see cmake/Web.cmake): the missing overloads, with the
// standard's behaviour, from fast_float.
#pragma once

#include <fast_float/fast_float.h>

#include <charconv>

namespace std {

namespace float_from_chars {
// The two libraries' format flags differ in value.
inline fast_float::chars_format Format(chars_format fmt) {
    int f = 0;
    if ((fmt & chars_format::scientific) == chars_format::scientific) f |= fast_float::scientific;
    if ((fmt & chars_format::fixed) == chars_format::fixed) f |= fast_float::fixed;
    if ((fmt & chars_format::hex) == chars_format::hex) f |= fast_float::hex;
    return static_cast<fast_float::chars_format>(f);
}
}  // namespace float_from_chars

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
    auto r = fast_float::from_chars(first, last, value, float_from_chars::Format(fmt));
    return {r.ptr, r.ec};
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
    auto r = fast_float::from_chars(first, last, value, float_from_chars::Format(fmt));
    return {r.ptr, r.ec};
}

}  // namespace std
