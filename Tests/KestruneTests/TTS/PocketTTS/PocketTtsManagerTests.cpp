/*
 * Drives PocketTtsManager from start to end on a test pack: availability, the default voice,
 * writing files, streaming, sessions and voice cloning. The fixture gives each test its own pack
 * object and a fresh output folder, and hands out managers that are not yet initialized, so a test
 * must call initialize() before it expects speech. Where the results alone cannot show what
 * happened, such as whether models were loaded a second time, the tests read recorded log lines.
 */
#include "Kestrune/Shared/Audio/AudioWAV.h"
#include "Kestrune/TTS/PocketTTS/PocketTTSError.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsManager.h"
#include "KestruneTests/Support/RecordingLogSink.h"
#include "PocketTestPack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace kestrune {
namespace {
namespace pocketTtsManagerTests {

using PocketTtsSynthesizer::AudioFrame;
using testing::Contains;
using testing::HasSubstr;

// Catches by std::exception, so the message is available whatever derived type is thrown. Tests
// that do not fix the wording only check that the result differs from "no error".
std::string failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

// Binary mode keeps the bytes of a WAV file as they are. A file that cannot be opened reads as an
// empty string, so a missing file fails the comparisons below instead of throwing.
std::string contents(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Opening truncates an existing file, and the stream closes on return, so a read right after this
// call sees the full text.
void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream stream(file, std::ios::binary);
    stream << text;
}

// The loop ends only when next() gives no value, so the producer has to end the channel. For a
// session this means calling finish() before draining.
std::vector<AudioFrame> drain(const Channel<AudioFrame>& frames) {
    std::vector<AudioFrame> read;
    while (std::optional<AudioFrame> frame = frames.next()) {
        read.push_back(std::move(*frame));
    }
    return read;
}

std::vector<AudioFrame> drain(const PocketTtsSynthesizer::AudioFrameStream& stream) {
    std::vector<AudioFrame> read;
    while (std::optional<AudioFrame> frame = stream.next()) {
        read.push_back(std::move(*frame));
    }
    return read;
}

// A ramp that repeats every 100 samples and runs from 0 to 0.495; index 150 gives 50 / 200 = 0.25.
// At 24000 samples per second, 48000 samples make two seconds.
std::vector<float> recording(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t index = 0; index < count; ++index) {
        samples[index] = static_cast<float>(index % 100) / 200.0f;
    }
    return samples;
}

constexpr const char* notInitialized = "Model PocketTTS model not initialized not found";

class PocketTtsManagerTests : public testing::Test {
protected:
    PocketTtsManagerTests() {
        // Members are initialized before this body runs, although they are declared further down,
        // so output_ is already set. Removing the folder first clears what an aborted run left
        // behind.
        std::filesystem::remove_all(output_);
        std::filesystem::create_directories(output_);
    }
    ~PocketTtsManagerTests() override { std::filesystem::remove_all(output_); }

    // Each call makes a new, uninitialized manager with "alba" as its default voice and the
    // stateful model placement. It points at the pack's folder; managers are locals of a test, so
    // they are gone before the fixture destroys pack_.
    PocketTtsManager manager() const {
        return PocketTtsManager("alba", PocketTtsLanguage::english, pack_.root(),
                                PocketTtsPrecision::int8, PocketTtsModelPlacement::aneState);
    }

