/*
 * Runs the Supertonic-3 manager end to end on small test models written to a temporary cache, or
 * fetched from a test hub. Each test writes the model files first, then builds a manager for the
 * matching vector estimator, initialises it and synthesises. The test models' settings fix how
 * long each chunk sounds, so the expected sample counts can be worked out by hand. Errors are
 * checked through supertonic3FailureOf, and log lines through a recording sink that the fixture
 * installs.
 */
#include "Kestrune/TTS/Supertonic3/Assets/Supertonic3ResourceDownloader.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Error.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Manager.h"
#include "Supertonic3Failure.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"
#include "TTS/Supertonic3/Supertonic3TestHub.h"
#include "TTS/Supertonic3/Supertonic3TestModels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>

namespace kestrune {
namespace supertonic3ManagerTests {

using ml::MLComputeUnits;
using std::filesystem::path;
using testing::ElementsAre;
using testing::IsEmpty;
using Q = Supertonic3Quantization;
using VE = Supertonic3VectorEstimator;
using Case = Supertonic3Error::Case;

// The log category whose messages the tests read back.
constexpr const char* category = "Supertonic3Manager";

using test::supertonic3FailureOf;

// How many chunks a joined result holds, each chunk `chunkSamples` long and
// the silence `silence` long.
std::size_t chunkCount(std::size_t samples, std::size_t chunkSamples, std::size_t silence) {
    // n chunks have n - 1 silences between them, so adding one more silence makes the total a
    // multiple of chunk plus silence. For three chunks, 158760 + 13230 = 171990, and 171990 /
    // 57330 = 3.
    return (samples + silence) / (chunkSamples + silence);
}

// Gives each test an empty root folder, a test hub and a log recorder.
class Supertonic3ManagerTests : public testing::Test {
protected:
    // Clears what an interrupted earlier run may have left behind. Members are initialised before
    // this body runs, so root_ is already set.
    Supertonic3ManagerTests() { std::filesystem::remove_all(root_); }
    ~Supertonic3ManagerTests() override { std::filesystem::remove_all(root_); }

    // Reads the file on every call, so the test models must have been written to folder_ before.
    Supertonic3VoiceStyle style() const {
        return Supertonic3VoiceStyle::load(folder_ / "voice_styles" / "M2.json");
    }

