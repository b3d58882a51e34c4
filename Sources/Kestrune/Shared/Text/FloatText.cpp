#include "FloatText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kestrune::FloatText {

std::string shortest(float value) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string shortestWithFraction(float value) {
    std::string text = shortest(value);
    const bool wholeNumber = text.find_first_not_of("-0123456789") == std::string::npos;
    if (wholeNumber) {
        text += ".0";
    }
    return text;
}

double asJsonNumber(float value) {
    if (!std::isfinite(value)) {
        return value;
    }
    const std::string text = shortest(value);
    double number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

std::string decimal(double value) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string fixed(double value, int digits) {
    // Enough for any double printed in full with its fraction.
    char buffer[400];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

} // namespace kestrune::FloatText
