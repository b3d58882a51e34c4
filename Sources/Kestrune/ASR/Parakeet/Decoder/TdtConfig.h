#pragma once

#include <vector>

namespace kestrune {

// Tuning values of the TDT greedy decoder.
struct TdtConfig {
    // Carried for callers; the decoder does not read it.
    bool includeTokenDuration = true;
    // Most symbols emitted at one encoder frame, and the iterations of the
    // last-chunk flush.
    int maxSymbolsPerStep = 10;
    // Duration class of the joint network to a number of encoder frames.
    std::vector<int> durationBins{0, 1, 2, 3, 4};
    // The blank symbol of the version-3 vocabulary (version 2 uses 1024).
    int blankId = 8192;
    // Carried for duplicate removal between windows; the decoder does not read it.
    int boundarySearchFrames = 20;
    // Most tokens the main loop of one decoding call may count.
    int maxTokensPerChunk = 150;
    // Blanks in a row that end the last-chunk flush.
    int consecutiveBlankLimit = 5;

    // The shared default values above.
    static const TdtConfig& defaults();

    friend bool operator==(const TdtConfig&, const TdtConfig&) = default;
};

} // namespace kestrune