    const path root_ = test::temporaryTestFolder("root");
    // Initialised from root_, so it must stay declared after it.
    const path folder_ = root_ / "supertonic-3";
    test::Supertonic3TestHub hub_;
    test::RecordingLogSink::Installation logs_ = test::RecordingLogSink::install();
};

TEST_F(Supertonic3ManagerTests, InitializesOnceFromTheCacheAndCleansUp) {
    test::writeSupertonic3TestModels(folder_, "ane-int4");
    Supertonic3Manager manager(root_, MLComputeUnits::all, VE::defaultValue());
    EXPECT_FALSE(manager.isAvailable());
    // Construction alone loads nothing: synthesis before initialize() is refused, even though the
    // files are in the cache.
    EXPECT_EQ(supertonic3FailureOf([&] { manager.synthesize("Hello", "en", style()); },
                                   Case::notInitialized),
              "Supertonic3 manager has not been initialized. Call initialize() first.");
    manager.initialize();
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    // Two initialize() calls leave a single message, so the second one did not load the models
    // again.
    EXPECT_THAT(logs_.sink().messages(category),
                ElementsAre("Supertonic-3 ready (compute units: all)"));
    EXPECT_EQ(manager.synthesize("Hello", "en", style()).samples.size(), 50400U);

    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    supertonic3FailureOf([&] { manager.synthesize("Hello", "en", style()); }, Case::notInitialized);
    // cleanup() returns the manager to its uninitialised state but does not end its use; it can be
    // initialised again.
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    // Both loads were served from the cache, without a request to the hub.
    EXPECT_THAT(hub_.hub().requestPaths(), IsEmpty());

    Supertonic3Manager never(root_, MLComputeUnits::cpuOnly, VE::defaultValue());
    // Cleaning up a manager that was never initialised must do no harm.
    never.cleanup();
    EXPECT_FALSE(never.isAvailable());
}

TEST_F(Supertonic3ManagerTests, AnUnreadableCharacterTableFailsTheInitialisation) {
    test::writeSupertonic3TestModels(folder_, "dyn-int8");
    // Valid JSON, but 2.5 is not an integer, so it is the table's content that gets refused.
    test::writeSupertonic3TestFile(folder_ / "unicode_indexer.json", "[1, 2.5]");
    Supertonic3Manager manager(root_, MLComputeUnits::cpuOnly, VE::dynamic(Q::int8));
    EXPECT_THAT(supertonic3FailureOf([&] { manager.initialize(); }, Case::unicodeIndexerLoadFailed),
                testing::StartsWith("Supertonic3 unicode_indexer.json load failed: "));
    EXPECT_FALSE(manager.isAvailable());
    std::filesystem::remove(folder_ / "unicode_indexer.json");
    // A folder under the file's name exists but cannot be read as a file, which must give the same
    // error case.
    std::filesystem::create_directories(folder_ / "unicode_indexer.json");
    supertonic3FailureOf([&] { manager.initialize(); }, Case::unicodeIndexerLoadFailed);
    std::filesystem::remove(folder_ / "unicode_indexer.json");
    test::writeSupertonic3TestFile(folder_ / "unicode_indexer.json",
                                   test::supertonic3TestIndexer());
    // The same manager recovers once the table is good, so a failed attempt must not leave it half
    // initialised. The single message below also shows that the failed attempts did not report it
    // as ready.
    manager.initialize();
    EXPECT_THAT(logs_.sink().messages(category),
                ElementsAre("Supertonic-3 ready (compute units: cpuOnly)"));
}

TEST_F(Supertonic3ManagerTests, ChunksAreJoinedWithSilenceAndTheirDurationsSummed) {
    test::Supertonic3TestModelSet set;
    // With no fixed part and 0.1 s per scalar, a chunk's duration depends only on its text. The
    // 100000 vocoder samples exceed the longest chunk's 88200, so the expected sizes come from
    // cutting the audio to its duration.
    set.seconds = 0.0F;
    set.perScalar = 0.1F;
    set.vocoderSamples = 100000;
    test::writeSupertonic3TestModels(folder_, "dyn-int8", set);
    Supertonic3Manager manager(root_, MLComputeUnits::all, VE::dynamic(Q::int8));
    manager.initialize();

    // "<en>Abcde.</en>" is 15 scalars (1.5 s), "<en>Abcdefghij.</en>" 20 (2.0 s).
    const Supertonic3Manager::Synthesis two =
        manager.synthesize("Abcde.\n\nAbcdefghij.", "en", style(), 2, 1.0F);
    // At 44100 Hz, 1.5 s is 66150 samples, the default silence of 0.3 s is 13230 and 2.0 s is
    // 88200.
    ASSERT_EQ(two.samples.size(), 66150U + 13230U + 88200U);
    EXPECT_NEAR(two.duration, 3.8F, 1e-5F);
    // Exact on purpose: float addition depends on grouping, and the silence is added to the second
    // chunk's duration before the first chunk's.
    EXPECT_EQ(two.duration, 1.5F + (2.0F + 0.3F));
    // The last sample before the silence still belongs to the first chunk, so the cut is not a
    // sample short.
    EXPECT_EQ(two.samples[66149], 0.25F);
    EXPECT_TRUE(std::all_of(two.samples.begin() + 66150, two.samples.begin() + 66150 + 13230,
                            [](float sample) { return sample == 0.0F; }));
    EXPECT_EQ(two.samples[66150 + 13230], 2.0F); // the second chunk's total step

    // A single chunk gets no silence, neither before nor after it.
    const Supertonic3Manager::Synthesis one = manager.synthesize("Abcde.", "en", style(), 2, 1.0F);
    EXPECT_EQ(one.samples.size(), 66150U);
    EXPECT_FLOAT_EQ(one.duration, 1.5F);

    // A silence of 0 is allowed and joins the chunks directly, giving 154350 samples.
    const Supertonic3Manager::Synthesis tight =
        manager.synthesize("Abcde.\n\nAbcdefghij.", "en", style(), 2, 1.0F, 0.0F);
    EXPECT_EQ(tight.samples.size(), 66150U + 88200U);
    EXPECT_FLOAT_EQ(tight.duration, 3.5F);
}

TEST_F(Supertonic3ManagerTests, KoreanAndJapaneseAloneAreChunkedAt57Characters) {
    test::Supertonic3TestModelSet set;
    // Every chunk lasts one second whatever its text, so the total length reveals the number of
    // chunks.
    set.seconds = 1.0F;
    set.vocoderSamples = 44100;
    test::writeSupertonic3TestModels(folder_, "dyn-int8", set);
    Supertonic3Manager manager(root_, MLComputeUnits::all, VE::dynamic(Q::int8));
    manager.initialize();
    // The 28 words split as 14 + 14 under the longer limit, but as 11 + 11 + 6 when chunks stop at
    // 57 characters, because a twelfth word would reach 59.
    std::string text;
    for (int word = 0; word < 28; ++word) {
        text += "abcd ";
    }
    // 14 words fill 69 characters, 11 words 54.
    const struct {
        std::string language;
        std::size_t chunks;
    } cases[] = {{"en", 2}, {"ja", 3}, {"ko", 3}, {"JA", 2}, {"fr", 2}};
    // The language code is matched case-sensitively: "JA" is refused as unsupported where "ja" is
    // accepted.
    for (const auto& [language, chunks] : cases) {
        if (language == "JA") {
            // Not a language the engine speaks, but chunked before that shows.
            supertonic3FailureOf([&] { manager.synthesize(text, language, style(), 1, 1.0F); },
                                 Case::unsupportedLanguage);
            continue;
        }
        const Supertonic3Manager::Synthesis result =
            manager.synthesize(text, language, style(), 1, 1.0F);
        EXPECT_EQ(chunkCount(result.samples.size(), 44100, 13230), chunks) << language;
        // chunkCount rounds down, so this line pins the exact length too: three chunks give 3 ·
        // 44100 + 2 · 13230 = 158760 samples.
        EXPECT_EQ(result.samples.size(), chunks * 44100 + (chunks - 1) * 13230) << language;
    }
}

TEST_F(Supertonic3ManagerTests, RefusesEmptyTextsAndSilencesWithoutASampleCount) {
    test::writeSupertonic3TestModels(folder_, "dyn-int8");
    Supertonic3Manager manager(root_, MLComputeUnits::all, VE::dynamic(Q::int8));
    manager.initialize();
    // Text made only of spaces and line breaks leaves nothing to speak and is refused as empty.
    EXPECT_EQ(
        supertonic3FailureOf([&] { manager.synthesize(" \n\n ", "en", style()); }, Case::emptyText),
        "Supertonic3 received empty text after normalization.");
    // Neither infinity nor NaN has a sample count, and 3e14 s at 44100 Hz passes 2^63. The text
    // has two paragraphs, so there is a gap for the silence to fill.
    for (const float silence :
         {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 3e14F}) {
        EXPECT_THAT(
            supertonic3FailureOf(
                [&] { manager.synthesize("One.\n\nTwo.", "en", style(), 1, 1.0F, silence); },
                Case::inferenceFailed),
            testing::StartsWith("Supertonic3 silence inference failed: "));
    }
}

TEST_F(Supertonic3ManagerTests, DownloadAndCreateFetchesTheModelsAndOneVoiceFromTheHub) {
    // Staging and cache are separate folders, so whatever appears in the cache must have come
    // through the hub.
    const path staging = root_ / "staging";
    test::writeSupertonic3TestModels(staging, "ane-int4");
    // M2 is not listed because the model writer already provides it, as style() relies on in the
    // other tests.
    for (const char* voice : {"F2", "F3", "F4", "F5", "M1", "M3", "M4", "M5"}) {
        test::writeSupertonic3TestFile(staging / "voice_styles" / (std::string(voice) + ".json"),
                                       test::supertonic3TestVoiceStyle());
    }
    hub_.publish(test::Supertonic3TestHub::filesBelow(staging));
    const path cache = root_ / "cache";

    const std::unique_ptr<Supertonic3Manager> manager =
        Supertonic3Manager::downloadAndCreate(cache);
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->isAvailable());
    // Taken before any voice is loaded: creating the manager must fetch no voice files.
    const std::vector<std::string> fetched = hub_.fetchedFiles();
    EXPECT_TRUE(std::none_of(fetched.begin(), fetched.end(), [](const std::string& file) {
        return file.starts_with("voice_styles/");
    }));
    EXPECT_TRUE(std::filesystem::exists(cache / "supertonic-3" / "VectorEstimatorVariants" /
                                        "VectorEstimator_L512_int4.mlmodelc" / "model.pt"));

    // The voice is fetched on demand into the same cache, and the check below shows that only M3
    // came down although others were published.
    const Supertonic3VoiceStyle voice =
        Supertonic3ResourceDownloader::loadVoiceStyle(Supertonic3Voice::m3, cache, {});
    EXPECT_EQ(manager->synthesize("Hello there.", "en", voice).samples.size(), 50400U);
    std::vector<std::string> voices;
    for (const std::string& file : hub_.fetchedFiles()) {
        if (file.starts_with("voice_styles/")) {
            voices.push_back(file);
        }
    }
    EXPECT_THAT(voices, ElementsAre("voice_styles/M3.json"));

    // Offline with an empty cache: no manager.
    DownloadUtils::enforceOffline = true;
    // The folder has never been written, so there is nothing to fall back on. rfind with position
    // 0 matches only at the start, so a result of 0 means the message begins with this prefix.
    EXPECT_EQ(supertonic3FailureOf([&] { Supertonic3Manager::downloadAndCreate(root_ / "empty"); },
                                   Case::downloadFailed)
                  .rfind("Supertonic3 download failed: ", 0),
              0U);
}

} // namespace supertonic3ManagerTests
} // namespace kestrune
