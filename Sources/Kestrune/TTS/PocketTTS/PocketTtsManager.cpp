/*
 * Puts one model store behind a single entry point for speech, sessions and voice cloning. A
 * synthesis call first passes the initialisation check, which also settles a voice given by name,
 * then fixes its options and runs the synthesizer inside withModelStore with this manager's store.
 * The mutex guards just the ready flag and the default voice and is released before loading or
 * synthesis starts, so slow work does not block their use. It is not recursive: no method may hold
 * it while calling another that locks it. Cloning skips the ready check.
 */
#include "PocketTtsManager.h"

#include "Kestrune/Shared/Download/TemporaryDownloadFile.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "PocketTTSError.h"
#include "PocketTtsModelStoreContext.h"
#include "PocketTtsSessionSetup.h"
#include "PocketTtsSynthesis.h"
#include "PocketTtsVoiceCloner.h"

#include <fstream>
#include <system_error>
#include <utility>

namespace kestrune {

namespace {

using PocketTtsSynthesizer::AudioFrameStream;
using PocketTtsSynthesizer::SynthesisOptions;
using PocketTtsSynthesizer::SynthesisResult;

// Options with a fresh seed for every call.
SynthesisOptions options(float temperature, std::int64_t maxTokensPerChunk,
                         PocketTtsLanguage language) {
    return {temperature, std::nullopt, maxTokensPerChunk, language};
}

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so it comes before the test. A failed open, write or
    // flush leaves the stream in a failed state, which this one check catches.
    stream.close();
    if (!stream) {
        throw std::filesystem::filesystem_error("Could not write the audio file", file,
                                                std::make_error_code(std::errc::io_error));
    }
}

} // namespace

PocketTtsManager::PocketTtsManager(std::string defaultVoice, PocketTtsLanguage language,
                                   std::optional<std::filesystem::path> directory,
                                   PocketTtsPrecision precision, PocketTtsModelPlacement placement)
    : logger_(std::string(LoggerCategories::pocketTtsManager))
    , modelStore_(language, std::move(directory), precision, placement)
    , language_(language)
    , defaultVoice_(std::move(defaultVoice)) {}

bool PocketTtsManager::isAvailable() const {
    const std::lock_guard lock(mutex_);
    return isInitialized_;
}

void PocketTtsManager::initialize() {
    // Runs without the lock, so isAvailable() and setDefaultVoice() do not wait for a download. If
    // loading throws, the flag is not touched and the manager stays as it was.
    modelStore_.loadIfNeeded();
    {
        const std::lock_guard lock(mutex_);
        isInitialized_ = true;
    }
    logger_.notice("PocketTtsManager initialized");
}

void PocketTtsManager::requireInitialized() const {
    const std::lock_guard lock(mutex_);
    if (!isInitialized_) {
        throw PocketTTSError::modelNotFound("PocketTTS model not initialized");
    }
}

// Checks the flag and copies the voice name under one lock. The result is a snapshot: a later
// setDefaultVoice() does not change the name a call has already obtained.
std::string PocketTtsManager::requireInitialized(const std::optional<std::string>& voice) const {
    const std::lock_guard lock(mutex_);
    if (!isInitialized_) {
        throw PocketTTSError::modelNotFound("PocketTTS model not initialized");
    }
    return voice ? *voice : defaultVoice_;
}

std::vector<std::uint8_t> PocketTtsManager::synthesize(const std::string& text,
                                                       const std::optional<std::string>& voice,
                                                       float temperature, bool deEss,
                                                       std::int64_t maxTokensPerChunk) {
    return synthesizeDetailed(text, voice, temperature, deEss, maxTokensPerChunk).audio;
}

std::vector<std::uint8_t> PocketTtsManager::synthesize(const std::string& text,
                                                       const PocketTtsVoiceData& voiceData,
                                                       float temperature, bool deEss,
                                                       std::int64_t maxTokensPerChunk) {
    // The voice arrives as data, so there is no name to settle and only the flag is checked.
    requireInitialized();
    const SynthesisOptions chosen = options(temperature, maxTokensPerChunk, language_);
    return PocketTtsSynthesizer::withModelStore(
               modelStore_,
               [&] { return PocketTtsSynthesizer::synthesize(text, voiceData, chosen, deEss); })
        .audio;
}

SynthesisResult PocketTtsManager::synthesizeDetailed(const std::string& text,
                                                     const std::optional<std::string>& voice,
                                                     float temperature, bool deEss,
                                                     std::int64_t maxTokensPerChunk) {
    const std::string chosenVoice = requireInitialized(voice);
    const SynthesisOptions chosen = options(temperature, maxTokensPerChunk, language_);
    return PocketTtsSynthesizer::withModelStore(modelStore_, [&] {
        return PocketTtsSynthesizer::synthesize(text, chosenVoice, chosen, deEss);
    });
}

