/*
 * Checks how a KokoroAneModelStore loads its models, vocabulary and voices, hands them out and
 * drops them again, using small assets on disk and a loopback hub. Each test works on a variant
 * folder written for it, makes a store over the models folder, calls loadIfNeeded and then reads
 * through the accessors, which are expected to throw modelNotLoaded before a load and after a
 * cleanup. The fixture redirects process-wide registry settings, so the order in which it saves,
 * changes and restores them matters. A derived fixture adds a tiny pinyin dictionary for the
 * Mandarin front end, which is built on first request rather than during the load.
 */
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinCustomLexicon.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "Kestrune/TTS/KokoroAne/Pipeline/KokoroAneModelStore.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"
#include "TTS/KokoroAne/G2P/Mandarin/MandarinPinyinDictWriter.h"
#include "TTS/KokoroAne/KokoroAneTestAssets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace kokoroAneModelStoreTests {

using std::filesystem::path;
using test::EnvironmentOverride;
using test::LoopbackModelHub;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

// The hub is keyed by this full name, while the local folder in variantFolder uses only the part
// after the slash.
constexpr const char* repository = "Brevanta/kokoro-82m-coreml";
constexpr const char* category = "KokoroAneModelStore";

// Models folders in a temporary folder; a loopback hub that lists nothing
// and has no files, so a download finds nothing and touches no network.
class KokoroAneModelStoreTests : public testing::Test {
protected:
    // The members are already set up here, so the earlier override is saved before this body
    // clears it. Removing root_ first keeps files left by an aborted run from satisfying a load.
    KokoroAneModelStoreTests() {
        ModelRegistry::restoreBaseURLOverride(std::nullopt);
        std::filesystem::remove_all(root_);
        hub_.setListing(repository, "", "[]");
        hub_.setListing(repository, "ANE", "[]");
        hub_.setListing(repository, "ANE-zh", "[]");
    }
    // This body runs before the members are destroyed, so the environment variables are still
    // redirected while the override is put back. They are undone afterwards, in reverse order of
    // declaration.
    ~KokoroAneModelStoreTests() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        std::filesystem::remove_all(root_);
    }

    path variantFolder(const std::string& name) const {
        return models_ / "kokoro-82m-coreml" / name;
    }

    // Must stay a member initialised before the constructor body runs, or it would save the
    // cleared value instead of the caller's.
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    const path root_ = test::temporaryTestFolder("root");
    const path models_ = root_ / "models";
    // Declared before registry_, which reads its base URL, and therefore also destroyed after it.
    LoopbackModelHub hub_;
    EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    // Points the cache into root_, so whatever is cached there goes away with the folder.
    EnvironmentOverride cacheHome_{"XDG_CACHE_HOME", (root_ / "cache").string()};
    EnvironmentOverride httpsProxy_{"https_proxy", std::nullopt};
    EnvironmentOverride httpProxy_{"http_proxy", std::nullopt};
    EnvironmentOverride token_{"HF_TOKEN", std::nullopt};
};

TEST_F(KokoroAneModelStoreTests, LoadsTheSevenStagesTheVocabularyAndTheDefaultVoiceOnce) {
    test::writeKokoroTestVariant(variantFolder("ANE"), {"af_heart.bin"});
    const auto logs = test::RecordingLogSink::install();
    KokoroAneModelStore store(models_, KokoroAneComputeUnits::defaultUnits(),
                              KokoroAneVariant::english);
    EXPECT_FALSE(store.isLoaded());

    store.loadIfNeeded();
    EXPECT_TRUE(store.isLoaded());
    EXPECT_EQ(store.vocabulary().map().size(), 27U);
    // The noise stage is the one checked for a GPU setting under the default units; albert is
    // expected on the Neural Engine.
    EXPECT_EQ(store.model(KokoroAneStage::noise).configuration(),
              (ml::MLModelConfiguration{ml::MLComputeUnits::cpuAndGPU, true}));
    EXPECT_EQ(store.model(KokoroAneStage::albert).configuration(),
              (ml::MLModelConfiguration{ml::MLComputeUnits::cpuAndNeuralEngine, true}));
    EXPECT_EQ(store.model(KokoroAneStage::tail).folder(),
              variantFolder("ANE") / "KokoroTail.mlmodelc");

    const std::vector<std::string> messages = logs.sink().messages(category);
    // Eleven is one opening line, seven stage lines, one total, one vocabulary line and one voice
    // line. The stage lines take indexes 1 to 7 in chain order, which puts noise, the fifth stage,
    // at index 5.
    ASSERT_EQ(messages.size(), 11U);
    EXPECT_EQ(messages[0], "Loading 7 KokoroAne TorchScript models from " +
                               variantFolder("ANE").string() + "...");
    EXPECT_THAT(messages[1],
                testing::MatchesRegex("  loaded KokoroAlbert\\.mlmodelc in [0-9]+ ms"));
    EXPECT_THAT(messages[5], HasSubstr("  loaded KokoroNoise_v2.mlmodelc in "));
    EXPECT_THAT(messages[8],
                testing::MatchesRegex("All 7 KokoroAne models loaded in [0-9]+\\.[0-9][0-9]s"));
    EXPECT_EQ(messages[9], "Loaded vocab (27 entries)");
    EXPECT_EQ(messages[10], "Loaded voice pack 'af_heart'");

    store.loadIfNeeded();
    // An unchanged count shows that the second call loaded nothing again.
    EXPECT_EQ(logs.sink().messages(category).size(), 11U);
    // The default voice is cached: removing its file changes nothing.
    std::filesystem::remove(variantFolder("ANE") / "af_heart.bin");
    EXPECT_EQ(store.voicePack("af_heart").storage()[256], 0.001F);
}

