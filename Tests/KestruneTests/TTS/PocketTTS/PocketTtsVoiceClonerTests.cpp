/*
 * Checks voice cloning from samples or audio files to a conditioning prompt, and the saving and
 * loading of that prompt. A scripted model takes the encoder's place: it records the audio it
 * receives and answers with a fixed pattern, so both ends of the conversion can be compared
 * exactly. Samples are at 24 kHz and the encoder window is 240,000 of them, ten seconds, which
 * correspond to 125 frames of 1,024 values. Errors are compared by their message text.
 */
#include "Kestrune/ML/Memory/Float16.h"
#include "Kestrune/TTS/PocketTTS/PocketTTSError.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsVoiceCloner.h"
#include "KestruneTests/Support/AudioFixtures.h"
#include "KestruneTests/Support/ScriptedTorchModel.h"
#include "KestruneTests/Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <functional>
#include <memory>

namespace kestrune {
namespace {
namespace pocketTtsVoiceClonerTests {

using Cloner = PocketTtsVoiceCloner;
using testing::HasSubstr;
using testing::StartsWith;

constexpr std::int64_t dim = 1024;

// Exact in float16, so every layout reads back the same floats.
float conditioningValue(std::int64_t frame, std::int64_t index) {
    // Frame 9, index 17 gives 1 × 0.5 + 1 × 0.125 = 0.625. The values are multiples of 0.125 from
    // 0 to 5.375, well within float16 precision. The pattern repeats after 8 frames and 16
    // indices.
    return static_cast<float>(frame % 8) * 0.5f + static_cast<float>(index % 16) * 0.125f;
}

// Frame after frame with no gaps, the layout of audioPrompt: 13 frames give 13,312 values.
std::vector<float> expectedPrompt(std::int64_t frames) {
    std::vector<float> values;
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        for (std::int64_t index = 0; index < dim; ++index) {
            values.push_back(conditioningValue(frame, index));
        }
    }
    return values;
}

// A Mimi encoder stand-in: keeps the audio it was given and answers
// `frames` float16 conditioning frames of `shape` (default [1, frames, 1024]).
struct ScriptedEncoder {
    explicit ScriptedEncoder(std::int64_t frames = 125, std::vector<std::int64_t> shape = {})
        : audio(std::make_shared<std::vector<float>>()) {
        if (shape.empty()) {
            shape = {1, frames, dim};
        }
        // The callback holds its own reference to the vector rather than to this struct, so it
        // stays valid independently of the struct's lifetime.
        auto seen = audio;
        auto implementation = std::make_shared<test::ScriptedTorchModel>(
            [seen, frames, shape](const ml::TensorViewMap& inputs) {
                const ml::TensorView& input = inputs.at("audio");
                const auto* samples = static_cast<const float*>(input.data);
                // Reads a full window without looking at the input's shape, so the cloner must
                // have padded or cut the audio beforehand. Each run replaces what the one before
                // recorded.
                seen->assign(samples, samples + Cloner::encoderInputSamples);
                ml::TensorBuffer output(ml::TensorElementType::float16, shape);
                std::span<std::uint16_t> bits = output.values<std::uint16_t>();
                for (std::size_t index = 0; index < bits.size(); ++index) {
                    const auto at = static_cast<std::int64_t>(index);
                    // The position is split into frame and index. The remainder by `frames`
                    // changes nothing for the default shape, where the frame is already below it.
                    bits[index] = ml::float16Bits(conditioningValue(at / dim % frames, at % dim));
                }
                ml::TensorBufferMap outputs;
                outputs.emplace("conditioning", std::move(output));
                return outputs;
            });
        ml::MLModelDescription description;
        // The description must agree with what the callback reads and returns, including the names
        // "audio" and "conditioning".
        description.inputs.push_back(
            test::feature("audio", ml::MLMultiArrayDataType::float32, {1, 1, 240000}));
        description.outputs.push_back(
            test::feature("conditioning", ml::MLMultiArrayDataType::float16, shape));
        model.emplace(
            test::scriptedModel("mimi_encoderv2", std::move(description), implementation));
    }