    test::PocketTestPack pack_{"pocket-manager"};
    const std::filesystem::path output_ = test::temporaryTestFolder("pocket-manager-output");
};

TEST_F(PocketTtsManagerTests, NothingSpeaksBeforeInitializeOrAfterCleanup) {
    PocketTtsManager engine = manager();
    // An empty voice will do, because the refusal is expected before any complaint about the voice
    // itself.
    const PocketTtsVoiceData voice;
    // The lambdas hold the manager by reference, so one list serves both before initialize() and
    // after cleanup() and sees the state at the time of each call.
    const std::vector<std::function<void()>> operations{
        [&] { engine.synthesize("Hi."); },
        [&] { engine.synthesize("Hi.", voice); },
        [&] { engine.synthesizeDetailed("Hi.", "alba"); },
        [&] { engine.synthesizeStreaming("Hi."); },
        [&] { engine.synthesizeStreaming("Hi.", voice); },
        [&] { engine.makeSession(); },
        [&] { engine.makeSession(voice, 0.7f, 1); },
        [&] { engine.synthesizeToFile("Hi.", output_ / "out.wav"); },
    };
    const auto expectRefused = [&] {
        EXPECT_FALSE(engine.isAvailable());
        for (const std::function<void()>& operation : operations) {
            EXPECT_EQ(failure(operation), notInitialized);
        }
    };
    expectRefused();

    // Recording has to start before the first initialize(), or the load line counted below would
    // be missed.
    const auto logs = test::RecordingLogSink::install();
    engine.initialize();
    EXPECT_TRUE(engine.isAvailable());
    EXPECT_FALSE(engine.synthesize("Hi.").empty());
    engine.cleanup();
    expectRefused();

    // The models stayed loaded: a second initialize only makes it available.
    engine.initialize();
    EXPECT_TRUE(engine.isAvailable());
    const std::vector<std::string> store = logs.sink().messages("PocketTtsModelStore");
    EXPECT_EQ(std::count_if(store.begin(), store.end(),
                            [](const std::string& line) {
                                return line.starts_with("Loaded pocket_state.mlmodelc");
                            }),
              1);
    const std::vector<std::string> lines = logs.sink().messages("PocketTtsManager");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "PocketTtsManager initialized"), 2);
}

TEST_F(PocketTtsManagerTests, CallsWithoutAVoiceUseTheDefaultVoice) {
    PocketTtsManager engine = manager();
    engine.initialize();
    const PocketTtsSynthesizer::SynthesisResult result =
        engine.synthesizeDetailed("Hello there.", std::nullopt, 0.7f, false);
    EXPECT_GT(result.frameCount, 0);
    EXPECT_EQ(result.samples.size(), static_cast<std::size_t>(result.frameCount) * 1920u);
    // The audio is a WAV file with a 44-byte header and two bytes per sample. A single frame of
    // 1920 samples would take 44 + 3840 = 3884 bytes.
    EXPECT_EQ(result.audio.size(), 44u + 2u * result.samples.size());
    EXPECT_FALSE(result.eosStep.has_value());

    // Setting an unknown default voice does not fail by itself; the error appears at the first
    // call that falls back on it. A call that names its voice still works.
    engine.setDefaultVoice("missing");
    EXPECT_NE(failure([&] { engine.synthesize("Hello there."); }), "no error");
    EXPECT_NE(failure([&] { engine.makeSession(); }), "no error");
    EXPECT_FALSE(engine.synthesize("Hello there.", "alba").empty());
}

TEST_F(PocketTtsManagerTests, SynthesizeToFileReplacesTheFileOnlyAfterSynthesisSucceeds) {
    PocketTtsManager engine = manager();
    const std::filesystem::path file = output_ / "speech.wav";
    // The old text is a marker. Three failures follow, each reaching further: no initialization,
    // an unknown voice, then an error during synthesis. The marker must survive all of them.
    writeText(file, "keep me");

    EXPECT_EQ(failure([&] { engine.synthesizeToFile("Hello there.", file); }), notInitialized);
    EXPECT_EQ(contents(file), "keep me");

    engine.initialize();
    const std::string unknownVoice =
        failure([&] { engine.synthesizeToFile("Hello there.", file, "missing"); });
    EXPECT_NE(unknownVoice, "no error");
    EXPECT_EQ(contents(file), "keep me");
    // A voice the stateful model cannot take fails inside the synthesis.
    EXPECT_THAT(failure([&] { engine.synthesizeToFile("Hello there.", file, "broken"); }),
                HasSubstr("Processing failed"));
    EXPECT_EQ(contents(file), "keep me");

    const auto logs = test::RecordingLogSink::install();
    engine.synthesizeToFile("Hello there.", file, std::nullopt, 0.7f, false);
    const std::string written = contents(file);
    EXPECT_TRUE(written.starts_with("RIFF"));
    EXPECT_GT(written.size(), 44u);
    // The log line carries the file name alone, without its folder.
    EXPECT_THAT(logs.sink().messages("PocketTtsManager"),
                Contains("Saved synthesized audio to: speech.wav"));

    // A folder at the path gives way to the file.
    const std::filesystem::path folder = output_ / "folder.wav";
    // The inner folder makes the directory non-empty, so it cannot be replaced by removing a
    // single empty entry; the whole tree has to go.
    std::filesystem::create_directories(folder / "inside");
    engine.synthesizeToFile("Hello there.", folder);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder));

    // No temporary file is left beside them.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(output_)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives entries in no specified order, so the names are sorted before the
    // comparison. An extra entry of any kind would fail it.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.wav", "speech.wav"}));
}

