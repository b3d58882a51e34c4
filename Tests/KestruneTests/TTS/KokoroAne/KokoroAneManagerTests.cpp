/*
 * Drives the manager from text or phonemes to a finished WAV, with small test models in place of
 * real ones. The base fixture redirects the cache, home folder and registry address into a
 * temporary folder and a loopback hub, and derived fixtures add Mandarin assets or a downloadable
 * neural G2P model. Tests make a manager, trigger its loading through a call, and then inspect
 * header fields, samples, log messages or hub requests. Files, environment and hub contents must
 * be in place before the call that loads them.
 */
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Download/TtsCacheDirectory.h"
#include "Kestrune/TTS/G2P/G2PModel.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneManager.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"
#include "TTS/G2P/G2PTestModels.h"
#include "TTS/KokoroAne/G2P/Mandarin/MandarinPinyinDictWriter.h"
#include "TTS/KokoroAne/KokoroAneTestAssets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kestrune {
namespace {

using std::filesystem::path;
using test::EnvironmentOverride;
using testing::HasSubstr;

constexpr const char* managerRepository = "Brevanta/kokoro-82m-coreml";

// memcpy reads at any alignment, which a pointer cast would not allow. The value takes the host's
// byte order, so the WAV checks presume a little-endian machine. The caller must make sure that
// four bytes lie at the offset.
std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Samples are two bytes each after the 44-byte header, so sample 3 starts at byte 50.
std::int16_t sampleAt(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    std::int16_t value = 0;
    std::memcpy(&value, bytes.data() + 44 + 2 * index, 2);
    return value;
}

std::string readServedFile(const path& file) {
    // Binary mode keeps the body byte for byte, so the size given in the listing matches what is
    // served.
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
}

// Serves every file below `local` from the root of the hub's managerRepository,
// with the listings of its folders.
void serveAtRepositoryRoot(test::LoopbackModelHub& hub, const path& local) {
    // The root entry exists from the start, so even an empty tree gets a listing.
    std::map<std::string, nlohmann::json> listings{{"", nlohmann::json::array()}};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(local)) {
        const std::string relative = entry.path().lexically_relative(local).generic_string();
        const path parentPath = entry.path().parent_path().lexically_relative(local);
        // The parent of a top-level entry comes out as ".", while the hub's root listing has the
        // empty string as its key. Without the mapping, top-level entries would land in a listing
        // named ".".
        const std::string parent = parentPath == "." ? "" : parentPath.generic_string();
        if (entry.is_directory()) {
            listings[parent].push_back({{"type", "directory"}, {"path", relative}});
            // Gives a folder without entries an empty array as its listing, and leaves a listing
            // that already exists untouched.
            listings.try_emplace(relative, nlohmann::json::array());
        } else {
            const std::string body = readServedFile(entry.path());
            listings[parent].push_back(
                {{"type", "file"}, {"path", relative}, {"size", body.size()}});
            hub.setFile(managerRepository, relative, body);
        }
    }
    // Sent only after the walk, because a folder's listing is complete only once all of its
    // entries have been visited.
    for (const auto& [folder, listing] : listings) {
        hub.setListing(managerRepository, folder, listing.dump());
    }
}

// The three variant folders in a sandboxed cache; a loopback hub that has
// nothing else; the English neural model reading an empty folder.
class KokoroAneManagerTests : public testing::Test {
protected:
    // The members are initialised before this body runs, so the hub and the environment overrides
    // are already active. An override set in the process is cleared so that the registry address
    // comes from the environment.
    KokoroAneManagerTests() {
        ModelRegistry::restoreBaseURLOverride(std::nullopt);
        std::filesystem::remove_all(root_);
        hub_.setListing(managerRepository, "", "[]");
        // The English voice lies directly in the variant's folder, the Japanese one in a voices
        // subfolder.
        test::writeKokoroTestVariant(models_ / "kokoro-82m-coreml" / "ANE", {"af_heart.bin"});
        test::writeKokoroTestVariant(models_ / "kokoro-82m-coreml" / "ANE-ja",
                                     {"voices/jf_alpha.bin"});
    }
    // The body runs before the members are destroyed, so the saved override is put back first and
    // the environment variables follow in reverse order of declaration.
    ~KokoroAneManagerTests() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        std::filesystem::remove_all(root_);
    }

    // The manager gets the address of the fixture's G2P model, so it must not outlive the fixture.
    KokoroAneManager manager(KokoroAneVariant variant) {
        return KokoroAneManager(variant, std::nullopt, models_, {}, nullptr, &g2p_);
    }

    // The order of declaration matters from here on. The override is saved before the constructor
    // clears it, root_ comes before the paths built from it, and hub_ before the variable that
    // needs its address.
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    const path root_ = test::temporaryTestFolder("root");
    const path models_ = root_ / "models";
    test::LoopbackModelHub hub_;
    EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    EnvironmentOverride cacheHome_{"XDG_CACHE_HOME", (root_ / "cache").string()};
    EnvironmentOverride home_{"HOME", (root_ / "home").string()};
    G2PModel g2p_{[this] {
        return root_ / "g2p-cache";
    }};
};

