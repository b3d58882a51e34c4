/*
 * Makes voice prompts from recordings and moves them to and from disk. An audio file is first
 * resampled to 24 kHz; the overload taking samples then copies at most 10 s into a fixed-size
 * encoder input, runs the model and keeps the output rows that cover the recording. Saving writes
 * those rows as bare floats with no header, so loading has to work out the frame count from the
 * file size. The checks here fail with PocketTTSError, except that an unwritable voice file is
 * reported as a filesystem_error.
 */
#include "PocketTtsVoiceCloner.h"

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/Memory/MultiArrayValues.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Audio/MappedFile.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "PocketTTSError.h"
#include "PocketTtsConstants.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace kestrune {

namespace {

// Floats in one conditioning frame. The saved file does not record this number, so changing it
// makes loadVoice reject or misread files written earlier.
constexpr std::int64_t embeddingDim = PocketTtsConstants::embeddingDim;

// Built on the first call and shared afterwards; the language makes the initialisation of a local
// static thread-safe.
const AppLogger& logger() {
    static const AppLogger instance(std::string(LoggerCategories::pocketTtsVoiceCloner));
    return instance;
}

std::string oneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // namespace

// Turns a std::exception thrown while reading or resampling into a processingFailed error that
// keeps the cause's text, so callers need not know the converter's own error types.
std::vector<float> PocketTtsVoiceCloner::loadAudio(const std::filesystem::path& audioFile) {
    try {
        const AudioConverter converter(static_cast<double>(sampleRate));
        std::vector<float> samples = converter.resampleAudioFile(audioFile);
        if (samples.empty()) {
            throw PocketTTSError::processingFailed("Audio file contains no samples");
        }
        return samples;
    } catch (const std::exception& error) {
        throw PocketTTSError::processingFailed(std::string("Failed to load audio file: ") +
                                               error.what());
    }
}

PocketTtsVoiceData PocketTtsVoiceCloner::cloneVoice(const std::filesystem::path& audioFile,
                                                    const ml::MLModel& encoder) {
    return cloneVoice(loadAudio(audioFile), encoder);
}

PocketTtsVoiceData PocketTtsVoiceCloner::cloneVoice(const std::vector<float>& samples,
                                                    const ml::MLModel& encoder) {
    // Measured before the cut to 10 s, so a 12 s recording is logged as 12.0s although only 10 s
    // are encoded. An empty vector gives 0 and is rejected by the next check, ahead of the copy.
    const double duration = static_cast<double>(samples.size()) / static_cast<double>(sampleRate);
    if (duration < minDurationSeconds) {
        throw PocketTTSError::processingFailed(
            "Audio too short for voice cloning: " + oneDecimal(duration) + "s (minimum " +
            oneDecimal(minDurationSeconds) + "s required)");
    }
    // Caps the copy at the 240000 floats the array holds; a longer recording would otherwise be
    // written past the end of the buffer.
    const auto used = std::min(static_cast<std::int64_t>(samples.size()), encoderInputSamples);
    ml::MLMultiArray audio({1, 1, encoderInputSamples}, ml::MLMultiArrayDataType::float32);
    std::memcpy(audio.dataPointer(), samples.data(),
                static_cast<std::size_t>(used) * sizeof(float));
    logger().info("Encoding " + std::to_string(used) + " samples (" + oneDecimal(duration) +
                  "s) padded/truncated to " + std::to_string(encoderInputSamples));

    const ml::MLDictionaryFeatureProvider input(
        ml::MLFeatureDictionary{{"audio", ml::MLFeatureValue(audio)}});
    const ml::MLDictionaryFeatureProvider output = encoder.prediction(input);
    const std::optional<ml::MLMultiArray> conditioning = output.multiArray("conditioning");
    if (!conditioning) {
        throw PocketTTSError::processingFailed("Failed to get conditioning output from encoder");
    }
    if (conditioning->shape().size() < 3) {
        throw PocketTTSError::processingFailed("Conditioning output has " +
                                               std::to_string(conditioning->shape().size()) +
                                               " dimensions, expected at least 3");
    }
    // The encoder input has the same length for a short recording as for a long one, so the number
    // of frames to keep is worked out from the samples used.
    const std::int64_t encodedFrames = conditioning->shape()[1];
    const std::int64_t dim = conditioning->shape()[2];
    // Rounds up so that a partly filled last frame is kept: 36000 samples give (36000 + 1919) /
    // 1920 = 19 frames, and the full 240000 give 125, the most loadVoice accepts. The second bound
    // keeps the count within the rows the encoder returned.
    const std::int64_t frames = std::min((used + frameSize - 1) / frameSize, encodedFrames);
    logger().info("Encoded to " + std::to_string(encodedFrames) + " frames, using " +
                  std::to_string(frames));
    std::vector<float> cond = extractConditioning(*conditioning, frames, dim);
    // extractConditioning caps its result at the array's element count, so an array that is too
    // small shows up here as a mismatch and not as a promptLength larger than the data.
    if (static_cast<std::int64_t>(cond.size()) != frames * dim) {
        throw PocketTTSError::processingFailed("Conditioning extraction mismatch: got " +
                                               std::to_string(cond.size()) + ", expected " +
                                               std::to_string(frames * dim));
    }
    return PocketTtsVoiceData{std::move(cond), frames, std::nullopt};
}

std::vector<float> PocketTtsVoiceCloner::extractConditioning(const ml::MLMultiArray& conditioning,
                                                             std::int64_t frames,
                                                             std::int64_t embDim) {
    // Row-major order through the strides is frame-major for [1, F, D].
    const std::int64_t count = std::min(frames * embDim, conditioning.count());
    // A zero or negative count gives an empty vector without reading the array.
    return count <= 0 ? std::vector<float>{} : ml::MultiArrayValues::floats(conditioning, count);
}

void PocketTtsVoiceCloner::saveVoice(const PocketTtsVoiceData& voice,
                                     const std::filesystem::path& file) {
    const std::size_t byteCount = voice.audioPrompt.size() * sizeof(float);
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(voice.audioPrompt.data()),
                 static_cast<std::streamsize>(byteCount));
    // Closing flushes the buffered bytes, so it has to come before the test. A failed open, write
    // or flush leaves the stream in a failed state, and the one test below catches all three.
    stream.close();
    if (!stream) {
        throw std::filesystem::filesystem_error("Could not write the voice file", file,
                                                std::make_error_code(std::errc::io_error));
    }
    logger().info("Saved voice to " + file.filename().string() + " (" +
                  std::to_string(byteCount / 1024) + " KB)");
}