    // Empty until the model runs, which lets tests show that bad input is refused before the
    // encoder is called.
    std::shared_ptr<std::vector<float>> audio;
    // Optional because the model can be built only after its description, in the constructor body.
    std::optional<ml::MLModel> model;
};

// Values run from 0.001 to 1.0 and are never zero, so samples can be told apart from padded
// silence.
std::vector<float> ramp(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t index = 0; index < count; ++index) {
        samples[index] = static_cast<float>(index % 1000) / 1000.0f + 0.001f;
    }
    return samples;
}

// Returns the message of a thrown std::exception. The fixed text for success makes a comparison
// fail when the expected error does not come.
std::string failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

TEST(PocketTtsVoiceClonerTests, OneSecondIsTheShortestRecording) {
    ScriptedEncoder encoder;
    // One sample short of a second is 0.99996 s, which the message rounds to 1.0s.
    EXPECT_EQ(failure([&] { Cloner::cloneVoice(ramp(23999), *encoder.model); }),
              "Processing failed: Audio too short for voice cloning: 1.0s (minimum 1.0s required)");
    EXPECT_TRUE(encoder.audio->empty());

    const PocketTtsVoiceData voice = Cloner::cloneVoice(ramp(24000), *encoder.model);

    // A frame covers 240,000 / 125 = 1,920 samples; 24,000 samples are 12.5 frames, rounded up to
    // 13. Frames that would hold only padding are dropped.
    EXPECT_EQ(voice.promptLength, 13);
    EXPECT_EQ(voice.audioPrompt, expectedPrompt(13));
    EXPECT_FALSE(voice.cacheSnapshot.has_value());
    // The recording is padded with silence to ten seconds.
    const std::vector<float> expectedAudio = [] {
        std::vector<float> padded = ramp(24000);
        padded.resize(240000, 0.0f);
        return padded;
    }();
    EXPECT_EQ(*encoder.audio, expectedAudio);
}

TEST(PocketTtsVoiceClonerTests, LongRecordingsAreCutAtTenSeconds) {
    ScriptedEncoder encoder;
    const std::vector<float> samples = ramp(300000);

    // 12.5 seconds of audio would be 157 frames by length alone; the window caps it at 125.
    const PocketTtsVoiceData voice = Cloner::cloneVoice(samples, *encoder.model);

    EXPECT_EQ(voice.promptLength, 125);
    EXPECT_EQ(voice.audioPrompt.size(), 125u * 1024u);
    EXPECT_EQ(*encoder.audio, std::vector<float>(samples.begin(), samples.begin() + 240000));
}

TEST(PocketTtsVoiceClonerTests, TheEncoderLimitsTheFrameCount) {
    ScriptedEncoder fewer(10);
    // Two seconds call for 25 frames, but the encoder answers with 10, and the smaller number
    // wins.
    EXPECT_EQ(Cloner::cloneVoice(ramp(48000), *fewer.model).promptLength, 10);
    // An output with no dimension for the embedding must be reported as an error rather than read.
    ScriptedEncoder flat(125, {1, 125});
    EXPECT_THAT(failure([&] { Cloner::cloneVoice(ramp(48000), *flat.model); }),
                StartsWith("Processing failed: "));
}

TEST(PocketTtsVoiceClonerTests, EveryConditioningLayoutReadsTheSame) {
    constexpr std::int64_t frames = 3;
    const std::vector<float> expected = expectedPrompt(frames);

    // Each array holds one frame more than is asked for, so the test also shows that reading stops
    // after the requested frames.
    ml::MLMultiArray contiguous({1, frames + 1, dim}, ml::MLMultiArrayDataType::float32);
    ml::MLMultiArray half({1, frames + 1, dim}, ml::MLMultiArrayDataType::float16);
    // Frames padded to 1,100 elements and every value two apart.
    const std::size_t stridedBytes = (frames + 1) * 2200 * sizeof(std::uint16_t);
    // The trailing parentheses zero the memory, so a reader that ignored the strides would pick up
    // zeros from the gaps. The array deleter is needed because the pointer's element type is a
    // plain std::byte.
    std::shared_ptr<std::byte> memory(new std::byte[stridedBytes](),
                                      std::default_delete<std::byte[]>());
    ml::MLMultiArray strided(memory, stridedBytes, {1, frames + 1, dim},
                             ml::MLMultiArrayDataType::float16, {(frames + 1) * 2200, 2200, 2});
    for (std::int64_t index = 0; index < (frames + 1) * dim; ++index) {
        const float value = conditioningValue(index / dim, index % dim);
        contiguous.setValue(index, value);
        half.setValue(index, value);
        strided.setValue(index, value);
    }

    EXPECT_EQ(Cloner::extractConditioning(contiguous, frames, dim), expected);
    EXPECT_EQ(Cloner::extractConditioning(half, frames, dim), expected);
    EXPECT_EQ(Cloner::extractConditioning(strided, frames, dim), expected);
    EXPECT_TRUE(Cloner::extractConditioning(strided, 0, dim).empty());
}

// Gives each test an empty folder for its voice files and recordings.
class PocketTtsVoiceClonerFileTests : public testing::Test {
protected:
    PocketTtsVoiceClonerFileTests() {
        // The folder may still hold files from a run that ended early, so it is cleared before use
        // and not only afterwards.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    ~PocketTtsVoiceClonerFileTests() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path writeBytes(const std::string& name, std::size_t count) const {
        const std::filesystem::path file = folder_ / name;
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // file before the path is returned.
        std::ofstream(file, std::ios::binary) << std::string(count, '\0');
        return file;
    }

    std::filesystem::path record(const std::string& name, const std::vector<std::string>& format,
                                 const std::string& seconds) const {
        const std::filesystem::path file = folder_ / name;
        // The order matters to sox: -n stands for the absent input, the format options before the
        // file name apply to the output, and the synth effect comes last.
        std::vector<std::string> arguments{"sox", "-n"};
        arguments.insert(arguments.end(), format.begin(), format.end());
        arguments.insert(arguments.end(), {file.string(), "synth", seconds, "sine", "440"});
        test::runTool(arguments);
        return file;
    }

