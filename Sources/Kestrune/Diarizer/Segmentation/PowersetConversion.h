#pragma once

#include "Kestrune/ML/Memory/ANEMemoryOptimizer.h"

#include <array>
#include <vector>

namespace kestrune {

// Turns per-frame scores of the seven powerset classes into the activity
// (0 or 1) of three local speakers. Scores and activities are indexed
// [batch][frame][class or speaker].
class PowersetConversion {
public:
    using Scores = std::vector<std::vector<std::vector<float>>>;

    static constexpr int speakerCount = 3;
    static constexpr int classCount = 7;
    // Class index to the local speakers it makes active: none, each speaker
    // alone, then the pairs 0+1, 0+2 and 1+2.
    static constexpr std::array<std::array<bool, speakerCount>, classCount> table{{
        {false, false, false},
        {true, false, false},
        {false, true, false},
        {false, false, true},
        {true, true, false},
        {true, false, true},
        {false, true, true},
    }};

    // The class with the highest score in a row, the lowest such class on a
    // tie; not-a-number scores never win, and a row without a number (or
    // without scores) gives class 0. Scores past the seventh are not read.
    static int argMax(const std::vector<float>& row);

    // Writes the activities into one aligned [batch, frames, 3] array and
    // reads them out; when that array cannot be made, answers with
    // powersetConversionFallback.
    static Scores powersetConversionOptimized(const Scores& scores,
                                              const ml::ANEMemoryOptimizer& memoryOptimizer);
    // The same answer built with plain arrays.
    static Scores powersetConversionFallback(const Scores& scores);
};

} // namespace kestrune
