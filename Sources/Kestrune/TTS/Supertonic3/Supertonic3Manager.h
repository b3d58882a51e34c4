#pragma once

#include "Kestrune/ML/MLComputeUnits.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/TTS/Supertonic3/Pipeline/Synthesize/Supertonic3Synthesizer.h"
#include "Supertonic3Constants.h"
#include "Supertonic3VectorEstimator.h"
#include "Supertonic3VoiceStyle.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class Supertonic3ModelStore;

// The Supertonic-3 engine: speaks text in any of 32 languages with a voice
// style, as 44.1 kHz mono samples (the rate "tts.json" names). Usable once
// initialize() has fetched what is missing and loaded the models; cleanup()
// returns it to that state.
//
// Thread-safe. initialize() and cleanup() run one at a time; a synthesis
// runs on its caller's thread with the synthesizer it found when it began,
// so syntheses may overlap each other.
class Supertonic3Manager {
public:
    struct Synthesis {
        std::vector<float> samples;
        // Seconds.
        float duration = 0.0F;
    };

    // `directory` is the cache root; none means the speech-synthesis cache
    // root + "Models". No I/O.
    explicit Supertonic3Manager(
        std::optional<std::filesystem::path> directory = std::nullopt,
        ml::MLComputeUnits computeUnits = ml::MLComputeUnits::all,
        Supertonic3VectorEstimator vectorEstimator = Supertonic3VectorEstimator::defaultValue());

    Supertonic3Manager(const Supertonic3Manager&) = delete;
    Supertonic3Manager& operator=(const Supertonic3Manager&) = delete;

    // A manager of these settings, initialised; initialize()'s errors pass.
    static std::unique_ptr<Supertonic3Manager> downloadAndCreate(
        std::optional<std::filesystem::path> cacheDirectory = std::nullopt,
        ml::MLComputeUnits computeUnits = ml::MLComputeUnits::all,
        Supertonic3VectorEstimator vectorEstimator = Supertonic3VectorEstimator::defaultValue());

    bool isAvailable() const;

    // Fetches missing files, loads the models and the character table;
    // returns at once when already initialised. The store's errors pass
    // unchanged; an unreadable or malformed "unicode_indexer.json" is
    // Supertonic3Error::unicodeIndexerLoadFailed. A failure leaves the
    // manager uninitialised.
    void initialize();

    // Speaks `text`, chunked at 57 characters for "ko" and "ja" (exact
    // codes) and 70 otherwise, the chunks joined by `silenceDuration`
    // seconds of zeros. Throws Supertonic3Error::notInitialized before
    // initialize(), emptyText for a text without chunks, inferenceFailed
    // ("silence") for a silence that is not finite or whose sample count
    // does not fit 64 bits, and every error of a chunk's synthesis (nothing
    // of earlier chunks is returned then).
    Synthesis
    synthesize(const std::string& text, const std::string& language,
               const Supertonic3VoiceStyle& style,
               int totalSteps = Supertonic3Constants::defaultTotalSteps,
               float speed = Supertonic3Constants::defaultSpeed,
               float silenceDuration = Supertonic3Constants::defaultSilenceDuration) const;

    // Unloads the models; the files stay in the cache. Never fails.
    void cleanup();

private:
    const AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;
    const ml::MLComputeUnits computeUnits_;
    const Supertonic3VectorEstimator vectorEstimatorOption_;

    // Held through initialize() and cleanup().
    std::mutex lifecycleMutex_;
    // Guards the two below; never held across a model call.
    mutable std::mutex stateMutex_;
    std::shared_ptr<Supertonic3ModelStore> store_;
    std::optional<Supertonic3Synthesizer> synthesizer_;
};

} // namespace kestrune
