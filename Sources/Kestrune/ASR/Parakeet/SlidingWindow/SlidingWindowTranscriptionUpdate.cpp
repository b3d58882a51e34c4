/*
 * Rebuilds the token list from the timings on every call; tokenIds plays no part in it.
 */
#include "SlidingWindowTranscriptionUpdate.h"

namespace kestrune {

std::vector<std::string> SlidingWindowTranscriptionUpdate::tokens() const {
    std::vector<std::string> texts;
    texts.reserve(tokenTimings.size());
    for (const TokenTiming& timing : tokenTimings) {
        texts.push_back(timing.token);
    }
    return texts;
}

} // namespace kestrune
