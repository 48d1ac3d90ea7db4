// Value text of the save file: invariant culture, and the forms an XML Schema reader accepts.
#pragma once

#include <string>

namespace camp::xmltext {

// Shortest text that reads back to the same single-precision value: 2000, 0.5, 12.5, 1E+15, 1E-05,
// INF, -INF, NaN.
std::string Float(float v);
std::string Double(double v);  // the same rules for double precision
// Accept surrounding XML whitespace; false on anything that is not a number of the schema's float form.
bool ParseFloat(const std::string& text, float& out);  // also INF, -INF, NaN, exponents
bool ParseDouble(const std::string& text, double& out);
bool ParseBool(const std::string& text, bool& out);  // true, false, 1, 0
bool ParseInt(const std::string& text, long long& out);

}  // namespace camp::xmltext
