/*
 * Boils three trial decodes of the same chunks down to token counts, mean confidences, ratios and
 * an agreement share, then picks a layout from them. The choice reads nothing but these stored
 * figures, so measuring has to come first; on default figures it yields A. The debug text prints
 * the choice it is handed and does not work it out again.
 */
#include "DualDecodeFigures.h"

#include "Kestrune/Shared/Text/FloatText.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kestrune {
namespace {

struct Totals {
    std::int64_t count = 0;
    float confidenceSum = 0;
};

Totals totalsOf(std::span<const DualDecodeFigures::TokenList> probe) {
    Totals totals;
    for (const DualDecodeFigures::TokenList& chunk : probe) {
        totals.count += std::int64_t(chunk.size());
        for (const ChunkProcessor::TokenTuple& token : chunk) {
            totals.confidenceSum += token.confidence;
        }
    }
    return totals;
}

// The mean is taken per token, not per chunk: one token at 0.5 and a chunk of three at 0.9 give
// 3.2 / 4 = 0.8. Negative infinity makes an empty B or C lose the confidence tests in choice().
float meanConfidence(const Totals& totals) {
    return totals.count >= 1 ? totals.confidenceSum / float(totals.count)
                             : -std::numeric_limits<float>::infinity();
}

char letter(DualDecodeChoice choice) {
    switch (choice) {
    case DualDecodeChoice::b:
        return 'B';
    case DualDecodeChoice::c:
        return 'C';
    case DualDecodeChoice::a:
        break;
    }
    return 'A';
}

} // namespace

float DualDecodeFigures::agreementOf(std::span<const TokenList> probeA,
                                     std::span<const TokenList> probeC,
                                     std::int64_t toleranceFrames) {
    std::int64_t count = 0;
    std::int64_t agreeing = 0;
    for (std::size_t chunk = 0; chunk < probeA.size(); ++chunk) {
        for (const ChunkProcessor::TokenTuple& token : probeA[chunk]) {
            ++count;
            // A's tokens in chunks beyond the end of probeC still count, as not agreeing. A match
            // does not use up C's token, so one token there can confirm several of A's.
            if (chunk < probeC.size() &&
                std::ranges::any_of(probeC[chunk], [&](const ChunkProcessor::TokenTuple& other) {
                    return other.token == token.token &&
                           std::abs(other.timestamp - token.timestamp) <= toleranceFrames;
                })) {
                ++agreeing;
            }
        }
    }
    return count >= 1 ? float(agreeing) / float(count) : 1.0F;
}

DualDecodeFigures DualDecodeFigures::measure(std::span<const TokenList> probeA,
                                             std::span<const TokenList> probeB,
                                             std::span<const TokenList> probeC,
                                             std::int64_t toleranceFrames) {
    const Totals a = totalsOf(probeA);
    const Totals b = totalsOf(probeB);
    const Totals c = totalsOf(probeC);
    DualDecodeFigures figures;
    figures.countA = a.count;
    figures.countB = b.count;
    figures.countC = c.count;
    figures.confidenceA = meanConfidence(a);
    figures.confidenceB = meanConfidence(b);
    figures.confidenceC = meanConfidence(c);
    // Without tokens in A the ratios keep their default of 1, which avoids a division by zero.
    if (a.count >= 1) {
        figures.ratioB = float(b.count) / float(a.count);
        figures.ratioC = float(c.count) / float(a.count);
    }
    figures.agreement = agreementOf(probeA, probeC, toleranceFrames);
    return figures;
}

DualDecodeChoice DualDecodeFigures::choice() const {
    if (countA < 1) {
        return DualDecodeChoice::a;
    }
    // Tested before B, so C wins when both would qualify. With A at 100 tokens and 0.90, a C of
    // 120 tokens at 0.88 and agreement 0.8 passes: the ratio is 1.2 and 0.88 lies within 0.87 to
    // 0.93.
    if (ratioC >= 1.15F && agreement >= 0.75F && confidenceA - 0.03F <= confidenceC &&
        confidenceC <= confidenceA + 0.03F) {
        return DualDecodeChoice::c;
    }
    // Against the same A, a B of 80 tokens needs a mean above 0.901. Outside 0.6 to 0.9 times A's
    // count, B is rejected however confident it is.
    if (ratioB >= 0.6F && ratioB <= 0.9F && confidenceB > confidenceA + 0.001F) {
        return DualDecodeChoice::b;
    }
    return DualDecodeChoice::a;
}

std::string DualDecodeFigures::describe(DualDecodeChoice chosen) const {
    using FloatText::shortestWithFraction;
    return "[dual-decode probe] A=(n=" + std::to_string(countA) +
           ", conf=" + shortestWithFraction(confidenceA) + ") B=(n=" + std::to_string(countB) +
           ", conf=" + shortestWithFraction(confidenceB) + ") C=(n=" + std::to_string(countC) +
           ", conf=" + shortestWithFraction(confidenceC) + ") B/A=" + shortestWithFraction(ratioB) +
           " C/A=" + shortestWithFraction(ratioC) + " C-agree=" + shortestWithFraction(agreement) +
           " -> " + letter(chosen);
}

} // namespace kestrune
