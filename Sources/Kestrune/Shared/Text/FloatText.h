#pragma once

#include <string>

// Numbers as the package writes them, independent of the C locale.
namespace kestrune::FloatText {

// The shortest text that reads back as `value` ("125.44" for 125.44f).
std::string shortest(float value);

// shortest(value) with at least one digit after the point when it is a
// whole number written without an exponent: "4.0" for 4, "0.25", "inf".
std::string shortestWithFraction(float value);

// The double nearest to shortest(value): what a 32-bit value is stored as in
// JSON, so the document shows 125.44 rather than the widened 125.44000244...
double asJsonNumber(float value);

// The shortest text that reads back as the double `value`, with ".0" after a
// whole number ("44100.0", "0.5", "1e+20"): how log lines print rates.
std::string decimal(double value);

// `value` with exactly `digits` digits after the point, rounded ("%.3f").
std::string fixed(double value, int digits);

} // namespace kestrune::FloatText
