/*
 * Builds recognizer configurations and hands out one shared default instance; the worker count is
 * raised to at least 1 as it is stored, so 0 or -3 becomes 1.
 */
#include "ASRConfig.h"

#include <algorithm>
#include <utility>

namespace kestrune {

ASRConfig::ASRConfig(std::int64_t sampleRate, TdtConfig tdtConfig, std::int64_t encoderHiddenSize,
                     std::int64_t parallelChunkConcurrency, bool streamingEnabled,
                     std::int64_t streamingThreshold, bool melChunkContext,
                     bool dualDecodeArbitration)
    : sampleRate(sampleRate)
    , tdtConfig(std::move(tdtConfig))
    , encoderHiddenSize(encoderHiddenSize)
    , parallelChunkConcurrency(std::max<std::int64_t>(1, parallelChunkConcurrency))
    , streamingEnabled(streamingEnabled)
    , streamingThreshold(streamingThreshold)
    , melChunkContext(melChunkContext)
    , dualDecodeArbitration(dualDecodeArbitration) {}

const ASRConfig& ASRConfig::defaults() {
    // Constructed on the first call, with thread-safe initialization, and kept until program exit,
    // so callers may hold on to the reference.
    static const ASRConfig config;
    return config;
}

} // namespace kestrune
