#pragma once

#include "Kestrune/ASR/TokenTiming.h"
#include "Kestrune/Shared/ASRPerformanceMetrics.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// What one transcription gives back.
struct ASRResult {
    std::string text;
    // 0.1 ... 1.0, or 0.5 when the token confidences do not fit the tokens.
    float confidence = 0;
    // Seconds of audio transcribed and of wall-clock time spent.
    double duration = 0;
    double processingTime = 0;
    // One per emitted token, in time order.
    std::optional<std::vector<TokenTiming>> tokenTimings;
    std::optional<ASRPerformanceMetrics> performanceMetrics;
    // Custom-vocabulary terms that keyword spotting found and that rescoring applied.
    std::optional<std::vector<std::string>> ctcDetectedTerms;
    std::optional<std::vector<std::string>> ctcAppliedTerms;

    friend bool operator==(const ASRResult&, const ASRResult&) = default;

    // Real-time factor: duration over processing time, both as 32-bit
    // floats; infinite for a processing time of 0.
    float rtfx() const;

    // A copy with another text and term lists; everything else unchanged.
    ASRResult withRescoring(std::string newText, std::optional<std::vector<std::string>> detected,
                            std::optional<std::vector<std::string>> applied) const;

    // The object with the keys named as the fields; an absent optional is
    // left out, an empty token list is written as [].
    nlohmann::json toJson() const;
    // Throws nlohmann::json::exception when a required key is missing or a
    // value has another type. Unknown keys are ignored.
    static ASRResult fromJson(const nlohmann::json& object);
};

} // namespace kestrune
