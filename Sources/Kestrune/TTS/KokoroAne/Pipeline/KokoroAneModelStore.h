#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/TTS/KokoroAne/Assets/KokoroAneVocab.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinCustomLexicon.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinG2P.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneComputeUnits.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneStage.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneVariant.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneVoicePack.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kestrune {

// Everything the Kokoro engine loads from disk for one language variant:
// the seven stage models, the phoneme vocabulary, the voice packs and, for
// Mandarin, the text front end. Missing files are fetched through the
// resource downloader; what is loaded stays until cleanup().
//
// Operations may be called from several threads. Downloads and loads run
// outside the store's lock, so overlapping first calls may each load; the
// one that finishes last is kept.
class KokoroAneModelStore {
public:
    // Loads one stage bundle ("*.mlmodelc") with its configuration.
    using ModelLoader = std::function<ml::MLModel(const std::filesystem::path& bundle,
                                                  const ml::MLModelConfiguration& configuration)>;

    // `directory` is the models folder for the downloads; none means the
    // speech-synthesis cache root + "Models". The loader defaults to
    // MLModel::load.
    KokoroAneModelStore(std::optional<std::filesystem::path> directory,
                        KokoroAneComputeUnits computeUnits, KokoroAneVariant variant,
                        ModelLoader modelLoader = {});

    KokoroAneModelStore(const KokoroAneModelStore&) = delete;
    KokoroAneModelStore& operator=(const KokoroAneModelStore&) = delete;

    // Loads the seven stages (each with its compute units recorded), the
    // vocabulary and the variant's default voice; returns at once when the
    // stages are loaded. A missing stage throws KokoroAneError::modelNotLoaded
    // naming its bundle and keeps nothing; downloader, model and vocabulary
    // errors propagate and keep nothing; a voice-pack error propagates with
    // the stages and vocabulary kept.
    void loadIfNeeded();

    // Throws KokoroAneError::modelNotLoaded with the bundle name before a load.
    ml::MLModel model(KokoroAneStage stage) const;
    // Throws KokoroAneError::modelNotLoaded "vocab.json" before a load.
    KokoroAneVocab vocabulary() const;
    // The voice's pack, fetched and read once. Before a load throws
    // KokoroAneError::modelNotLoaded "voice pack (repo not initialized)".
    KokoroAneVoicePack voicePack(const std::string& name);
    bool isLoaded() const;

    // The Mandarin front end, built once after a load. Throws
    // KokoroAneError::inputProcessingFailed on another variant's store and
    // modelNotLoaded "Mandarin G2P (repo not initialized)" before a load;
    // dictionary errors propagate. Without Jieba tables or g2pW it runs
    // dictionary-only.
    MandarinG2P mandarinG2PPipeline();
    // Replaces the custom lexicon, also inside a built front end.
    void setMandarinCustomLexicon(MandarinCustomLexicon lexicon);

    // Drops models, vocabulary, voices and front end; the custom lexicon stays.
    void cleanup();

    KokoroAneVariant variant() const { return variant_; }
    const KokoroAneComputeUnits& computeUnits() const { return computeUnits_; }

private:
    static ml::MLComputeUnits unitsFor(const KokoroAneComputeUnits& units, KokoroAneStage stage);
    std::shared_ptr<const MandarinG2pwModel>
    loadG2pwIfAvailable(const std::filesystem::path& repoDirectory) const;
    std::optional<std::filesystem::path> currentRepoDirectory() const;

    AppLogger logger_;
    mutable std::mutex mutex_;
    std::map<KokoroAneStage, ml::MLModel> models_;
    std::optional<KokoroAneVocab> vocab_;
    std::map<std::string, KokoroAneVoicePack> voicePacks_;
    std::optional<std::filesystem::path> repoDirectory_;
    std::optional<MandarinG2P> mandarinG2P_;
    MandarinCustomLexicon mandarinCustomLexicon_;
    const std::optional<std::filesystem::path> directory_;
    const KokoroAneComputeUnits computeUnits_;
    const KokoroAneVariant variant_;
    const ModelLoader modelLoader_;
};

} // namespace kestrune
