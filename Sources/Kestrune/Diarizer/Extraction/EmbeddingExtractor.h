#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/Memory/ANEMemoryOptimizer.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kestrune {

// Runs the speaker-embedding model once per local speaker of a window, with
// that speaker's frame mask, for one 256-value embedding each. One caller
// at a time.
class EmbeddingExtractor {
public:
    static constexpr std::int64_t embeddingSize = 256;
    // Samples per waveform row: one 10 s window at 16 kHz.
    static constexpr std::int64_t windowSamples = 160000;

    explicit EmbeddingExtractor(ml::MLModel embeddingModel);
    EmbeddingExtractor(const EmbeddingExtractor&) = delete;
    EmbeddingExtractor& operator=(const EmbeddingExtractor&) = delete;

    const ml::MLModel& wespeakerModel() const { return wespeakerModel_; }

    // One raw (not normalised) embedding per mask, in mask order; none for
    // no masks. The masks hold one weight per frame, as many as the first.
    // Audio shorter than a window is repeated to fill it, and each mask's
    // frames covering the audio are repeated alike. A mask whose weights sum
    // to less than `minActivityThreshold`, and a model without an
    // "embedding" output, give 256 zeros; the first case runs no model.
    // Throws DiarizerError (memoryAllocationFailed, invalidArrayBounds) and
    // prediction errors unchanged.
    std::vector<std::vector<float>> getEmbeddings(std::span<const float> audio,
                                                  const std::vector<std::vector<float>>& masks,
                                                  float minActivityThreshold);

private:
    // Copies the audio (at most the three rows) to the start of the
    // waveform array, then repeats it until the first row is full.
    static void fillWaveformBuffer(std::span<const float> audio, ml::MLMultiArray& buffer);
    // The first row holds the mask's first `coveredFrames` weights,
    // repeated to the row's length; the other rows are zero.
    static void fillMaskBuffer(const std::vector<float>& mask, std::int64_t coveredFrames,
                               ml::MLMultiArray& buffer);
    // The 256 values of the output's row for `speakerIndex`.
    static std::vector<float> extractEmbeddingOptimized(const ml::MLMultiArray& output,
                                                        std::int64_t speakerIndex);

    ml::MLModel wespeakerModel_;
    AppLogger logger_;
    ml::ANEMemoryOptimizer memoryOptimizer_;
};

} // namespace kestrune
