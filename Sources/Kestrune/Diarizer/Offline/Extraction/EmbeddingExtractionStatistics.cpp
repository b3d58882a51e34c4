/*
 * Turns the counters and phase times of one extraction run into two log lines. Both methods only
 * read the struct, and the helpers convert durations to milliseconds and format the numbers.
 */
#include "EmbeddingExtractionStatistics.h"

#include <cstdio>

namespace kestrune {
namespace {

double milliseconds(EmbeddingExtractionStatistics::Duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "%.2f" of the total, then the per-unit "%.3f" piece behind `unitLabel`.
std::string totalAndPerUnit(EmbeddingExtractionStatistics::Duration total, std::int64_t count,
                            const char* unitLabel) {
    const double totalMs = milliseconds(total);
    // A count of zero prints a zero average instead of dividing by it. With 12.5 ms over 5 windows
    // the piece reads "12.50ms (perWindow=2.500"; the caller's next literal supplies the closing
    // "ms)".
    const double perUnit = count < 1 ? 0.0 : totalMs / double(count);
    return formatted("%.2f", totalMs) + unitLabel + formatted("%.3f", perUnit);
}

} // namespace

std::string EmbeddingExtractionStatistics::maskSummary(std::size_t resultCount) const {
    // This early return also protects the division by valid below.
    if (valid < 1) {
        return "Embedding extractor produced no valid speaker masks";
    }
    return "Embedding masks generated: " + std::to_string(resultCount) +
           " (meanActiveFrames=" + formatted("%.2f", totalActive / double(valid)) +
           ", fallbackMasks=" + std::to_string(fallbackMasks) +
           ", emptyMasks=" + std::to_string(emptyMasks) + ")";
}

std::optional<std::string> EmbeddingExtractionStatistics::timingLine() const {
    // Any one of the three counters is enough for a line, so a run that built windows but accepted
    // no speaker still reports its filter-bank time.
    if (windows < 1 && evaluations <= 0 && pldaTransformed < 1) {
        return std::nullopt;
    }
    std::string line =
        "Embedding timings: fbankTotal=" + totalAndPerUnit(fbankTotal, windows, "ms (perWindow=") +
        "ms), maskPrepTotal=" + totalAndPerUnit(maskPrepTotal, evaluations, "ms (perEval=") +
        "ms), resampleTotal=" + totalAndPerUnit(resampleTotal, valid, "ms (perValid=") +
        "ms), embeddingTotal=" + totalAndPerUnit(embeddingTotal, valid, "ms (perValid=") +
        "ms), pldaTotal=" + totalAndPerUnit(pldaTotal, valid, "ms (perValid=") +
        "ms), batches(fbank=" + std::to_string(fbankBatches) +
        ", plda=" + std::to_string(pldaBatches);
    // The parenthesis opened by "batches(" stays open until the return, so the optional skipped
    // count lands inside it.
    if (skipped >= 1) {
        line += ", skipped=" + std::to_string(skipped) + "/" + std::to_string(valid);
    }
    return line + ")";
}

} // namespace kestrune