TEST_F(KokoroAneManagerTests, JapaneseTakesPhonemesOnlyAndIsNotNormalised) {
    KokoroAneManager japanese = manager(KokoroAneVariant::japanese);
    // Constructing a manager loads nothing; the store is loaded by the first synthesis or by
    // initialize.
    EXPECT_FALSE(japanese.isAvailable());
    const std::string expected =
        "KokoroAne input processing failed: Japanese variant has no text G2P frontend; call "
        "synthesizeFromPhonemes(_:voice:speed:) with pre-computed IPA.";
    EXPECT_EQ(test::kokoroFailure([&] { japanese.phonemes("konnichiwa"); },
                                  KokoroAneError::Case::inputProcessingFailed),
              expected);
    EXPECT_EQ(test::kokoroFailure([&] { japanese.synthesize("konnichiwa", std::nullopt, 1.0F); },
                                  KokoroAneError::Case::inputProcessingFailed),
              expected);

    // "abc": tokens 0 1 2 3 0; durations 1 (speed x 1) then row 3's 0.003 -> 1 each.
    const std::vector<std::uint8_t> wav =
        japanese.synthesizeFromPhonemes("abc", std::nullopt, 1.0F);
    // Synthesis loaded the store by itself, without a call to initialize.
    EXPECT_TRUE(japanese.isAvailable());
    // Five tokens, the two enclosing zeros included, last one frame each.
    const std::size_t samples = 5 * test::kokoroTestSamplesPerFrame;
    ASSERT_EQ(wav.size(), 44 + 2 * samples);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes, so it is the 36 remaining header bytes plus
    // the data.
    EXPECT_EQ(u32At(wav, 4), 36 + 2 * samples);
    EXPECT_EQ(u32At(wav, 24), 24000U);
    // 24000 samples per second at 2 bytes each make 48000, which holds only for 16-bit mono.
    EXPECT_EQ(u32At(wav, 28), 48000U);
    EXPECT_EQ(u32At(wav, 40), 2 * samples);
    // The product is 8191.75, so the conversion cuts off the fraction instead of rounding.
    EXPECT_EQ(sampleAt(wav, 0), 8191); // 0.25 x 32767, not normalised

    japanese.cleanup();
    EXPECT_FALSE(japanese.isAvailable());
}

TEST_F(KokoroAneManagerTests, EnglishPhonemesAreNormalisedAndCountCharactersBeforeDropping) {
    KokoroAneManager english = manager(KokoroAneVariant::english);
    const std::vector<std::uint8_t> wav = english.synthesizeFromPhonemes("ab", std::nullopt, 1.0F);
    // The same constant signal that gives 8191 for Japanese reaches full scale here, because the
    // peak is scaled to 1.
    EXPECT_EQ(sampleAt(wav, 0), 32767);

    // Unknown characters are dropped from the ids, but "a!!" still counts 3:
    // the voice row 2 (0.002 per float) is used; 510 pass, 511 fail.
    const KokoroAneSynthesisResult dropped =
        english.synthesizeFromPhonemesDetailed("a!!", std::nullopt, 1.0F);
    // The encoder gets the kept ids and the two enclosing zeros: 1 + 2 here, and 0 + 2 for the
    // text made only of unknown characters.
    EXPECT_EQ(dropped.encoderTokens, 3);
    // Although every character is dropped, the limit applies to the 510 that came in, which is
    // exactly the maximum.
    const KokoroAneSynthesisResult longest =
        english.synthesizeFromPhonemesDetailed(std::string(510, '!'), std::nullopt, 1.0F);
    EXPECT_EQ(longest.encoderTokens, 2);
    EXPECT_EQ(test::kokoroFailure(
                  [&] {
                      english.synthesizeFromPhonemesDetailed(std::string(511, 'a'), std::nullopt,
                                                             1.0F);
                  },
                  KokoroAneError::Case::phonemeSequenceTooLong),
              "KokoroAne phoneme sequence has 511 characters (max 510).");
}

