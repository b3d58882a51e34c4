#pragma once

#include "Kestrune/Shared/Logging/AppLogger.h"
#include "PocketTtsAudioFrameStream.h"
#include "PocketTtsConstants.h"
#include "PocketTtsLanguage.h"
#include "PocketTtsModelPlacement.h"
#include "PocketTtsModelStore.h"
#include "PocketTtsPrecision.h"
#include "PocketTtsSession.h"
#include "PocketTtsSynthesisResult.h"
#include "PocketTtsVoiceData.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The PocketTTS engine for one language pack: loads its models, speaks
// text as a WAV file, a detailed result, a file on disk, a stream of frames
// or a long-lived session, and clones voices from recordings. Synthesis and
// sessions need initialize() first and fail with PocketTTSError
// (modelNotFound, "PocketTTS model not initialized") before it and after
// cleanup(); voice cloning, saving and loading need nothing. Batch and
// streaming calls draw a fresh seed every time; sessions take the caller's.
// Thread-safe; errors of the store and the synthesizer pass through.
class PocketTtsManager {
public:
    // Nothing is read, downloaded or loaded yet. Without `directory` the
    // models live in the speech-synthesis cache.
    explicit PocketTtsManager(
        std::string defaultVoice = std::string(PocketTtsConstants::defaultVoice),
        PocketTtsLanguage language = PocketTtsLanguage::english,
        std::optional<std::filesystem::path> directory = std::nullopt,
        PocketTtsPrecision precision = PocketTtsPrecision::int8,
        PocketTtsModelPlacement placement = PocketTtsModelPlacement::gpu);

    bool isAvailable() const;

    // Downloads what is missing and loads the models, once; later calls
    // (also after cleanup()) only make the manager available again.
    void initialize();

    // A whole WAV file (24 kHz, 16-bit mono, peak-normalised), de-essed
    // when asked. Without a voice the default voice speaks.
    std::vector<std::uint8_t>
    synthesize(const std::string& text, const std::optional<std::string>& voice = std::nullopt,
               float temperature = PocketTtsConstants::temperature, bool deEss = true,
               std::int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);
    std::vector<std::uint8_t>
    synthesize(const std::string& text, const PocketTtsVoiceData& voiceData,
               float temperature = PocketTtsConstants::temperature, bool deEss = true,
               std::int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);
    // The WAV file with the samples it encodes and the frame count.
    PocketTtsSynthesizer::SynthesisResult
    synthesizeDetailed(const std::string& text,
                       const std::optional<std::string>& voice = std::nullopt,
                       float temperature = PocketTtsConstants::temperature, bool deEss = true,
                       std::int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);

    // Frames as they are generated, without de-essing. The voice is looked
    // up before the stream is returned; generation errors end the stream.
    PocketTtsSynthesizer::AudioFrameStream
    synthesizeStreaming(const std::string& text,
                        const std::optional<std::string>& voice = std::nullopt,
                        float temperature = PocketTtsConstants::temperature,
                        std::int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);
    PocketTtsSynthesizer::AudioFrameStream
    synthesizeStreaming(const std::string& text, const PocketTtsVoiceData& voiceData,
                        float temperature = PocketTtsConstants::temperature,
                        std::int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);

    // A started session; a fresh random seed when none is given.
    std::shared_ptr<PocketTtsSession>
    makeSession(const std::optional<std::string>& voice = std::nullopt,
                float temperature = PocketTtsConstants::temperature,
                std::optional<std::uint64_t> seed = std::nullopt);
    std::shared_ptr<PocketTtsSession>
    makeSession(const PocketTtsVoiceData& voiceData,
                float temperature = PocketTtsConstants::temperature,
                std::optional<std::uint64_t> seed = std::nullopt);

    // Speaks the text into a WAV file at `outputFile`. What is there stays
    // untouched unless the synthesis succeeds: the file is written beside
    // it under a temporary name and then renamed into place (a folder at
    // the path is removed only then).
    void synthesizeToFile(const std::string& text, const std::filesystem::path& outputFile,
                          const std::optional<std::string>& voice = std::nullopt,
                          float temperature = PocketTtsConstants::temperature, bool deEss = true,
                          std::int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk);

    // Not checked: an unknown name fails at the next synthesis using it.
    void setDefaultVoice(std::string voice);
    // Makes the manager unavailable; the loaded models are kept.
    void cleanup();

    // Whether the Mimi encoder is on disk; false until the models were
    // loaded, since only then is the language pack's folder known.
    bool isVoiceCloningAvailable() const;
    // A voice cloned from a recording of at least one second (the first
    // ten seconds are used); the encoder is fetched and loaded when needed.
    PocketTtsVoiceData cloneVoice(const std::filesystem::path& audioFile);
    // The same from 24 kHz mono samples.
    PocketTtsVoiceData cloneVoice(const std::vector<float>& samples);
    void saveClonedVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file) const;
    // cloneVoice() then saveClonedVoice(); the voice is returned.
    PocketTtsVoiceData cloneVoiceToFile(const std::filesystem::path& audioFile,
                                        const std::filesystem::path& voiceFile);
    PocketTtsVoiceData loadClonedVoice(const std::filesystem::path& file) const;

    PocketTtsLanguage language() const { return language_; }

private:
    // Throws unless initialised; returns the voice to use.
    std::string requireInitialized(const std::optional<std::string>& voice) const;
    void requireInitialized() const;

    const AppLogger logger_;
    PocketTtsModelStore modelStore_;
    const PocketTtsLanguage language_;
    mutable std::mutex mutex_;
    std::string defaultVoice_;
    bool isInitialized_ = false;
};

} // namespace kestrune
