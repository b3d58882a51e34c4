#pragma once

#include "Kestrune/ASR/TokenTiming.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

// What the sliding-window recognizer reports for each decoded window.
struct SlidingWindowTranscriptionUpdate {
    // The window's own text, not the whole transcript.
    std::string text;
    bool isConfirmed = false;
    float confidence = 0;
    std::chrono::system_clock::time_point timestamp;
    // After removal of the tokens repeated from the window before.
    std::vector<std::int64_t> tokenIds;
    // On the stream's absolute time line.
    std::vector<TokenTiming> tokenTimings;

    // The token text of each timing, in order.
    std::vector<std::string> tokens() const;

    friend bool operator==(const SlidingWindowTranscriptionUpdate&,
                           const SlidingWindowTranscriptionUpdate&) = default;
};

} // namespace kestrune