AudioFrameStream PocketTtsManager::synthesizeStreaming(const std::string& text,
                                                       const std::optional<std::string>& voice,
                                                       float temperature,
                                                       std::int64_t maxTokensPerChunk) {
    const std::string chosenVoice = requireInitialized(voice);
    const SynthesisOptions chosen = options(temperature, maxTokensPerChunk, language_);
    // Unlike the batch calls, this passes no de-essing choice to the synthesizer.
    return PocketTtsSynthesizer::withModelStore(modelStore_, [&] {
        return PocketTtsSynthesizer::synthesizeStreaming(text, chosenVoice, chosen);
    });
}

AudioFrameStream PocketTtsManager::synthesizeStreaming(const std::string& text,
                                                       const PocketTtsVoiceData& voiceData,
                                                       float temperature,
                                                       std::int64_t maxTokensPerChunk) {
    requireInitialized();
    const SynthesisOptions chosen = options(temperature, maxTokensPerChunk, language_);
    return PocketTtsSynthesizer::withModelStore(modelStore_, [&] {
        return PocketTtsSynthesizer::synthesizeStreaming(text, voiceData, chosen);
    });
}

std::shared_ptr<PocketTtsSession>
PocketTtsManager::makeSession(const std::optional<std::string>& voice, float temperature,
                              std::optional<std::uint64_t> seed) {
    const std::string chosenVoice = requireInitialized(voice);
    // The lookup runs outside the manager's lock. The overload called next checks the flag again,
    // so a cleanup() during the lookup makes this throw instead of starting a session.
    const PocketTtsVoiceData voiceData = modelStore_.voiceData(chosenVoice);
    return makeSession(voiceData, temperature, seed);
}

std::shared_ptr<PocketTtsSession> PocketTtsManager::makeSession(const PocketTtsVoiceData& voiceData,
                                                                float temperature,
                                                                std::optional<std::uint64_t> seed) {
    requireInitialized();
    return PocketTtsSynthesizer::withModelStore(modelStore_, [&] {
        return PocketTtsSynthesizer::makeSession(voiceData, temperature, seed, language_);
    });
}

void PocketTtsManager::synthesizeToFile(const std::string& text,
                                        const std::filesystem::path& outputFile,
                                        const std::optional<std::string>& voice, float temperature,
                                        bool deEss, std::int64_t maxTokensPerChunk) {
    // Synthesised in full before the disk is touched, so a failure here leaves the output path as
    // it was.
    const std::vector<std::uint8_t> audio =
        synthesize(text, voice, temperature, deEss, maxTokensPerChunk);
    // The temporary file goes into the output's own folder so that the final move can be a rename
    // within one file system. A bare name such as "speech.wav" has no parent path and uses the
    // current folder.
    const std::filesystem::path folder =
        outputFile.has_parent_path() ? outputFile.parent_path() : std::filesystem::path(".");
    TemporaryDownloadFile temporary(folder);
    writeBytes(temporary.path(), audio);
    // A file cannot be renamed over a folder, so one at the path is removed, and only after the
    // new audio is written. symlink_status does not follow links: a link to a folder does not
    // count as one here, so the folder it points to is not deleted.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(outputFile))) {
        std::filesystem::remove_all(outputFile);
    }
    temporary.moveTo(outputFile);
    logger_.notice("Saved synthesized audio to: " + outputFile.filename().string());
}

void PocketTtsManager::setDefaultVoice(std::string voice) {
    const std::lock_guard lock(mutex_);
    defaultVoice_ = std::move(voice);
}

void PocketTtsManager::cleanup() {
    const std::lock_guard lock(mutex_);
    // Only the flag changes: the store is left alone, and synthesis already past its check is not
    // stopped by this.
    isInitialized_ = false;
}

bool PocketTtsManager::isVoiceCloningAvailable() const {
    return modelStore_.isMimiEncoderAvailable();
}

PocketTtsVoiceData PocketTtsManager::cloneVoice(const std::filesystem::path& audioFile) {
    // Loading comes before cloning, so a failed encoder load throws before the recording is
    // processed.
    modelStore_.loadMimiEncoderIfNeeded();
    return modelStore_.cloneVoice(audioFile);
}

PocketTtsVoiceData PocketTtsManager::cloneVoice(const std::vector<float>& samples) {
    modelStore_.loadMimiEncoderIfNeeded();
    return modelStore_.cloneVoice(samples);
}

void PocketTtsManager::saveClonedVoice(const PocketTtsVoiceData& voice,
                                       const std::filesystem::path& file) const {
    PocketTtsVoiceCloner::saveVoice(voice, file);
}

PocketTtsVoiceData PocketTtsManager::cloneVoiceToFile(const std::filesystem::path& audioFile,
                                                      const std::filesystem::path& voiceFile) {
    // Cloning comes first, so no voice file is written when it fails. When saving fails, the
    // exception passes to the caller, who then does not get the voice either.
    PocketTtsVoiceData voice = cloneVoice(audioFile);
    saveClonedVoice(voice, voiceFile);
    return voice;
}

PocketTtsVoiceData PocketTtsManager::loadClonedVoice(const std::filesystem::path& file) const {
    // Uses neither the store nor the ready flag, so a saved voice can be read before initialize().
    return PocketTtsVoiceCloner::loadVoice(file);
}

} // namespace kestrune