TEST_F(KokoroAneManagerTests, TheDefaultVoiceCanBeReplaced) {
    KokoroAneManager english = manager(KokoroAneVariant::english);
    // The name is not checked here; a voice that does not exist shows up only when synthesis needs
    // it.
    english.setDefaultVoice("am_missing");
    // Not on disk and not on the hub.
    EXPECT_ANY_THROW(english.synthesizeFromPhonemes("ab", std::nullopt, 1.0F));
    // A voice given with the call takes precedence over the default, and the failure before it
    // leaves the manager usable.
    EXPECT_NO_THROW(english.synthesizeFromPhonemes("ab", std::string("af_heart"), 1.0F));
}

TEST_F(KokoroAneManagerTests, EnglishWithoutLexiconWarnsAndUsesTheNeuralModelOnly) {
    const EnvironmentOverride ci("CI", "1");
    // No models at all: the store cannot load, so there is no vocabulary.
    KokoroAneManager english(KokoroAneVariant::english, std::nullopt, root_ / "empty", {}, nullptr,
                             &g2p_);
    // The custom entry answers for "hello" by itself, so the call succeeds although neither the
    // lexicon nor the neural model can be had.
    english.setEnglishCustomLexicon({{"hello", "abc"}});
    const auto logs = test::RecordingLogSink::install();
    EXPECT_EQ(english.phonemes("hello"), "abc");
    const std::vector<std::string> warnings = logs.sink().messages("KokoroAneManager");
    // Exactly one warning per call. The reason in its parentheses depends on what failed, so only
    // the text around it is compared.
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_THAT(warnings[0], testing::StartsWith("English lexicon unavailable ("));
    EXPECT_THAT(warnings[0], testing::EndsWith("); using BART G2P only"));
    // Not kept: the next call tries again.
    EXPECT_EQ(english.phonemes("hello"), "abc");
    // A second warning shows that the fallback phonemizer was not cached: the lexicon is looked
    // for again on each call.
    EXPECT_EQ(logs.sink().messages("KokoroAneManager").size(), 2U);
}

TEST_F(KokoroAneManagerTests, EnglishLexiconFromTheCacheIsKeptUntilTheCustomLexiconChanges) {
    const EnvironmentOverride ci("CI", "1");
    // The lexicon lies in the default models folder below the cache root.
    const path lexicon =
        root_ / "cache" / "kestrune" / "Models" / "kokoro" / "us_lexicon_cache.json";
    test::writeKokoroTestFile(lexicon, R"({"lower": {"world": ["a", "b"]}, "caseSensitive": {}})");
    KokoroAneManager english = manager(KokoroAneVariant::english);
    const std::string first = english.phonemes("world");
    EXPECT_THAT(first, testing::StartsWith("a"));

    // The phonemizer is kept: the file is not read again.
    std::filesystem::remove(lexicon);
    // The file is gone and the hub does not offer it, so the same answer can come only from what
    // was kept in memory.
    EXPECT_EQ(english.phonemes("world"), first);

    english.setEnglishCustomLexicon({{"world", "zz"}});
    // Were the kept phonemizer still in use, this would give the earlier result; setting a custom
    // lexicon has to take effect on the next call.
    EXPECT_EQ(english.phonemes("world"), "zz");
}

// Adds the Mandarin folder to the sandbox. The base constructor has already emptied the root, so
// files written here survive.
class KokoroAneMandarinManagerTests : public KokoroAneManagerTests {
protected:
    KokoroAneMandarinManagerTests() {
        const path folder = models_ / "kokoro-82m-coreml" / "ANE-zh";
        test::writeKokoroTestVariant(folder, {"voices/zf_001.bin"});
        // Writing the placeholder creates the .mlmodelc folder, so the path exists although no
        // usable model is inside.
        test::writeKokoroTestFile(folder / "g2pw" / "g2pw.mlmodelc" / "placeholder", "");
        test::PinyinDictBytes singles;
        // U+4F60 is 你, the one character this dictionary can read.
        test::appendPinyinSingle(singles, 0x4F60, {"n\u01d0"});
        test::writeBinaryFile(folder / "g2p" / "pinyin_single.bin", singles);
        // A file without records is a valid empty dictionary, whereas a missing file would make
        // the loader throw.
        test::writeBinaryFile(folder / "g2p" / "pinyin_phrases.bin", {});
    }
};

