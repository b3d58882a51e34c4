#pragma once

#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/TTS/G2P/G2PModel.h"
#include "Kestrune/TTS/KokoroAne/G2P/English/KokoroAneEnglishPhonemizer.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinCustomLexicon.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneComputeUnits.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneSynthesisResult.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneVariant.h"
#include "Kestrune/TTS/KokoroAne/Pipeline/KokoroAneModelStore.h"
#include "Kestrune/TTS/Shared/LexiconAssetCache.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrune {

// The Kokoro engine for one language variant: text (English or Mandarin)
// or a ready phoneme string in, samples or WAV bytes out. Missing models
// and assets are loaded by the first call that needs them.
//
// Operations may be called from several threads; syntheses run outside the
// manager's lock and may overlap.
class KokoroAneManager {
public:
    // `defaultVoice` none means the variant's default voice. A given
    // `modelStore` is used as it is (its own directory, compute units and
    // variant apply); otherwise the manager makes one from `directory` and
    // `computeUnits`. `g2pModel` is the English neural fallback (the
    // process's shared one when none).
    KokoroAneManager(KokoroAneVariant variant,
                     std::optional<std::string> defaultVoice = std::nullopt,
                     std::optional<std::filesystem::path> directory = std::nullopt,
                     KokoroAneComputeUnits computeUnits = {},
                     std::shared_ptr<KokoroAneModelStore> modelStore = nullptr,
                     G2PModel* g2pModel = nullptr);

    KokoroAneManager(const KokoroAneManager&) = delete;
    KokoroAneManager& operator=(const KokoroAneManager&) = delete;

    // Loads the store; for English fetches the neural G2P assets, loads the
    // neural model and fetches the lexicon; then the named voices. Errors
    // propagate; what was loaded stays.
    void initialize(const std::set<std::string>& preloadVoices = {});
    bool isAvailable() const;
    void setDefaultVoice(std::string voice);
    void setMandarinCustomLexicon(MandarinCustomLexicon lexicon);
    // Word -> phoneme-string overrides; the next English call rebuilds the
    // phonemizer with them.
    void setEnglishCustomLexicon(std::map<std::string, std::string> lexicon);
    void cleanup();

    std::vector<std::uint8_t> synthesize(const std::string& text,
                                         const std::optional<std::string>& voice, float speed,
                                         const std::stop_token& stopToken = {});
    KokoroAneSynthesisResult synthesizeDetailed(const std::string& text,
                                                const std::optional<std::string>& voice,
                                                float speed, const std::stop_token& stopToken = {});
    // English: lexicon with the neural fallback; Mandarin: the Mandarin
    // front end for text with Han characters, anything else unchanged;
    // Japanese: KokoroAneError::inputProcessingFailed.
    std::string phonemes(const std::string& text);
    std::vector<std::uint8_t> synthesizeFromPhonemes(const std::string& phonemes,
                                                     const std::optional<std::string>& voice,
                                                     float speed,
                                                     const std::stop_token& stopToken = {});
    KokoroAneSynthesisResult synthesizeFromPhonemesDetailed(const std::string& phonemes,
                                                            const std::optional<std::string>& voice,
                                                            float speed,
                                                            const std::stop_token& stopToken = {});

    const std::shared_ptr<KokoroAneModelStore>& store() const { return store_; }
    KokoroAneVariant variant() const { return variant_; }

private:
    KokoroAneSynthesisResult runChain(const std::string& phonemes,
                                      const std::optional<std::string>& voice, float speed,
                                      const std::stop_token& stopToken);
    KokoroAneEnglishPhonemizer ensureEnglishPhonemizer();
    std::vector<std::uint8_t> wavData(const KokoroAneSynthesisResult& result) const;
    G2PModel& g2pModel() const;

    AppLogger logger_;
    const std::shared_ptr<KokoroAneModelStore> store_;
    const KokoroAneVariant variant_;
    G2PModel* const g2pModel_;
    mutable std::mutex mutex_;
    std::string defaultVoice_;
    std::optional<KokoroAneEnglishPhonemizer> englishPhonemizer_;
    std::map<std::string, std::string> englishCustomLexicon_;
    LexiconAssetCache englishLexiconCache_;
};

} // namespace kestrune
