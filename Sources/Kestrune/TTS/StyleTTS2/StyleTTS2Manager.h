#pragma once

#include "Kestrune/ML/MLComputeUnits.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/TTS/StyleTTS2/Pipeline/Preprocess/StyleTTS2MelExtractor.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Constants.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrune {

class G2PModel;
class StyleTTS2ModelStore;
class StyleTTS2Phonemizer;
class StyleTTS2Synthesizer;

// The StyleTTS2 engine's front door: speaks English text, IPA or token ids
// in the voice style of a short reference recording, as mono 32-bit float
// samples at 24 kHz. initialize() fetches and loads the models, the
// grapheme-to-phoneme assets and the lexicon; until then, and after
// cleanup(), every synthesis throws StyleTTS2Error::notInitialized.
//
// Thread-safe. A synthesis takes the components it needs when it starts and
// keeps them to its end, so a cleanup() meanwhile does not disturb it; the
// models run outside the manager's lock. Every failure is a StyleTTS2Error,
// except the grapheme-to-phoneme model's and the file system's errors from
// initialize().
class StyleTTS2Manager {
public:
    // `directory`: the cache root for the models (none: the speech-synthesis cache's "Models").
    // `g2p` is the grapheme-to-phoneme model for words no lexicon knows, reading below the
    // speech-synthesis cache root as the shared one does; it must outlive the
    // manager.
    explicit StyleTTS2Manager(std::optional<std::filesystem::path> directory = std::nullopt,
                              ml::MLComputeUnits computeUnits = ml::MLComputeUnits::cpuOnly);
    StyleTTS2Manager(std::optional<std::filesystem::path> directory,
                     ml::MLComputeUnits computeUnits, G2PModel& g2p);
    ~StyleTTS2Manager();

    StyleTTS2Manager(const StyleTTS2Manager&) = delete;
    StyleTTS2Manager& operator=(const StyleTTS2Manager&) = delete;

    // A manager over `cacheDirectory`, initialised; the initialisation's
    // error passes through and no manager is returned then.
    static std::unique_ptr<StyleTTS2Manager>
    downloadAndCreate(std::optional<std::filesystem::path> cacheDirectory,
                      ml::MLComputeUnits computeUnits = ml::MLComputeUnits::cpuOnly);

    bool isAvailable() const;

    // Brings the engine up; returns at once, without logging, when it is up.
    // A lexicon that cannot be loaded only warns: every word then goes to the
    // grapheme-to-phoneme model.
    void initialize();

    // English text: phonemized, then the symbol table's ids after the pad.
    std::vector<float> synthesize(const std::string& text,
                                  const std::filesystem::path& referenceAudio,
                                  float alpha = StyleTTS2Constants::defaultAlpha,
                                  float beta = StyleTTS2Constants::defaultBeta,
                                  std::uint64_t noiseSeed = 0) const;
    // IPA text: the symbol table's ids after the pad; no phonemizer.
    std::vector<float> synthesizeIpa(const std::string& ipa,
                                     const std::filesystem::path& referenceAudio,
                                     float alpha = StyleTTS2Constants::defaultAlpha,
                                     float beta = StyleTTS2Constants::defaultBeta,
                                     std::uint64_t noiseSeed = 0) const;
    // Token ids used as they are (no pad added).
    std::vector<float> synthesize(std::span<const std::int32_t> tokenIds,
                                  const std::filesystem::path& referenceAudio,
                                  float alpha = StyleTTS2Constants::defaultAlpha,
                                  float beta = StyleTTS2Constants::defaultBeta,
                                  std::uint64_t noiseSeed = 0) const;
    // With a spectrogram from referenceMel(), for many texts in one voice.
    std::vector<float>
    synthesize(std::span<const std::int32_t> tokenIds, std::span<const float> referenceMel,
               std::int64_t referenceMelFrames, float alpha = StyleTTS2Constants::defaultAlpha,
               float beta = StyleTTS2Constants::defaultBeta, std::uint64_t noiseSeed = 0) const;

    // The reference spectrogram of an audio file. Throws
    // StyleTTS2Error::unsupportedReferenceAudio for a file that cannot be
    // read or converted, or that holds no audio.
    StyleTTS2MelExtractor::Spectrogram referenceMel(const std::filesystem::path& audioFile) const;

    // Releases the models and every component initialize() built.
    void cleanup();

private:
    struct Components;

    std::shared_ptr<const Components> components() const;
    std::vector<float> synthesizeWithReference(const Components& components,
                                               std::span<const std::int32_t> tokenIds,
                                               const std::filesystem::path& referenceAudio,
                                               float alpha, float beta,
                                               std::uint64_t noiseSeed) const;

    const AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;
    const ml::MLComputeUnits computeUnits_;
    G2PModel& g2p_;

    mutable std::mutex mutex_;
    std::shared_ptr<StyleTTS2ModelStore> store_;
    std::shared_ptr<const Components> components_;
};

} // namespace kestrune