TEST_F(KokoroAneModelStoreTests, AMissingTailKeepsNothing) {
    // The third argument names the stage to leave out; the other six are on disk and could be
    // loaded.
    test::writeKokoroTestVariant(variantFolder("ANE"), {"af_heart.bin"}, KokoroAneStage::tail);
    KokoroAneModelStore store(models_, {}, KokoroAneVariant::english);

    // The hub has no tail either: the downloader's error passes through.
    EXPECT_ANY_THROW(store.loadIfNeeded());
    EXPECT_FALSE(store.isLoaded());
    // Albert's own files are present, so this failure shows that a partly successful load is
    // discarded as a whole. The same error case serves models, vocabulary and voices, and only the
    // quoted name tells them apart.
    EXPECT_EQ(test::kokoroFailure([&] { store.model(KokoroAneStage::albert); },
                                  KokoroAneError::Case::modelNotLoaded),
              "KokoroAne model 'KokoroAlbert.mlmodelc' not loaded. Call initialize() first.");
    EXPECT_EQ(
        test::kokoroFailure([&] { store.vocabulary(); }, KokoroAneError::Case::modelNotLoaded),
        "KokoroAne model 'vocab.json' not loaded. Call initialize() first.");
    EXPECT_THAT(test::kokoroFailure([&] { store.voicePack("af_heart"); },
                                    KokoroAneError::Case::modelNotLoaded),
                HasSubstr("'voice pack (repo not initialized)'"));
}

TEST_F(KokoroAneModelStoreTests, AMissingDefaultVoiceKeepsTheModels) {
    test::writeKokoroTestVariant(variantFolder("ANE-ja"), {"voices/jf_alpha.bin"});
    KokoroAneModelStore store(models_, {}, KokoroAneVariant::japanese);
    store.loadIfNeeded();
    ASSERT_TRUE(store.isLoaded());

    // A short voice file is refused; the pack is not cached.
    test::writeKokoroTestFile(variantFolder("ANE-ja") / "voices" / "jf_short.bin", "abcd");
    test::kokoroFailure([&] { store.voicePack("jf_short"); },
                        KokoroAneError::Case::invalidVoicePack);
    // The store is loaded at this point, so the refusal comes from its variant and not from a
    // missing load.
    EXPECT_EQ(test::kokoroFailure([&] { store.mandarinG2PPipeline(); },
                                  KokoroAneError::Case::inputProcessingFailed),
              "KokoroAne input processing failed: Mandarin G2P requested on a non-mandarin store");
}

TEST_F(KokoroAneModelStoreTests, CleanupDropsEverythingAndALaterLoadReloads) {
    test::writeKokoroTestVariant(variantFolder("ANE"), {"af_heart.bin", "am_other.bin"});
    KokoroAneModelStore store(models_, KokoroAneComputeUnits::cpuOnly(), KokoroAneVariant::english);
    store.loadIfNeeded();
    // Puts a voice other than the default one into the store, so that cleanup has something extra
    // to drop.
    store.voicePack("am_other");

    store.cleanup();
    EXPECT_FALSE(store.isLoaded());
    // The file is still on disk and the pack had been read before, so neither a cached copy nor a
    // fresh read may answer once the store is unloaded.
    test::kokoroFailure([&] { store.voicePack("am_other"); }, KokoroAneError::Case::modelNotLoaded);
    test::kokoroFailure([&] { store.model(KokoroAneStage::vocoder); },
                        KokoroAneError::Case::modelNotLoaded);

    store.loadIfNeeded();
    EXPECT_TRUE(store.isLoaded());
    // The units given to the constructor survive cleanup and apply to the second load too.
    EXPECT_EQ(store.model(KokoroAneStage::vocoder).configuration().computeUnits,
              ml::MLComputeUnits::cpuOnly);
}

