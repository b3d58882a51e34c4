#pragma once

#include "ChunkProcessor.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kestrune {

// The chunk layout a long recording is decoded with after its first chunks
// were tried three ways: silence-aligned starts (A), the same with warm-up
// prefixes (B), regular starts (C).
enum class DualDecodeChoice { a, b, c };

// How the three layouts fared on the probe chunks, in 32-bit floats, and
// the layout those figures choose.
struct DualDecodeFigures {
    using TokenList = std::vector<ChunkProcessor::TokenTuple>;

    std::int64_t countA = 0;
    std::int64_t countB = 0;
    std::int64_t countC = 0;
    // Mean token confidence; negative infinity without tokens.
    float confidenceA = 0;
    float confidenceB = 0;
    float confidenceC = 0;
    // Token counts relative to A; 1 when A has none.
    float ratioB = 1;
    float ratioC = 1;
    // Share of A's tokens that C also has within the tolerance; 1 when A
    // has none.
    float agreement = 1;

    // The figures of index-aligned probe lists (entry k of each is the same
    // chunk); nothing probed gives zero counts.
    static DualDecodeFigures measure(std::span<const TokenList> probeA,
                                     std::span<const TokenList> probeB,
                                     std::span<const TokenList> probeC,
                                     std::int64_t toleranceFrames);

    // The share of A's tokens for which C's list of the same chunk holds the
    // same id at most toleranceFrames away.
    static float agreementOf(std::span<const TokenList> probeA, std::span<const TokenList> probeC,
                             std::int64_t toleranceFrames);

    // C when it finds clearly more tokens that mostly agree with A at a
    // similar confidence; else B when it finds somewhat fewer at a higher
    // confidence; else A. A comparison with NaN never holds.
    DualDecodeChoice choice() const;

    // The debug line of the probe and its outcome.
    std::string describe(DualDecodeChoice chosen) const;
};

} // namespace kestrune
