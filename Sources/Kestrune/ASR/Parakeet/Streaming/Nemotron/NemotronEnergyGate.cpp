/*
 * Decides per chunk whether quiet audio is decoded or dropped, and turns two environment texts
 * into the numbers for that rule. Unusable settings fall back to a default instead of raising an
 * error. The run length of quiet chunks lives with the caller, who must pass the same counter for
 * each chunk of a stream.
 */
#include "NemotronEnergyGate.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kestrune {
namespace {

std::optional<std::string_view> environmentSetting(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string_view(value);
}

bool isBlank(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\v' ||
           character == '\f' || character == '\r';
}

// Parses the whole text as a float in the C locale, whatever the process's
// locale says.
std::optional<float> parseCFloat(std::string_view text) {
    // strtof skips leading white space by itself, so a blank has to be refused beforehand.
    if (text.empty() || isBlank(text.front())) {
        return std::nullopt;
    }
    static const locale_t cLocale = ::newlocale(LC_NUMERIC_MASK, "C", locale_t{});
    if (cLocale == locale_t{}) {
        return std::nullopt;
    }
    // A string_view need not end in a null character, which strtof_l relies on.
    const std::string terminated(text);
    char* end = nullptr;
    const float value = ::strtof_l(terminated.c_str(), &end, cLocale);
    // Parsing must use up the whole text: "0.01x" stops at the x and is refused.
    if (end != terminated.c_str() + terminated.size()) {
        return std::nullopt;
    }
    return value;
}

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

} // namespace

float NemotronEnergyGate::parseVadRmsThreshold(std::optional<std::string_view> setting) {
    if (!setting) {
        return 0;
    }
    const std::optional<float> value = parseCFloat(*setting);
    // Written as !(value > 0) so that NaN, which strtof can read from text, is refused too.
    if (!value || !(*value > 0) || *value >= 1.0F) {
        return 0;
    }
    return *value;
}

std::int64_t NemotronEnergyGate::parseVadHangoverChunks(std::optional<std::string_view> setting) {
    if (!setting || setting->empty()) {
        return defaultHangoverChunks;
    }
    std::string_view digits = *setting;
    const bool negative = digits.front() == '-';
    if (negative || digits.front() == '+') {
        digits.remove_prefix(1);
    }
    // Requiring digits here refuses a second sign, as in "+-3", which from_chars would otherwise
    // read as -3.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) {
        return defaultHangoverChunks;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too large for 64 bits sets error and so gives the default, as do "0" and "-5".
    if (error != std::errc{} || end != digits.data() + digits.size() || negative || value <= 0) {
        return defaultHangoverChunks;
    }
    return value;
}

float NemotronEnergyGate::vadRmsThreshold() {
    static const float threshold = parseVadRmsThreshold(environmentSetting(thresholdVariable));
    return threshold;
}

std::int64_t NemotronEnergyGate::vadHangoverChunks() {
    static const std::int64_t hangover =
        parseVadHangoverChunks(environmentSetting(hangoverVariable));
    return hangover;
}

bool NemotronEnergyGate::isLow(std::span<const float> samples, float threshold) {
    if (samples.empty()) {
        return true;
    }
    double sumOfSquares = 0;
    for (const float sample : samples) {
        sumOfSquares += static_cast<double>(sample) * sample;
    }
    // The squares are summed in double and the root is narrowed to float just before the
    // comparison. Samples 0.3 and 0.4 give sqrt(0.25 / 2), about 0.354.
    const auto rms =
        static_cast<float>(std::sqrt(sumOfSquares / static_cast<double>(samples.size())));
    return rms < threshold;
}

NemotronEnergyGate::Verdict NemotronEnergyGate::apply(std::span<const float> samples,
                                                      float threshold, std::int64_t hangoverChunks,
                                                      std::int64_t& consecutiveLowChunks) {
    // The counter is left untouched while the gate is off.
    if (threshold == 0) {
        return Verdict::process;
    }
    if (!isLow(samples, threshold)) {
        consecutiveLowChunks = 0;
        return Verdict::process;
    }
    ++consecutiveLowChunks;
    // With a hangover of 2, the first quiet chunk makes the counter 1 and is processed; the second
    // makes it 2 and is dropped, as are the quiet ones after it. A hangover of 1 drops the first
    // already.
    return consecutiveLowChunks >= hangoverChunks ? Verdict::drop : Verdict::process;
}

} // namespace kestrune