TEST_F(PocketTtsManagerTests, StreamsAndSessionsRunOnTheStatefulModel) {
    PocketTtsManager engine = manager();
    engine.initialize();

    // The stream is a temporary that lives until drain() returns. One call is one utterance, so
    // its frames all carry index 0.
    const std::vector<AudioFrame> streamed = drain(engine.synthesizeStreaming("Hello there."));
    ASSERT_FALSE(streamed.empty());
    for (const AudioFrame& frame : streamed) {
        EXPECT_EQ(frame.utteranceIndex, 0);
        EXPECT_EQ(frame.samples.size(), 1920u);
    }

    // Queues both texts and finishes before reading any frame. The session pointer stays alive
    // through drain(), because the return value is built before locals are destroyed.
    const auto speak = [&](std::uint64_t seed) {
        const std::shared_ptr<PocketTtsSession> session = engine.makeSession("alba", 0.7f, seed);
        session->enqueue("Hello there.");
        session->enqueue("Again.");
        session->finish();
        return drain(session->frames());
    };
    const std::vector<AudioFrame> first = speak(4);
    ASSERT_FALSE(first.empty());
    // Utterances count from 0, so the last frame belongs to the second text, "Again.".
    EXPECT_EQ(first.back().utteranceIndex, 1);
    // The same seed must repeat the complete frame list, while another seed must already differ in
    // the samples of the first frame.
    EXPECT_EQ(speak(4), first);
    EXPECT_NE(speak(5).at(0).samples, first.at(0).samples);
}

TEST_F(PocketTtsManagerTests, VoicesCloneSaveAndLoadWithoutInitialize) {
    PocketTtsManager engine = manager();
    // The pack's folder is unknown until the models are loaded.
    EXPECT_FALSE(engine.isVoiceCloningAvailable());

    const PocketTtsVoiceData cloned = engine.cloneVoice(recording(48000));
    EXPECT_EQ(cloned.promptLength, 10);
    // The prompt is one flat array of 10 rows with 1024 values each, 10240 in total, so its size
    // and promptLength have to agree.
    EXPECT_EQ(cloned.audioPrompt.size(), 10u * 1024u);
    EXPECT_FALSE(cloned.cacheSnapshot.has_value());

    const std::filesystem::path voiceFile = output_ / "voice.bin";
    engine.saveClonedVoice(cloned, voiceFile);
    // Compares the whole voice after saving and loading, not just its length.
    EXPECT_EQ(engine.loadClonedVoice(voiceFile), cloned);

    // From a recording on disk, straight into a voice file.
    const std::filesystem::path audioFile = output_ / "recording.wav";
    const std::vector<std::uint8_t> wav = AudioWAV::data(recording(48000), 24000, false);
    // The string is built from a range, so zero bytes in the WAV data do not cut it short, and
    // writeText's binary mode leaves newline bytes alone.
    writeText(audioFile, std::string(wav.begin(), wav.end()));
    const std::filesystem::path secondFile = output_ / "second.bin";
    // Returns the same voice that it writes, which the reload below confirms.
    const PocketTtsVoiceData fromFile = engine.cloneVoiceToFile(audioFile, secondFile);
    EXPECT_EQ(engine.loadClonedVoice(secondFile), fromFile);
    EXPECT_EQ(fromFile.promptLength, 10);

    // An existing file that is not a voice file is refused because of its size.
    EXPECT_THAT(failure([&] { engine.loadClonedVoice(audioFile); }),
                HasSubstr("Invalid voice file size"));

    engine.initialize();
    EXPECT_TRUE(engine.isVoiceCloningAvailable());
    // The cloned voice speaks through its BOS-before-voice row and prompt.
    EXPECT_FALSE(engine.synthesize("Hello there.", cloned).empty());
}

} // namespace pocketTtsManagerTests
} // namespace
} // namespace kestrune
