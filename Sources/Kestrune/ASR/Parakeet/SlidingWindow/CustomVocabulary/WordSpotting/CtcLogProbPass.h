#pragma once

#include "CtcLogProbResult.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestrune {

struct CtcKeywordSpotter;

// One pass of audio through a spotter's CTC models: the samples,
// zero-padded to the pass size, through the MelSpectrogram front end and
// the AudioEncoder, the CTC head's output turned into log-probabilities
// with the spotter's temperature and blank bias, and the frames that cover
// only the padding cut off. The spotter must outlive the pass.
class CtcLogProbPass {
public:
    explicit CtcLogProbPass(const CtcKeywordSpotter& spotter) : spotter_(spotter) {}

    // At most the spotter's maxModelSamples samples are used. Throws
    // ASRError::processingFailed for missing or malformed model outputs,
    // and the models' own errors unchanged.
    CtcLogProbResult run(std::span<const float> samples) const;

    // The frames of a CTC head output of shape [1, T, V] or [1, V, 1, T],
    // each through the log-softmax and the blank bias. Throws
    // ASRError::processingFailed for another rank.
    static std::vector<std::vector<float>> makeLogProbs(const ml::MLMultiArray& output,
                                                        float temperature, float blankBias,
                                                        std::int64_t blankId);

private:
    struct AudioInput {
        ml::MLMultiArray array;
        std::int64_t length = 0;
    };

    AudioInput prepareAudioArray(std::span<const float> samples) const;
    static ml::MLDictionaryFeatureProvider makeAudioFeatureProvider(const ml::MLMultiArray& array,
                                                                    std::int64_t length);
    ml::MLDictionaryFeatureProvider makeEncoderInput(const ml::MLMultiArray& melFeatures,
                                                     std::optional<std::int64_t> melLength) const;
    std::vector<std::vector<float>> trimLogProbs(std::vector<std::vector<float>> frames,
                                                 std::int64_t audioSampleCount) const;

    void logAudioInput(std::span<const float> samples, std::int64_t length) const;

    const CtcKeywordSpotter& spotter_;
};

} // namespace kestrune
