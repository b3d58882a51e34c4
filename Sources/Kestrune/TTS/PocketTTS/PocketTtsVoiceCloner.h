#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "PocketTtsVoiceData.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kestrune {

// Turns a short recording into a cloned voice: 24 kHz mono, padded or cut
// to 10 s, run through the Mimi encoder, whose conditioning frames become
// the voice's prompt. Saves such voices as raw floats and reads them back.
// Holds no state.
class PocketTtsVoiceCloner {
public:
    PocketTtsVoiceCloner() = delete;

    static constexpr std::int64_t sampleRate = 24000;
    static constexpr std::int64_t frameSize = 1920;
    static constexpr std::int64_t encoderInputSamples = 240000;
    static constexpr std::int64_t maxVoiceFrames = 125;
    static constexpr double minDurationSeconds = 1.0;
    static constexpr double maxDurationSeconds = 10.0;

    // The voice of an audio file in any format the audio converter reads.
    static PocketTtsVoiceData cloneVoice(const std::filesystem::path& audioFile,
                                         const ml::MLModel& encoder);
    // The voice of mono samples at 24 kHz.
    static PocketTtsVoiceData cloneVoice(const std::vector<float>& samples,
                                         const ml::MLModel& encoder);

    // Writes the prompt as native floats in one write.
    static void saveVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file);
    // Reads a saved voice: whole frames of 1024 floats, at most 125.
    static PocketTtsVoiceData loadVoice(const std::filesystem::path& file);

    // The first `frames` rows of a [1, frames', embDim] conditioning array,
    // frame-major, whatever its element type and strides.
    static std::vector<float> extractConditioning(const ml::MLMultiArray& conditioning,
                                                  std::int64_t frames, std::int64_t embDim);

private:
    static std::vector<float> loadAudio(const std::filesystem::path& audioFile);
};

} // namespace kestrune
