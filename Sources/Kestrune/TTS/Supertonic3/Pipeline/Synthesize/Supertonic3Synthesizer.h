#pragma once

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/TTS/Supertonic3/Pipeline/Preprocess/Supertonic3UnicodeProcessor.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3VoiceStyle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {

class Supertonic3ModelStore;

// Speaks one chunk of text with the four Supertonic-3 models: the duration
// predictor says how long the chunk lasts, the text encoder embeds its
// characters, the vector estimator turns noise of that length into a speech
// latent over a number of denoising steps, and the vocoder turns the latent
// into a waveform cut to the predicted duration. An immutable value, copied
// freely; the models and the configuration are the store's, fetched from it
// just before each is used.
class Supertonic3Synthesizer {
public:
    struct Result {
        // Mono samples at the configured rate, as the vocoder made them.
        std::vector<float> samples;
        // Seconds.
        float duration = 0.0F;
    };

    Supertonic3Synthesizer(AppLogger logger, std::shared_ptr<Supertonic3ModelStore> store,
                           Supertonic3UnicodeProcessor processor);

    // One chunk in `language` with the voice `style`; `speed` above 1 is
    // faster (at least 0.05 counts). Throws Supertonic3Error:
    // unsupportedLanguage, emptyText, notInitialized for a model the store
    // has not loaded, invalidTensorShape, and inferenceFailed naming the
    // stage, also for a negative `totalSteps` and for a predicted duration
    // that is not finite or whose sample count does not fit 64 bits (both
    // refused before the latent is made).
    Result infer(const std::string& text, const std::string& language,
                 const Supertonic3VoiceStyle& style, int totalSteps, float speed) const;

private:
    ml::MLDictionaryFeatureProvider predict(const std::string& stage, const ml::MLModel& model,
                                            ml::MLFeatureDictionary inputs) const;

    AppLogger logger_;
    std::shared_ptr<Supertonic3ModelStore> store_;
    Supertonic3UnicodeProcessor processor_;
};

} // namespace kestrune