TEST_F(KokoroAneMandarinManagerTests, LatinTextIsTakenAsPhonemesAndHanziGoesThroughTheFrontEnd) {
    KokoroAneManager mandarin = manager(KokoroAneVariant::mandarin);
    // Text without hanzi comes back unchanged, its space included.
    EXPECT_EQ(mandarin.phonemes("ab c"), "ab c");
    // Shows only that the front end replaced the character; the exact phonemes are not pinned
    // here.
    EXPECT_NE(mandarin.phonemes("\u4f60"), "\u4f60");
    const std::vector<std::uint8_t> wav = mandarin.synthesize("ab", std::nullopt, 1.0F);
    // Full scale means that Mandarin output is normalised like English.
    EXPECT_EQ(sampleAt(wav, 0), 32767);
}

// An English manager whose neural G2P model reads what the downloader puts
// in the sandboxed cache, with "CI" unset: a model that cannot load is an
// error, not a word left out.
class KokoroAneEnglishInitializeTests : public KokoroAneManagerTests {
protected:
    // The neural model's files as the hub serves them: an echo model reading
    // c, a, b back as k, æ, b.
    void serveNeuralModel() {
        // The staging folder lies outside the cache, so the manager can get these files only by
        // downloading them from the hub.
        const path staging = root_ / "hub-g2p";
        test::g2p::placeModel(test::g2p::englishEncoder(), staging / "G2PEncoder.mlmodelc");
        test::g2p::placeModel(test::g2p::englishEchoDecoder(1, 2), staging / "G2PDecoder.mlmodelc");
        // "cab" becomes the ids 10, 11, 12. The echo model answers 110, 111, 112, which this table
        // reads back as "kæb".
        const nlohmann::json vocabulary{{"grapheme_to_id", {{"c", 10}, {"a", 11}, {"b", 12}}},
                                        {"id_to_phoneme",
                                         {{"0", "PAD"},
                                          {"1", "BOS"},
                                          {"2", "EOS"},
                                          {"3", "UNK"},
                                          {"110", "k"},
                                          {"111", "\u00e6"},
                                          {"112", "b"}}}};
        test::writeKokoroTestFile(staging / "g2p_vocab.json", vocabulary.dump());
        serveAtRepositoryRoot(hub_, staging);
    }

    // Tells whether the hub was asked for a file, whether or not it had one to give. The path must
    // match completely.
    bool requested(const std::string& file) const {
        const std::vector<std::string> paths = hub_.requestPaths();
        return std::find(paths.begin(), paths.end(),
                         test::LoopbackModelHub::filePath(managerRepository, file)) != paths.end();
    }

    // Declared before the model and the manager, so CI is already unset when they are built.
    const EnvironmentOverride ci_{"CI", std::nullopt};
    // The folder comes from the cache directory function, which follows the sandboxed
    // XDG_CACHE_HOME of the base fixture. The model thus looks where the downloads are placed.
    G2PModel neural_{[] {
        return TtsCacheDirectory::ensure();
    }};
    // Holds a pointer to neural_ and is declared after it, so it is destroyed first.
    KokoroAneManager english_{
        KokoroAneVariant::english, std::nullopt, models_, {}, nullptr, &neural_};
};

TEST_F(KokoroAneEnglishInitializeTests,
       ANeuralModelThatCannotLoadEndsInitializeAndEveryUnknownWord) {
    // The hub has no neural model files in this test, so initialize has to fail at that step.
    EXPECT_ANY_THROW(english_.initialize());
    // The store loaded first and stays loaded; the lexicon comes after the
    // neural model and was never asked for.
    EXPECT_TRUE(english_.isAvailable());
    // The absent request fixes the order of loading. If the lexicon moved ahead of the neural
    // model, the hub would have seen it.
    EXPECT_FALSE(requested("us_lexicon_cache.json"));

    english_.setEnglishCustomLexicon({{"hello", "abc"}});
    EXPECT_EQ(english_.phonemes("hello"), "abc");
    // "hello" is in the custom lexicon but "cab" needs the neural model, so one such word fails
    // the whole text.
    EXPECT_THROW(english_.phonemes("hello cab"), G2PModelError);

    // Under CI the same word is left out instead.
    const EnvironmentOverride ci("CI", "");
    // CI is set to an empty string, which still counts as set. The dropped word leaves no trailing
    // space.
    EXPECT_EQ(english_.phonemes("hello cab"), "abc");
}

