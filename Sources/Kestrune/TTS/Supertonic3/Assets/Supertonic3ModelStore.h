#pragma once

#include "Kestrune/ML/MLComputeUnits.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Config.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3VectorEstimator.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kestrune {

// Owns the four Supertonic-3 models and the model configuration: makes sure
// the files are in the cache (through Supertonic3ResourceDownloader), reads
// "tts.json" and loads the text encoder, the duration predictor, the vocoder
// and the vector estimator of the chosen variant. A bucketed variant's three
// fixed-length estimators are loaded one by one, each the first time a
// latent length needs it.
//
// Thread-safe. A load waits for the download outside the store's lock, so
// two first loads may both load; the later one's models are kept.
class Supertonic3ModelStore {
public:
    struct VectorEstimatorChoice {
        ml::MLModel model;
        // The length the caller pads the latent to: the bucket, or the
        // requested length for a model that takes any.
        std::int64_t paddedLength = 0;
    };

    // `directory` is the cache root; none means the downloader's default.
    // No I/O.
    Supertonic3ModelStore(std::optional<std::filesystem::path> directory,
                          ml::MLComputeUnits computeUnits,
                          Supertonic3VectorEstimator vectorEstimator);

    Supertonic3ModelStore(const Supertonic3ModelStore&) = delete;
    Supertonic3ModelStore& operator=(const Supertonic3ModelStore&) = delete;

    // The compile-time defaults until a load has read a "tts.json" that
    // decodes.
    Supertonic3Config config() const;

    // Returns at once when the text encoder is loaded. Downloader errors
    // pass unchanged; a missing model is Supertonic3Error::modelFileNotFound
    // with its relative name, one that cannot be loaded corruptedModel.
    // Models loaded before a failure stay. An undecodable "tts.json" is
    // logged and the defaults kept.
    void loadIfNeeded();

    // The loaded model; Supertonic3Error::notInitialized when it is not.
    ml::MLModel textEncoder() const;
    ml::MLModel durationPredictor() const;
    ml::MLModel vocoder() const;

    // The estimator for a latent of `latentLength` frames. Bucketed: the
    // first bucket of 128, 256 and 512 that holds it (0 or less takes 128),
    // loaded on first need; beyond 512 Supertonic3Error::inferenceFailed
    // ("vector_estimator"). notInitialized before a load.
    VectorEstimatorChoice vectorEstimator(std::int64_t latentLength);

    // The model folder; notInitialized before a load has set it.
    std::filesystem::path repoDir() const;
    // The model folder + "unicode_indexer.json".
    std::filesystem::path unicodeIndexerURL() const;

    // Drops every model; the folder and the configuration stay.
    void unload();

    ml::MLComputeUnits computeUnits() const { return computeUnits_; }
    const Supertonic3VectorEstimator& vectorEstimatorOption() const { return veOption_; }

private:
    ml::MLModel loadModel(const std::filesystem::path& repoDir, const std::string& fileName,
                          const ml::MLModelConfiguration& configuration) const;
    static ml::MLModel loaded(const std::optional<ml::MLModel>& model);

    const AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;
    const ml::MLComputeUnits computeUnits_;
    const Supertonic3VectorEstimator veOption_;

    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> repoDirectory_;
    std::optional<ml::MLModel> textEncoderModel_;
    std::optional<ml::MLModel> durationPredictorModel_;
    std::optional<ml::MLModel> vocoderModel_;
    std::optional<ml::MLModel> vectorEstimatorModel_;
    std::map<int, ml::MLModel> bucketModels_;
    Supertonic3Config config_ = Supertonic3Config::defaults();
};

} // namespace kestrune
