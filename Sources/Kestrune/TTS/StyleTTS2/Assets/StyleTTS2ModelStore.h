#pragma once

#include "Kestrune/ML/MLComputeUnits.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

namespace kestrune {

// Owns the StyleTTS2 engine's models: the eight default stage models, loaded
// together by loadIfNeeded(), and the BERT and sampler models of the length
// buckets, fetched and loaded the first time a text needs them and kept
// until unload(). A bundle that fails to load is reported, never deleted or
// fetched again. Operations run one at a time; models are handed out as
// shared handles, so a caller keeps using one after unload().
class StyleTTS2ModelStore {
public:
    // The eight stages, in the order they are loaded.
    enum class Stage {
        textEncoder,
        bert,
        refEncoder,
        fusedDiffusionSampler,
        durationPredictor,
        fusedF0nHarSource,
        decoderPre,
        decoderUpsample,
    };
    static constexpr std::size_t stageCount = 8;

    // The bundle name of a stage's default model.
    static std::string_view fileName(Stage stage);
    // The compute units a stage's default model is loaded with for a store
    // given `requested`: cpuOnly for a cpuOnly store, else the stage's own.
    static ml::MLComputeUnits computeUnits(Stage stage, ml::MLComputeUnits requested);

    // `directory`: the cache root handed to the downloader (none: its
    // default root). Loads nothing.
    StyleTTS2ModelStore(std::optional<std::filesystem::path> directory,
                        ml::MLComputeUnits computeUnits);

    StyleTTS2ModelStore(const StyleTTS2ModelStore&) = delete;
    StyleTTS2ModelStore& operator=(const StyleTTS2ModelStore&) = delete;

    // Makes sure the default bundles are on disk, then loads the eight
    // models in order, each kept as soon as it loads. Returns at once when
    // the text encoder is loaded. Throws the downloader's error,
    // StyleTTS2Error::modelFileNotFound for a missing bundle and
    // corruptedModel for one that does not load.
    void loadIfNeeded();

    // The stage's default model; StyleTTS2Error::notInitialized when it is
    // not loaded.
    ml::MLModel model(Stage stage) const;
    ml::MLModel textEncoder() const { return model(Stage::textEncoder); }
    ml::MLModel bert() const { return model(Stage::bert); }
    ml::MLModel refEncoder() const { return model(Stage::refEncoder); }
    ml::MLModel fusedDiffusionSampler() const { return model(Stage::fusedDiffusionSampler); }
    ml::MLModel durationPredictor() const { return model(Stage::durationPredictor); }
    ml::MLModel fusedF0nHarSource() const { return model(Stage::fusedF0nHarSource); }
    ml::MLModel decoderPre() const { return model(Stage::decoderPre); }
    ml::MLModel decoderUpsample() const { return model(Stage::decoderUpsample); }

    // The BERT (sampler) model for a text of `tokenCount` tokens: the
    // default one up to 57 tokens, else the bucket's, fetched and loaded
    // once. Throws StyleTTS2Error::noBucketAvailable above 256 tokens,
    // notInitialized before loadIfNeeded(), and the downloader's and
    // loader's errors.
    ml::MLModel bertModel(std::int64_t tokenCount);
    ml::MLModel samplerModel(std::int64_t tokenCount);

    // The smallest bucket (64, 128, 256) not below `tokenCount`; throws
    // StyleTTS2Error::noBucketAvailable above 256.
    static std::int64_t resolveBucket(std::int64_t tokenCount);

    // The model folder; StyleTTS2Error::notInitialized before
    // loadIfNeeded() has set it.
    std::filesystem::path repoDir() const;

    // Releases every model; the model folder stays known.
    void unload();

private:
    enum class BucketFamily { bert, sampler };

    ml::MLModel bucketedModel(BucketFamily family, std::int64_t tokenCount);
    ml::MLModel loadBundle(const std::filesystem::path& folder, std::string_view file,
                           ml::MLComputeUnits units) const;

    const AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;
    const ml::MLComputeUnits computeUnits_;

    mutable std::mutex mutex_;
    std::array<std::optional<ml::MLModel>, stageCount> models_;
    std::map<std::int64_t, ml::MLModel> bucketBertModels_;
    std::map<std::int64_t, ml::MLModel> bucketSamplerModels_;
    std::optional<std::filesystem::path> repoDirectory_;
};

} // namespace kestrune