TEST_F(KokoroAneEnglishInitializeTests, FetchesAndLoadsTheNeuralModelTheLexiconAndPreloadedVoices) {
    serveNeuralModel();
    // The two words of the later text take different paths: "world" is found in this lexicon,
    // while "cab" is not and goes to the neural model.
    hub_.setFile(managerRepository, "us_lexicon_cache.json",
                 R"({"lower": {"world": ["w", "\u0259"]}, "caseSensitive": {}})");
    hub_.setFile(managerRepository, "ANE/af_bella.bin", test::kokoroTestVoicePack());

    // Voices named here are fetched during initialize, so the file must exist before any synthesis
    // asks for it.
    english_.initialize({"af_bella"});

    EXPECT_TRUE(english_.isAvailable());
    const path kokoro = TtsCacheDirectory::ensure() / "Models" / "kokoro";
    for (const char* file : {"g2p_vocab.json", "G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc",
                             "us_lexicon_cache.json"}) {
        EXPECT_TRUE(std::filesystem::exists(kokoro / file)) << file;
    }
    // Voice packs go into the variant's own folder below models_, while the G2P files above go
    // into the shared cache.
    EXPECT_TRUE(std::filesystem::exists(models_ / "kokoro-82m-coreml" / "ANE" / "af_bella.bin"));
    // Each word's phonemes are joined without gaps, and one space separates the words: wə from the
    // lexicon, kæb from the echo model.
    EXPECT_EQ(english_.phonemes("world cab"), "w\u0259 k\u00e6b");
    EXPECT_NO_THROW(english_.synthesizeFromPhonemes("ab", std::string("af_bella"), 1.0F));
}

// A tail that returns no samples: the WAV is the header alone.
TEST_F(KokoroAneManagerTests, NoSamplesGiveTheFortyFourByteHeaderWhetherNormalisedOrNot) {
    // Starts from the regular tail stage and replaces only its source, so the inputs and the
    // output name still fit the chain.
    test::TestModel silentTail = test::kokoroTestStage(KokoroAneStage::tail);
    silentTail.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"audio": torch.zeros(1, 0)}
)";
    // English scales by the peak and Japanese does not. An empty signal has no peak, so both paths
    // must cope with zero samples.
    for (const KokoroAneVariant variant : {KokoroAneVariant::english, KokoroAneVariant::japanese}) {
        SCOPED_TRACE(std::string(toRawValue(variant)));
        const path bundle = models_ / "kokoro-82m-coreml" /
                            (variant == KokoroAneVariant::english ? "ANE" : "ANE-ja") /
                            std::string(bundleName(KokoroAneStage::tail));
        // The fixture already wrote a regular tail here. Removing it first keeps its files out of
        // the new bundle.
        std::filesystem::remove_all(bundle);
        test::writeTorchTestModel(bundle, silentTail);

        // Made after the bundle was replaced, so that this manager loads the silent tail.
        KokoroAneManager kokoro = manager(variant);
        EXPECT_TRUE(
            kokoro.synthesizeFromPhonemesDetailed("ab", std::nullopt, 1.0F).samples.empty());
        const std::vector<std::uint8_t> wav =
            kokoro.synthesizeFromPhonemes("ab", std::nullopt, 1.0F);
        ASSERT_EQ(wav.size(), 44U);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        // With no data the RIFF size is just the 36 header bytes that follow it.
        EXPECT_EQ(u32At(wav, 4), 36U);
        EXPECT_EQ(u32At(wav, 24), 24000U);
        EXPECT_EQ(u32At(wav, 28), 48000U);
        // The tag of the data chunk still stands in front of its zero length, so the header is
        // complete.
        EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
        EXPECT_EQ(u32At(wav, 40), 0U);
    }
}

} // namespace
} // namespace kestrune
