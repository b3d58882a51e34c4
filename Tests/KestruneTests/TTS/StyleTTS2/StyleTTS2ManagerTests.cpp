/*
 * Runs the StyleTTS2 manager from download to audio against a loopback hub that serves small test
 * models. Those models write their inputs into the samples they return, so a test can read back
 * the token ids, the number of spectrogram frames or the bucket size from the audio. A manager has
 * to be initialized before it synthesizes, and cleanup() takes it back to the uninitialized state.
 * The tests follow that life cycle and check the fallbacks, the refused inputs and which files are
 * fetched, using the hub's request list and the recorded log.
 */
#include "Kestrune/Shared/Download/TtsCacheDirectory.h"
#include "Kestrune/TTS/G2P/G2PModel.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Manager.h"
#include "Support/AudioFixtures.h"
#include "TTS/StyleTTS2/StyleTTS2Sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrune::styleTTS2ManagerTests {

using std::filesystem::path;
using test::AudioFixtures;
using test::styleTTS2::StyleTTS2Sandbox;
using testing::Contains;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
using Ids = std::vector<std::int32_t>;

constexpr const char* category = "StyleTTS2Manager";
// Two lower-case entries and one case-sensitive entry, the counts expected in the log line about
// the loaded cache. "hi" is left out on purpose of the text test, which needs a word for the
// model.
constexpr const char* lexicon =
    R"({"lower": {"hello": ["h", "ə", "l", "O"], "world": ["w", "ɜ", "ː", "l", "d"]},
        "caseSensitive": {"US": ["j", "u", "ɛ", "s"]}})";

