#pragma once

#include "Kestrune/ML/MLModel.h"
#include "PocketTtsConstantsBundle.h"
#include "PocketTtsLanguage.h"
#include "PocketTtsLayerKeys.h"
#include "PocketTtsMimiKeys.h"
#include "PocketTtsModelPlacement.h"
#include "PocketTtsPrecision.h"
#include "PocketTtsStateModels.h"
#include "PocketTtsVoiceData.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Everything one PocketTTS configuration (language, cache root, precision,
// placement) needs at run time: its models, the output keys found in them,
// the constants, the voices used so far and, on demand, the Mimi encoder.
// Loaded at most once; nothing is ever unloaded. Thread-safe: the loading
// work runs under the store's lock, downloads outside it.
class PocketTtsModelStore {
public:
    PocketTtsModelStore(PocketTtsLanguage language, std::optional<std::filesystem::path> directory,
                        PocketTtsPrecision precision, PocketTtsModelPlacement placement);

    // Downloads and loads the configuration's models, keys and constants,
    // unless loaded already. Errors of the download, the model runtime, key
    // discovery and the constants pass through unchanged; whatever was
    // stored before the failure stays.
    void loadIfNeeded();

    // The loaded values; each throws PocketTTSError::modelNotFound naming
    // what is missing.
    // The stateful model's two functions ("ane-state" placement only).
    PocketTtsStateModels stateModels() const;
    ml::MLModel condStep() const;
    ml::MLModel condPrefill() const;
    bool hasCondPrefill() const;
    std::optional<PocketTtsLayerKeys> condPrefillStepLayerKeys() const;
    ml::MLModel flowlmStep() const;
    ml::MLModel flowDecoder() const;
    ml::MLModel mimiDecoder() const;
    PocketTtsConstantsBundle constants() const;
    PocketTtsLayerKeys condStepLayerKeys() const;
    PocketTtsLayerKeys flowLMStepLayerKeys() const;
    PocketTtsMimiKeys mimiDecoderKeys() const;
    std::filesystem::path repoDir() const;

    // The voice, read (and fetched when missing) once per name.
    PocketTtsVoiceData voiceData(const std::string& voice);

    // Downloads and loads the Mimi encoder once.
    void loadMimiEncoderIfNeeded();
    ml::MLModel mimiEncoder() const;
    // Whether the encoder is on disk two folders above the language pack;
    // false until the pack's folder is known. Never downloads.
    bool isMimiEncoderAvailable() const;

    // A cloned voice made with the loaded encoder; not kept in the voice
    // cache. The encoder runs under the store's lock.
    PocketTtsVoiceData cloneVoice(const std::filesystem::path& audioFile) const;
    PocketTtsVoiceData cloneVoice(const std::vector<float>& samples) const;

    PocketTtsLanguage language() const { return language_; }
    PocketTtsPrecision precision() const { return precision_; }
    PocketTtsModelPlacement placement() const { return placement_; }

    // Whether the model runtime runs stateful models with several
    // functions, which the "ane-state" placement needs.
    static bool runtimeSupportsStatefulModels();

private:
    void loadSeparateModels(const std::filesystem::path& languageRoot);
    void loadStatePipeline(const std::filesystem::path& languageRoot);
    ml::MLModel loadModel(const std::filesystem::path& folder, ml::MLComputeUnits units) const;

    mutable std::mutex mutex_;
    std::optional<ml::MLModel> condStepModel_;
    std::optional<ml::MLModel> condPrefillModel_;
    std::optional<ml::MLModel> flowlmStepModel_;
    std::optional<ml::MLModel> flowDecoderModel_;
    std::optional<ml::MLModel> mimiDecoderModel_;
    std::optional<ml::MLModel> mimiEncoderModel_;
    std::optional<PocketTtsStateModels> stateModelsStore_;
    std::optional<PocketTtsConstantsBundle> constantsBundle_;
    std::map<std::string, PocketTtsVoiceData> voiceCache_;
    std::optional<std::filesystem::path> languageRootDirectory_;
    std::optional<PocketTtsLayerKeys> condLayerKeys_;
    std::optional<PocketTtsLayerKeys> condPrefillLayerKeys_;
    std::optional<PocketTtsLayerKeys> flowlmLayerKeys_;
    std::optional<PocketTtsMimiKeys> mimiDecoderKeysCache_;
    const std::optional<std::filesystem::path> directory_;
    const PocketTtsLanguage language_;
    const PocketTtsPrecision precision_;
    const PocketTtsModelPlacement placement_;
};

} // namespace kestrune
