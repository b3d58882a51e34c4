/*
 * Converts transcription results to and from JSON and derives values and altered copies from them.
 * The four basic fields are required when reading, while the optional ones are handled one by one.
 * Writing leaves out an absent optional, and reading accepts either a missing key or null as
 * absent. An empty list remains distinct from an absent one in both directions.
 */
#include "ASRResult.h"

#include "Kestrune/Shared/JsonFields.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace kestrune {
namespace {

// Null counts as absent, so an optional field set to null does not reach a parser that expects an
// array or object.
bool has(const nlohmann::json& object, const char* key) {
    return object.contains(key) && !object.at(key).is_null();
}

std::vector<std::string> stringArray(const nlohmann::json& object, const char* key) {
    std::vector<std::string> strings;
    for (const nlohmann::json& element : JsonFields::requiredArray(object, key)) {
        // A non-string element throws here, so the whole read fails rather than skipping the
        // entry.
        strings.push_back(element.get<std::string>());
    }
    return strings;
}

} // namespace

float ASRResult::rtfx() const {
    // Both values are narrowed before dividing, so the quotient is computed from rounded floats;
    // 30 seconds of audio handled in 0.5 seconds gives 60.
    return static_cast<float>(duration) / static_cast<float>(processingTime);
}

ASRResult ASRResult::withRescoring(std::string newText,
                                   std::optional<std::vector<std::string>> detected,
                                   std::optional<std::vector<std::string>> applied) const {
    ASRResult copy = *this;
    // The term lists are replaced, not merged: passing nullopt clears whatever the original held.
    // Token timings and confidence still describe the earlier text.
    copy.text = std::move(newText);
    copy.ctcDetectedTerms = std::move(detected);
    copy.ctcAppliedTerms = std::move(applied);
    return copy;
}

nlohmann::json ASRResult::toJson() const {
    nlohmann::json object = {
        {"text", text},
        {"confidence", JsonFields::floatNumber(confidence)},
        {"duration", duration},
        {"processingTime", processingTime},
    };
    if (tokenTimings) {
        // Made an array explicitly because a default json value is null, which fromJson would read
        // back as no timings at all.
        nlohmann::json timings = nlohmann::json::array();
        for (const TokenTiming& timing : *tokenTimings) {
            timings.push_back(timing.toJson());
        }
        object["tokenTimings"] = std::move(timings);
    }
    if (performanceMetrics) {
        object["performanceMetrics"] = performanceMetrics->toJson();
    }
    if (ctcDetectedTerms) {
        object["ctcDetectedTerms"] = *ctcDetectedTerms;
    }
    if (ctcAppliedTerms) {
        object["ctcAppliedTerms"] = *ctcAppliedTerms;
    }
    return object;
}

ASRResult ASRResult::fromJson(const nlohmann::json& object) {
    ASRResult result;
    result.text = JsonFields::requiredString(object, "text");
    result.confidence = JsonFields::requiredFloat(object, "confidence");
    result.duration = JsonFields::requiredNumber(object, "duration");
    result.processingTime = JsonFields::requiredNumber(object, "processingTime");
    if (has(object, "tokenTimings")) {
        std::vector<TokenTiming> timings;
        for (const nlohmann::json& element : JsonFields::requiredArray(object, "tokenTimings")) {
            timings.push_back(TokenTiming::fromJson(element));
        }
        // Assigned even when empty, so [] comes back as a present, empty list.
        result.tokenTimings = std::move(timings);
    }
    if (has(object, "performanceMetrics")) {
        result.performanceMetrics =
            ASRPerformanceMetrics::fromJson(object.at("performanceMetrics"));
    }
    if (has(object, "ctcDetectedTerms")) {
        result.ctcDetectedTerms = stringArray(object, "ctcDetectedTerms");
    }
    if (has(object, "ctcAppliedTerms")) {
        result.ctcAppliedTerms = stringArray(object, "ctcAppliedTerms");
    }
    return result;
}

} // namespace kestrune