// Adds the Mandarin voice and dictionary files before a test makes its store. The dictionary has
// four single characters and two phrases, the numbers that the summary log line is checked
// against.
class KokoroAneMandarinStoreTests : public KokoroAneModelStoreTests {
protected:
    KokoroAneMandarinStoreTests() {
        const path folder = variantFolder("ANE-zh");
        test::writeKokoroTestVariant(folder, {"voices/zf_001.bin"});
        // The g2pw model folder exists but holds just an empty file. The summary line is still
        // expected to say g2pw=off.
        test::writeKokoroTestFile(folder / "g2pw" / "g2pw.mlmodelc" / "placeholder", "");
        test::PinyinDictBytes singles;
        test::appendPinyinSingle(singles, 0x4F60, {"n\u01d0"});              // 你
        // Two readings for one character; the phrase entry below settles on the first of them for
        // this pair.
        test::appendPinyinSingle(singles, 0x597D, {"h\u01ceo", "h\u00e0o"}); // 好
        test::appendPinyinSingle(singles, 0x4E2D, {"zh\u014dng"});           // 中
        test::appendPinyinSingle(singles, 0x6587, {"w\u00e9n"});             // 文
        test::writeBinaryFile(folder / "g2p" / "pinyin_single.bin", singles);
        test::PinyinDictBytes phrases;
        // A phrase carries one syllable for each of its characters.
        test::appendPinyinPhrase(phrases, "\u4f60\u597d", {"n\u01d0", "h\u01ceo"});
        test::appendPinyinPhrase(phrases, "\u4e2d\u6587", {"zh\u014dng", "w\u00e9n"});
        test::writeBinaryFile(folder / "g2p" / "pinyin_phrases.bin", phrases);
    }
};

TEST_F(KokoroAneMandarinStoreTests, BuildsTheFrontEndOnceWithoutTheOptionalParts) {
    KokoroAneModelStore store(models_, {}, KokoroAneVariant::mandarin);
    test::kokoroFailure([&] { store.mandarinG2PPipeline(); }, KokoroAneError::Case::modelNotLoaded);
    store.loadIfNeeded();
    // Jieba tables that do not parse.
    test::writeKokoroTestFile(variantFolder("ANE-zh") / "g2p" / "jieba_hmm_start.bin", "x");
    test::writeKokoroTestFile(variantFolder("ANE-zh") / "g2p" / "jieba_hmm_trans.bin", "x");
    test::writeKokoroTestFile(variantFolder("ANE-zh") / "g2p" / "jieba_hmm_emit.bin", "x");

    const auto logs = test::RecordingLogSink::install();
    const MandarinG2P pipeline = store.mandarinG2PPipeline();
    EXPECT_EQ(pipeline.phonemize("\u4f60\u597d"),
              store.mandarinG2PPipeline().phonemize("\u4f60\u597d"));
    const std::vector<std::string> messages = logs.sink().messages(category);
    EXPECT_THAT(messages, Contains(testing::StartsWith("Jieba HMM tables failed to parse (")));
    EXPECT_THAT(messages,
                Contains("Loaded Mandarin G2P (phrases=2, singles=4, jieba=false, g2pw=off)"));
    // The pipeline was requested twice above, yet the summary appears once: the second request
    // reuses what the first one built.
    EXPECT_EQ(
        std::count_if(messages.begin(), messages.end(),
                      [](const std::string& m) { return m.starts_with("Loaded Mandarin G2P"); }),
        1);
}

TEST_F(KokoroAneMandarinStoreTests, TheCustomLexiconReachesThePipelineBeforeAndAfterItIsBuilt) {
    KokoroAneModelStore store(models_, {}, KokoroAneVariant::mandarin);
    store.loadIfNeeded();
    // Set while no pipeline exists yet. Both syllables get tone 4, whereas the dictionary has
    // tones 1 and 2 for the same phrase, so the lexicon has to change the phonemes.
    store.setMandarinCustomLexicon(MandarinCustomLexicon::parse("\u4e2d\u6587 zhong4 wen4\n"));
    const std::string before = store.mandarinG2PPipeline().phonemize("\u4e2d\u6587");
    EXPECT_FALSE(store.mandarinG2PPipeline().customLexicon().isEmpty());

    // The pipeline has been built by now. An empty lexicon must reach it as well, which brings the
    // dictionary reading back and makes the two results differ.
    store.setMandarinCustomLexicon(MandarinCustomLexicon::empty());
    const std::string after = store.mandarinG2PPipeline().phonemize("\u4e2d\u6587");
    EXPECT_TRUE(store.mandarinG2PPipeline().customLexicon().isEmpty());
    EXPECT_NE(before, after);

    store.cleanup();
    test::kokoroFailure([&] { store.mandarinG2PPipeline(); }, KokoroAneError::Case::modelNotLoaded);
}

} // namespace kokoroAneModelStoreTests
} // namespace
} // namespace kestrune
