#pragma once

#include <string>
#include <vector>

namespace kestrune {

// The outcome of checking audio before diarization.
struct AudioValidationResult {
    bool isValid = false;
    float durationSeconds = 0;
    // In the order the checks found them.
    std::vector<std::string> issues;

    friend bool operator==(const AudioValidationResult&, const AudioValidationResult&) = default;
};

} // namespace kestrune