// The ids the decoders were given as "ref" when alpha is 1: the first
// `count` samples.
std::vector<float> leading(const std::vector<float>& audio, std::size_t count) {
    // The audio must hold at least `count` samples, because the range is taken without a check.
    return {audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::vector<float> asFloats(const Ids& ids) {
    return {ids.begin(), ids.end()};
}

// The case is checked here, so callers interested only in the kind of error can ignore the
// returned message.
std::string failure(const std::function<void()>& operation, StyleTTS2Error::Case expected) {
    try {
        operation();
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorCase(), expected) << error.what();
        return error.what();
    }
    ADD_FAILURE() << "nothing was thrown";
    return "";
}

// A hub with every StyleTTS2 bundle and the Kokoro assets, a
// grapheme-to-phoneme model reading below the sandboxed cache.
class StyleTTS2ManagerTests : public testing::Test {
protected:
    StyleTTS2ManagerTests() {
        sandbox_.serveStyleTTS2();
        sandbox_.serveKokoro(lexicon);
    }

    // Declared before g2p_ so that the sandboxed cache folder is in force before the model can ask
    // for its directory, and stays so until the model is destroyed.
    StyleTTS2Sandbox sandbox_;
    // The directory comes from a function, which looks up the cache root when it is called instead
    // of fixing a path here.
    G2PModel g2p_{[] {
        return TtsCacheDirectory::ensure();
    }};
    const AudioFixtures& audio_ = AudioFixtures::shared();
};

TEST_F(StyleTTS2ManagerTests, SpeaksTextIpaAndTokenIdsAfterInitializing) {
    StyleTTS2Manager manager(std::nullopt, ml::MLComputeUnits::cpuOnly, g2p_);
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(failure([&] { manager.synthesize(std::string("hello"), audio_.mono16k); },
                      StyleTTS2Error::Case::notInitialized),
              "StyleTTS2 manager has not been initialized. Call initialize() first.");
    failure([&] { manager.referenceMel(audio_.mono16k); }, StyleTTS2Error::Case::notInitialized);

    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    const std::vector<std::string> logged = sandbox_.logs().messages(category);
    ASSERT_EQ(logged.size(), 3U);
    EXPECT_THAT(logged[0], StartsWith("StyleTTS2 phonemizer mirrors Kokoro: Misaki lexicon-cache "
                                      "lookup first, BART G2P TorchScript for OOV."));
    EXPECT_EQ(logged[1], "Loaded Misaki lexicon cache: 2 lower entries, 1 case-sensitive entries");
    EXPECT_EQ(logged[2], "StyleTTS2 ready (compute units: cpuOnly)");
    // A second call on a ready manager does no new work: the number of log messages stays at
    // three.
    manager.initialize();
    EXPECT_EQ(sandbox_.logs().messages(category).size(), 3U);

    // IPA: six symbols reach the synthesizer as seven ids, the pad first.
    const std::vector<float> ipa =
        manager.synthesizeIpa("h\u0259lo\u028A!", audio_.mono16k, 1.0F, 1.0F, 5);
    // h, ə, l, o, ʊ and ! are 50, 83, 54, 57, 135 and 5. The last 0 is the padding after the seven
    // ids.
    EXPECT_THAT(leading(ipa, 8), ElementsAreArray(asFloats({0, 50, 83, 54, 57, 135, 5, 0})));
    // Token ids go as they are.
    const Ids twoIds{5, 6};
    EXPECT_THAT(leading(manager.synthesize(twoIds, audio_.stereo44k, 1.0F, 1.0F, 5), 3),
                ElementsAreArray(asFloats({5, 6, 0})));
    // Text: the lexicon, then the grapheme-to-phoneme model ("hi" → hɪ).
    const std::vector<float> text =
        manager.synthesize(std::string("Hello, hi US"), audio_.mono16k, 1.0F, 1.0F, 5);
    // "Hello" gives h ə l oʊ, the comma is 3 and 16 is the space between tokens. "hi" ends in ɪ
    // (102), and "US" takes its case-sensitive entry 52, 63, 86, 61.
    const Ids expected{0, 50, 83, 54, 57, 135, 16, 3, 16, 50, 102, 16, 52, 63, 86, 61};
    EXPECT_THAT(leading(text, expected.size()), ElementsAreArray(asFloats(expected)));

    // A spoken 24 kHz recording: every sample reaches the spectrogram.
    const path spoken = sandbox_.root() / "spoken.wav";
    const path spoken24k = sandbox_.root() / "spoken24k.wav";
    test::runTool({"espeak-ng", "-w", spoken.string(), "hello there"});
    test::runTool({"sox", spoken.string(), "-r", "24000", spoken24k.string()});
    // A WAV header of 44 bytes and two bytes per mono sample turn the file size into a sample
    // count. With 300 samples per frame and one frame more, a lost tail of the recording would
    // change the result.
    const std::int64_t spokenSamples =
        static_cast<std::int64_t>(std::filesystem::file_size(spoken24k) - 44) / 2;
    EXPECT_EQ(manager.referenceMel(spoken24k).frames, spokenSamples / 300 + 1);
    EXPECT_FALSE(manager.synthesize(twoIds, spoken24k).empty());

    // A spectrogram computed once gives the same audio as the file.
    const StyleTTS2MelExtractor::Spectrogram mel = manager.referenceMel(audio_.mono16k);
    // The 16 kHz fixture comes to 24000 samples at 24 kHz, hence 81 frames.
    EXPECT_EQ(mel.frames, 24000 / 300 + 1);
    const Ids ids{0, 50, 83, 54, 57, 135, 5};
    // The ids, weights and last argument repeat those of the IPA call above, so the two results
    // must match sample for sample.
    EXPECT_EQ(manager.synthesize(ids, mel.mel, mel.frames, 1.0F, 1.0F, 5), ipa);
    // With both weights at 0 the first sample reports the frame count, 81, instead of an id.
    EXPECT_EQ(manager.synthesize(ids, mel.mel, mel.frames, 0.0F, 0.0F, 5)[0],
              static_cast<float>(mel.frames));
}

TEST_F(StyleTTS2ManagerTests, BadReferencesAndLongTextsAreRefusedAndLeaveItReady) {
    StyleTTS2Manager manager(std::nullopt, ml::MLComputeUnits::cpuAndGPU, g2p_);
    manager.initialize();
    EXPECT_THAT(sandbox_.logs().messages(category),
                Contains("StyleTTS2 ready (compute units: cpuAndGPU)"));
    const path missing = sandbox_.root() / "missing.wav";
    // A missing file, text named as a WAV, a WAV without audio and a file with only video must end
    // in the same error case.
    for (const path& reference : {missing, audio_.textAsWav, audio_.emptyWav, audio_.videoOnly}) {
        EXPECT_THAT(failure([&] { manager.synthesizeIpa("h\u0259", reference); },
                            StyleTTS2Error::Case::unsupportedReferenceAudio),
                    StartsWith("StyleTTS2 reference audio could not be loaded: "))
            << reference;
    }
    failure([&] { manager.referenceMel(audio_.emptyWav); },
            StyleTTS2Error::Case::unsupportedReferenceAudio);

    // 256 symbols and the pad: 257 ids.
    EXPECT_EQ(failure([&] { manager.synthesizeIpa(std::string(256, 'a'), audio_.mono16k); },
                      StyleTTS2Error::Case::noBucketAvailable),
              "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256).");
    EXPECT_THAT(failure([&] { manager.synthesize(std::string("###"), audio_.mono16k); },
                        StyleTTS2Error::Case::phonemizationFailed),
                HasSubstr("(input='###')"));
    EXPECT_TRUE(manager.isAvailable());

    // 57 symbols and the pad take the 64 bucket, fetched and loaded once.
    const std::string bucketListing = "/api/models/Brevanta/StyleTTS-2-coreml/tree/main/"
                                      "iteration_3/compiled/bert_fp16_t64.mlmodelc";
    // Taken before the call, since initialize() has already made requests; only the increase is
    // compared.
    const std::vector<std::string> before = sandbox_.hub().requestPaths();
    const std::vector<float> first =
        manager.synthesizeIpa(std::string(57, 'a'), audio_.mono16k, 1.0F, 1.0F, 1);
    // The test model reports its bucket size at sample 120: 58 ids were padded to 64.
    EXPECT_EQ(first[120], 64.0F);
    // 60 symbols and the pad make 61 ids, which fit the same bucket, so neither a new listing
    // request nor a new load may follow.
    manager.synthesizeIpa(std::string(60, 'a'), audio_.mono16k, 1.0F, 1.0F, 1);
    const std::vector<std::string> asked = sandbox_.hub().requestPaths();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), bucketListing),
              std::count(before.begin(), before.end(), bucketListing) + 1);
    const std::vector<std::string> storeLog = sandbox_.logs().messages("StyleTTS2ModelStore");
    EXPECT_EQ(std::count(storeLog.begin(), storeLog.end(), "Loaded bert_fp16_t64.mlmodelc"), 1);
}