    const std::filesystem::path folder_ = test::temporaryTestFolder("voices");
};

TEST_F(PocketTtsVoiceClonerFileTests, ASavedVoiceLoadsBackBitForBit) {
    ScriptedEncoder encoder;
    const PocketTtsVoiceData voice = Cloner::cloneVoice(ramp(24000), *encoder.model);
    const std::filesystem::path file = folder_ / "voice.bin";

    Cloner::saveVoice(voice, file);

    // 13 frames × 1,024 values × 4 bytes: the file is the bare floats with no header, which is why
    // loading must derive the frame count from the size.
    EXPECT_EQ(std::filesystem::file_size(file), 53248u);
    const PocketTtsVoiceData loaded = Cloner::loadVoice(file);
    EXPECT_EQ(loaded.promptLength, 13);
    // Stops the test on a wrong size, since the loop indexes both prompts.
    ASSERT_EQ(loaded.audioPrompt.size(), 13312u);
    for (std::size_t index = 0; index < loaded.audioPrompt.size(); ++index) {
        // Comparing bits also tells 0.0 from -0.0, which a comparison of floats would treat as
        // equal.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(loaded.audioPrompt[index]),
                  std::bit_cast<std::uint32_t>(voice.audioPrompt[index]));
    }
}

TEST_F(PocketTtsVoiceClonerFileTests, VoiceFilesOfTheWrongSizeAreRefused) {
    EXPECT_EQ(failure([&] { Cloner::loadVoice(writeBytes("empty.bin", 0)); }),
              "Processing failed: Invalid voice file size: 0 bytes (not divisible by embedding "
              "dim 1024)");
    // The size is counted in whole floats: 4,097 bytes hold 1,024 of them, one frame, and the odd
    // byte is ignored.
    EXPECT_EQ(Cloner::loadVoice(writeBytes("odd.bin", 4097)).promptLength, 1);
    EXPECT_EQ(failure([&] { Cloner::loadVoice(writeBytes("large.bin", 126 * 4096)); }),
              "Processing failed: Voice file too large: 126 frames (max 125)");
    // 125 frames is the largest size accepted; one frame more is refused above.
    EXPECT_EQ(Cloner::loadVoice(writeBytes("full.bin", 125 * 4096)).promptLength, 125);

    const std::filesystem::path partial = folder_ / "partial.bin";
    // Saving writes the prompt as it stands and does not compare it with promptLength, so the
    // missing float is noticed on loading.
    Cloner::saveVoice(PocketTtsVoiceData{std::vector<float>(1023, 1.0f), 1, std::nullopt}, partial);
    EXPECT_THAT(failure([&] { Cloner::loadVoice(partial); }),
                HasSubstr("Invalid voice file size: 4092 bytes"));
    EXPECT_ANY_THROW(Cloner::loadVoice(folder_ / "missing.bin"));
}

TEST_F(PocketTtsVoiceClonerFileTests, RecordingsAreConvertedTo24kHzMono) {
    ScriptedEncoder encoder;
    const std::filesystem::path second = record("one.wav", {"-r", "24000", "-c", "1"}, "1");
    const std::filesystem::path shorter = record("short.wav", {"-r", "24000", "-c", "1"}, "0.99");
    // Needs all three conversions: two channels to one, 48 kHz to 24 kHz, and twelve seconds cut
    // to ten.
    const std::filesystem::path stereo = record("stereo.wav", {"-r", "48000", "-c", "2"}, "12");

    EXPECT_EQ(Cloner::cloneVoice(second, *encoder.model).promptLength, 13);
    EXPECT_EQ(failure([&] { Cloner::cloneVoice(shorter, *encoder.model); }),
              "Processing failed: Audio too short for voice cloning: 1.0s (minimum 1.0s required)");
    EXPECT_EQ(Cloner::cloneVoice(stereo, *encoder.model).promptLength, 125);
    // Twelve seconds leave no silence in the ten-second window.
    EXPECT_NE(encoder.audio->at(239000), 0.0f);
}

TEST_F(PocketTtsVoiceClonerFileTests, FilesWithoutAudioAreProcessingFailures) {
    ScriptedEncoder encoder;
    const test::AudioFixtures& fixtures = test::AudioFixtures::shared();
    // The prefix appears twice because the loader's own error text is wrapped in the cloner's.
    EXPECT_EQ(failure([&] { Cloner::cloneVoice(fixtures.emptyWav, *encoder.model); }),
              "Processing failed: Failed to load audio file: Processing failed: Audio file "
              "contains no samples");
    EXPECT_THAT(failure([&] { Cloner::cloneVoice(fixtures.textAsWav, *encoder.model); }),
                StartsWith("Processing failed: Failed to load audio file: "));
    EXPECT_THAT(failure([&] { Cloner::cloneVoice(folder_ / "missing.wav", *encoder.model); }),
                StartsWith("Processing failed: Failed to load audio file: "));
    // None of the three failures may reach the encoder.
    EXPECT_TRUE(encoder.audio->empty());
}

} // namespace pocketTtsVoiceClonerTests
} // namespace
} // namespace kestrune
