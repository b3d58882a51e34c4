#pragma once

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneStage.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneSynthesisResult.h"

#include <cstdint>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrune {

class KokoroAneModelStore;

// Runs the seven Kokoro stages for one token sequence: every input sized to
// the utterance, each stage's outputs copied into the element type the next
// stage takes, the predicted durations rounded and capped at
// KokoroAneConstants::maxAcousticFrames.
class KokoroAneSynthesizer {
public:
    KokoroAneSynthesizer() = delete;

    // `styleS` and `styleTimbre` hold 128 values each (the two halves of a
    // voice-pack row). Throws KokoroAneError: invalidVoicePack for a style of
    // another length (before any stage runs), modelNotLoaded for a stage the
    // store lacks, predictionFailed for a failing stage, unexpectedOutputShape
    // for a missing output or an unusable duration, acousticFramesExceedCap
    // beyond 2000 frames. A stop requested on `stopToken` is noticed before
    // the first stage and after each of the first six (CancellationError).
    static KokoroAneSynthesisResult synthesize(const std::vector<std::int32_t>& inputIds,
                                               const std::vector<float>& styleS,
                                               const std::vector<float>& styleTimbre, float speed,
                                               const KokoroAneModelStore& store,
                                               const std::stop_token& stopToken = {});

    // The whole-frame durations of postAlbert's output: each value rounded
    // half away from zero and raised to at least 1. Throws
    // KokoroAneError::unexpectedOutputShape for a value that is not finite
    // or does not fit a signed 32-bit integer.
    static std::vector<std::int32_t> roundedDurations(const std::vector<float>& durations);

private:
    using Inputs = std::map<std::string, ml::MLMultiArray, std::less<>>;

    static ml::MLDictionaryFeatureProvider predict(KokoroAneStage stage, const ml::MLModel& model,
                                                   const Inputs& inputs, double& timing);
    static ml::MLMultiArray outputArray(const ml::MLDictionaryFeatureProvider& provider,
                                        const std::string& key, KokoroAneStage stage);
    static ml::MLMultiArray rebuild16(const ml::MLDictionaryFeatureProvider& provider,
                                      const std::string& key, KokoroAneStage stage);
    static ml::MLMultiArray rebuild32(const ml::MLDictionaryFeatureProvider& provider,
                                      const std::string& key, KokoroAneStage stage);
};

} // namespace kestrune
