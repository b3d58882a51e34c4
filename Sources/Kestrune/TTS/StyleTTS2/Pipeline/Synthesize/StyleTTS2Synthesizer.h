#pragma once

#include "Kestrune/Shared/Logging/AppLogger.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kestrune {

class StyleTTS2ModelStore;

// Token ids and a reference mel spectrogram to mono 24 kHz samples, through
// the eight StyleTTS2 stages: text encoder, BERT, reference encoder, fused
// diffusion sampler, style blend, duration predictor, hard alignment with a
// one-frame shift, fused F0 / N / harmonic source, decoder pre-stage and
// decoder upsampler, then the tail trim. Each stage takes its model from the
// store when it runs. Keeps nothing between calls, so calls may overlap.
class StyleTTS2Synthesizer {
public:
    explicit StyleTTS2Synthesizer(std::shared_ptr<StyleTTS2ModelStore> store);

    // `referenceMel` is band-major [80, referenceMelFrames]. Throws
    // StyleTTS2Error: noBucketAvailable above 256 tokens (before any model
    // runs), notInitialized for a model the store has not loaded,
    // inferenceFailed for a failing stage or one with the wrong outputs, and
    // invalidTensorShape for an empty token list, a mel of another size and
    // any stage output that does not fit the next stage.
    std::vector<float> synthesize(std::span<const std::int32_t> tokenIds,
                                  std::span<const float> referenceMel,
                                  std::int64_t referenceMelFrames, float alpha, float beta,
                                  std::uint64_t noiseSeed) const;

private:
    AppLogger logger_;
    std::shared_ptr<StyleTTS2ModelStore> store_;
};

} // namespace kestrune