TEST_F(StyleTTS2ManagerTests, CleanupReleasesAndAReinitializeNeedsNoNetwork) {
    StyleTTS2Manager manager(std::nullopt, ml::MLComputeUnits::cpuOnly, g2p_);
    manager.initialize();
    const Ids ids{4, 5};
    // The weights and the last argument are repeated after the restart below, because equal audio
    // can be expected only for equal inputs.
    const std::vector<float> before = manager.synthesize(ids, audio_.mono16k, 0.3F, 0.7F, 9);
    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    failure([&] { manager.synthesize(ids, audio_.mono16k); }, StyleTTS2Error::Case::notInitialized);

    // cleanup() leaves the downloaded files on disk, so the request count must not grow when the
    // manager is initialized again.
    const std::size_t asked = sandbox_.hub().requestPaths().size();
    manager.initialize();
    EXPECT_EQ(sandbox_.hub().requestPaths().size(), asked);
    EXPECT_EQ(manager.synthesize(ids, audio_.mono16k, 0.3F, 0.7F, 9), before);
}

TEST_F(StyleTTS2ManagerTests, AnUnreadableLexiconFallsBackToTheModel) {
    // Replaces the good lexicon served by the fixture, and has to happen before initialize()
    // fetches it.
    sandbox_.hub().setFile(test::styleTTS2::kokoroRepository, "us_lexicon_cache.json", "{broken");
    StyleTTS2Manager manager(sandbox_.root() / "models", ml::MLComputeUnits::cpuOnly, g2p_);
    manager.initialize();
    EXPECT_THAT(sandbox_.logs().messages(category),
                Contains(testing::AllOf(StartsWith("Lexicon cache load failed ("),
                                        testing::EndsWith("); falling back to G2P-only path"))));
    // "hello" now comes from the model: h ɛ l l oʊ.
    const std::vector<float> audio =
        manager.synthesize(std::string("hello"), audio_.mono16k, 1.0F, 1.0F, 2);
    // The model spells letter by letter, so both l's remain (54, 54), and e becomes ɛ (86) where
    // the lexicon had ə (83).
    EXPECT_THAT(leading(audio, 7), ElementsAreArray(asFloats({0, 50, 86, 54, 54, 57, 135})));
    // The models went below the given directory; the grapheme assets where
    // the grapheme-to-phoneme model reads them, below the default root.
    EXPECT_TRUE(std::filesystem::exists(sandbox_.root() / "models" / "styletts2" /
                                        "bert_fp16.mlmodelc" / "model.pt"));
    EXPECT_TRUE(std::filesystem::exists(sandbox_.defaultRoot() / "kokoro" / "g2p_vocab.json"));
    EXPECT_FALSE(std::filesystem::exists(sandbox_.root() / "models" / "kokoro"));
}

TEST_F(StyleTTS2ManagerTests, DownloadAndCreatePassesTheInitializationErrorOn) {
    const path empty = sandbox_.root() / "offline";
    // A process-wide switch. The sandbox destructor turns it off again, even when the test ends
    // early.
    DownloadUtils::enforceOffline = true;
    try {
        const std::unique_ptr<StyleTTS2Manager> manager =
            StyleTTS2Manager::downloadAndCreate(empty, ml::MLComputeUnits::cpuOnly);
        // FAIL leaves the test at once and throws nothing that the handler below would take for
        // the expected error.
        FAIL() << "a manager was made without its models";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorCase(), StyleTTS2Error::Case::downloadFailed);
    }
}

} // namespace kestrune::styleTTS2ManagerTests