PocketTtsVoiceData PocketTtsVoiceCloner::loadVoice(const std::filesystem::path& file) {
    const MappedFile mapped(file);
    const std::span<const std::byte> bytes = mapped.bytes();
    const std::size_t byteCount = bytes.size();
    const std::size_t floats = byteCount / sizeof(float);
    // The first condition is needed for an empty file, because 0 % 1024 is 0 and would pass the
    // second. After this check there is at least one whole frame.
    if (byteCount < sizeof(float) || floats % embeddingDim != 0) {
        throw PocketTTSError::processingFailed(
            "Invalid voice file size: " + std::to_string(byteCount) +
            " bytes (not divisible by embedding dim " + std::to_string(embeddingDim) + ")");
    }
    const auto frames = static_cast<std::int64_t>(floats / embeddingDim);
    // The limit of 125 frames is 125 × 1024 × 4 = 512000 bytes of floats, and it is checked before
    // the vector is allocated.
    if (frames > maxVoiceFrames) {
        throw PocketTTSError::processingFailed("Voice file too large: " + std::to_string(frames) +
                                               " frames (max " + std::to_string(maxVoiceFrames) +
                                               ")");
    }
    // Copied because the bytes belong to the mapping, which is local to this function, while the
    // returned voice must own its values.
    std::vector<float> values(floats);
    std::memcpy(values.data(), bytes.data(), floats * sizeof(float));
    logger().info("Loaded voice from " + file.filename().string() + ": " + std::to_string(frames) +
                  " frames (" + std::to_string(byteCount / 1024) + " KB)");
    return PocketTtsVoiceData{std::move(values), frames, std::nullopt};
}

} // namespace kestrune
