#pragma once

#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "SenseVoiceModels.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace kestrune {

// Transcribes one utterance with SenseVoice-small: the preprocessor turns
// the waveform into feature frames, the encoder scores them, and greedy CTC
// over the scores gives the text, without the tags the model writes into
// it. Nothing survives a call; calls run one at a time.
class SenseVoiceManager {
public:
    SenseVoiceManager(SenseVoiceModels models, std::int32_t language, std::int32_t textNorm);

    // Downloads the models when needed and loads them, with the default
    // language and text normalisation.
    static std::unique_ptr<SenseVoiceManager> load(SenseVoiceEncoderPrecision precision,
                                                   const DownloadProgressHandler& progressHandler);

    // Decodes the file to 16 kHz mono; its conversion errors pass through.
    std::string transcribe(const std::filesystem::path& audioURL);
    // 16 kHz mono samples. No samples give "" without a model call. Throws
    // ASRError::processingFailed for a missing or misshapen model output.
    std::string transcribe(std::span<const float> audio);

private:
    ml::MLMultiArray runPreprocessor(std::span<const float> audio) const;
    ml::MLMultiArray runEncoder(const ml::MLMultiArray& features, std::int64_t frames,
                                std::int64_t bucket) const;
    std::string decode(const ml::MLMultiArray& logits, std::int64_t frames) const;

    std::mutex mutex_;
    const SenseVoiceModels models_;
    const std::int32_t language_;
    const std::int32_t textNorm_;
    const AppLogger logger_;
};

} // namespace kestrune
