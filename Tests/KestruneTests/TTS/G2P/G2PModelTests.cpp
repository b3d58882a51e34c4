/*
 * Drives G2PModel with a JSON vocabulary and tiny TorchScript models written into a cache folder
 * of the test's own. Files are read at the first phonemize() or ensureModelsAvailable() that
 * succeeds and are then kept, so a test places its files first and takes a new model when it
 * changes them after a successful load. The decoders check the inputs they get and answer with
 * encoder ids or a scripted table, which makes the phonemes returned a record of what the model
 * passed on.
 */
#include "Kestrune/ML/MLModelError.h"
#include "Kestrune/TTS/G2P/G2PModel.h"
#include "Support/EnvironmentOverride.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"
#include "TTS/G2P/G2PTestModels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {
namespace g2PModelTests {

using Phonemes = std::optional<std::vector<std::string>>;
using test::EnvironmentOverride;
using test::g2p::StepScores;
using testing::HasSubstr;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Graphemes c a t é have the ids 10 to 13; "ab" is not one grapheme. Ids
// 100 to 199 read back as "<id - 100>", so an echo decoder shows every
// encoder id; 4 to 9 and "+7" name the table decoders' tokens.
nlohmann::json vocabulary() {
    // The loop stops at 198 because 199 is the token an echo decoder picks when its input check
    // fails: a wrong start id, position or mask then shows as "BAD" in the result.
    nlohmann::json phonemes = nlohmann::json::object();
    for (int id = 100; id < 199; ++id) {
        phonemes[std::to_string(id)] = "<" + std::to_string(id - 100) + ">";
    }
    phonemes["199"] = "BAD";
    phonemes["0"] = "PAD";
    phonemes["1"] = "BOS";
    phonemes["2"] = "EOS";
    phonemes["3"] = "UNK";
    phonemes["4"] = "T4";
    phonemes["5"] = "AH";
    phonemes["6"] = "B";
    // Token 7 is expected to read as "C", so the signed key "+7" has to be parsed as 7, while
    // "07x" below must not be taken for the same id. Id 8 is left without an entry on purpose of
    // the dropped-token case.
    phonemes["+7"] = "C";
    phonemes["07x"] = "IGNORED";
    phonemes["9"] = "N9";
    // If the two-letter key "ab" were ever matched, its id 50 would come back from an echo decoder
    // as "<50>".
    return {{"grapheme_to_id", {{"c", 10}, {"a", 11}, {"t", 12}, {"\u00e9", 13}, {"ab", 50}}},
            {"id_to_phoneme", phonemes}};
}

// A cache root with Models/kokoro in it, a model reading below it, and "CI"
// unset unless a test sets it.
class G2PModelTests : public testing::Test {
protected:
    // Clears what an earlier run may have left behind, since a leftover vocabulary or model would
    // spoil the tests for missing files.
    G2PModelTests() {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(folder_);
    }
    ~G2PModelTests() override { std::filesystem::remove_all(root_); }

    void writeVocabulary(const std::string& text) const {
        // The stream is a temporary, so the file is closed and complete at the end of this
        // statement, before a model reads it. Opening it replaces the former content.
        std::ofstream(folder_ / "g2p_vocab.json") << text;
    }
    void place(const test::TestModel& encoder, const test::TestModel& decoder) const {
        test::g2p::placeModel(encoder, folder_ / "G2PEncoder.mlmodelc");
        test::g2p::placeModel(decoder, folder_ / "G2PDecoder.mlmodelc");
    }
    // The table decoder expects 1 as the start id, which fits vocabulary() because that names no
    // special ids of its own.
    void placeTable(const std::vector<StepScores>& table) const {
        writeVocabulary(vocabulary().dump());
        place(test::g2p::englishEncoder(), test::g2p::englishTableDecoder(table));
    }

    const std::filesystem::path root_ = test::temporaryTestFolder("cache");
    const std::filesystem::path folder_ = root_ / "Models" / "kokoro";
    // Needed on build machines that set the variable: there a missing file would make phonemize()
    // return nullopt where a test expects an exception.
    EnvironmentOverride ci_{"CI", std::nullopt};
    G2PModel model_{[this] {
        return root_;
    }};
};

// The first word is encoded as 1, 10, 11, 12, 13, 11, 3, 3, 2. At decoder length 1 the echo
// decoder reads the 10 and picks token 110, which is "<10>"; at length 8 it reads the 2 and stops,
// leaving seven phonemes. The escape takes exactly four hex digits, so the letters after it stay
// separate.
TEST_F(G2PModelTests, EncoderSeesBosGraphemeIdsUnknownsAndEosAndTheDecoderItsSpecifiedInputs) {
    writeVocabulary(vocabulary().dump());
    place(test::g2p::englishEncoder(), test::g2p::englishEchoDecoder(1, 2));

    // "e" + combining acute is canonically "é"; "ab" is no grapheme key and
    // "z" no grapheme at all, so b and z are unknown (3).
    EXPECT_EQ(model_.phonemize("cate\u0301abz"),
              Phonemes({"<10>", "<11>", "<12>", "<13>", "<11>", "<3>", "<3>"}));
    // An empty word is [bos, eos]: eos comes first and nothing is produced.
    EXPECT_EQ(model_.phonemize(""), std::nullopt);
    // Nothing is lower-cased.
    EXPECT_EQ(model_.phonemize("Cat"), Phonemes({"<3>", "<11>", "<12>"}));
}

// The ids differ from the 1, 2 and 3 used when the vocabulary names none. "caqx" becomes 40, 10,
// 11, 42, 43, 41, and the decoder answers "BAD" unless both its own ids and the encoder's start
// with 40.
TEST_F(G2PModelTests, SpecialIdsFromTheVocabularyStartBothModels) {
    nlohmann::json document = vocabulary();
    document["bos_token_id"] = 40;
    document["eos_token_id"] = 41;
    document["unk_token_id"] = 42;
    document["grapheme_to_id"]["x"] = 43;
    writeVocabulary(document.dump());
    place(test::g2p::englishEncoder(), test::g2p::englishEchoDecoder(40, 41));

    EXPECT_EQ(model_.phonemize("caqx"), Phonemes({"<10>", "<11>", "<42>", "<43>"}));
}

TEST_F(G2PModelTests, GreedyDecodingFollowsTheTable) {
    struct Case {
        const char* name;
        std::vector<StepScores> table;
        Phonemes expected;
    };
    // Each inner list is one step, and the last one repeats for all later steps. Among equal
    // scores the lowest id wins, here 4, whatever the order in the list. The NaN at id 0 catches a
    // search that starts from the first score, because no comparison with NaN is true and 0.5
    // could never replace it.
    const std::vector<Case> cases{
        {"eos first", {{{{2, 1.0F}}}}, std::nullopt},
        {"equal top scores",
         {{{{9, 1.0F}, {4, 1.0F}, {6, 1.0F}}}, {{{2, 1.0F}}}},
         Phonemes({"T4"})},
        {"NaN never wins",
         {{{{0, nan}, {9, nan}, {6, 0.5F}, {5, 0.25F}}}, {{{2, 1.0F}}}},
         Phonemes({"B"})},
        {"special, unknown and unmapped tokens are dropped",
         test::g2p::picking({0, 1, 3, 8, 7, 2}, 2), Phonemes({"C"})},
        {"without eos it stops after 64 tokens", test::g2p::picking({}, 5),
         Phonemes(std::vector<std::string>(64, "AH"))},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh model for each case, as one that has loaded would go on using the previous
        // table.
        G2PModel model([this] { return root_; });
        placeTable(testCase.table);
        EXPECT_EQ(model.phonemize("cat"), testCase.expected);
    }
}

// No models are placed, so the vocabulary has to be refused before the model files are looked for.
TEST_F(G2PModelTests, BadVocabulariesAreRefused) {
    struct Case {
        const char* name;
        std::string text;
        const char* detail;
    };
    nlohmann::json fraction = vocabulary();
    // Converted carelessly, 1.5 would turn into 1, the id that starts a word.
    fraction["grapheme_to_id"]["c"] = 1.5;
    nlohmann::json stringId = vocabulary();
    stringId["grapheme_to_id"]["c"] = "10";
    nlohmann::json numberPhoneme = vocabulary();
    numberPhoneme["id_to_phoneme"]["5"] = 5;
    nlohmann::json wideGrapheme = vocabulary();
    // This is 2^32, whose low 32 bits are 0, so cutting it down would silently give the id of
    // "PAD". The phoneme id below has the same value but arrives as a key, that is, as text to be
    // parsed.
    wideGrapheme["grapheme_to_id"]["c"] = 4294967296LL;
    nlohmann::json widePhoneme = vocabulary();
    widePhoneme["id_to_phoneme"]["4294967296"] = "W";
    nlohmann::json wideSpecial = vocabulary();
    // One below the smallest 32-bit integer, to cover the lower bound as well.
    wideSpecial["eos_token_id"] = -2147483649LL;
    const std::vector<Case> cases{
        {"array", "[]", "invalid JSON structure"},
        {"no phoneme map", R"({"grapheme_to_id": {}})", "invalid JSON structure"},
        {"fraction", fraction.dump(), "invalid JSON structure"},
        {"string id", stringId.dump(), "invalid JSON structure"},
        {"number phoneme", numberPhoneme.dump(), "invalid JSON structure"},
        {"grapheme id beyond 32 bits", wideGrapheme.dump(), "does not fit in 32 bits"},
        {"phoneme id beyond 32 bits", widePhoneme.dump(), "does not fit in 32 bits"},
        {"special id beyond 32 bits", wideSpecial.dump(), "does not fit in 32 bits"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The same model_ serves all cases, so a refused vocabulary must not be kept and the next
        // attempt has to read the file again.
        writeVocabulary(testCase.text);
        try {
            model_.ensureModelsAvailable();
            ADD_FAILURE() << "accepted";
        } catch (const G2PModelError& error) {
            EXPECT_EQ(error.errorCase(), G2PModelError::Case::vocabLoadFailed);
            EXPECT_THAT(error.what(), HasSubstr("Failed to load G2P g2p_vocab.json: "));
            EXPECT_THAT(error.what(), HasSubstr(testCase.detail));
        }
    }
    for (const char* text : {"{not json", R"({"grapheme_to_id": {"a": 1e400}})"}) {
        writeVocabulary(text);
        EXPECT_THROW(model_.ensureModelsAvailable(), nlohmann::json::parse_error) << text;
    }
}

// One model_ goes through all the steps, each adding a file or a setting to what the step before
// left, so their order matters.
TEST_F(G2PModelTests, MissingFilesFailUnlessCIAndALaterAttemptLoadsAnew) {
    try {
        model_.ensureModelsAvailable();
        ADD_FAILURE() << "loaded without a vocabulary";
    } catch (const G2PModelError& error) {
        EXPECT_EQ(error.errorCase(), G2PModelError::Case::vocabLoadFailed);
        EXPECT_EQ(std::string(error.what()),
                  "Failed to load G2P g2p_vocab.json: g2p_vocab.json not found at " +
                      (folder_ / "g2p_vocab.json").string());
    }
    writeVocabulary(vocabulary().dump());
    test::g2p::placeModel(test::g2p::englishEncoder(), folder_ / "G2PEncoder.mlmodelc");
    try {
        model_.phonemize("cat");
        ADD_FAILURE() << "phonemized without a decoder";
    } catch (const G2PModelError& error) {
        EXPECT_EQ(error.errorCase(), G2PModelError::Case::modelLoadFailed);
        EXPECT_EQ(std::string(error.what()),
                  "Failed to load G2P TorchScript model: G2PDecoder.mlmodelc not found at " +
                      (folder_ / "G2PDecoder.mlmodelc").string());
    }
    {
        const EnvironmentOverride ci("CI", "");
        // The guard has to be held in a variable: as a bare temporary it would put the old sink
        // back before phonemize() logs.
        const auto logs = test::RecordingLogSink::install();
        EXPECT_EQ(model_.phonemize("cat"), std::nullopt);
        EXPECT_THAT(logs.sink().entries(),
                    testing::Contains(test::RecordedLogEntry{
                        "com.kestrune.tts", "G2PModel", LogLevel::warning,
                        "G2P unavailable in CI, returning nil for word: cat"}));
        // CI softens phonemize() only; asking for the models directly still reports the missing
        // decoder.
        EXPECT_THROW(model_.ensureModelsAvailable(), G2PModelError);
    }
    // A bundle without model.pt is the model layer's error.
    std::filesystem::create_directories(folder_ / "G2PDecoder.mlmodelc");
    EXPECT_THROW(model_.ensureModelsAvailable(), ml::MLModelError);

    test::g2p::placeModel(test::g2p::englishEchoDecoder(1, 2), folder_ / "G2PDecoder.mlmodelc");
    EXPECT_EQ(model_.phonemize("cat"), Phonemes({"<10>", "<11>", "<12>"}));
    // Once loaded, the files are not read again.
    std::filesystem::remove_all(folder_);
    // A different word from the one before, so the answer has to come from the loaded models and
    // not from a remembered result.
    EXPECT_EQ(model_.phonemize("ta"), Phonemes({"<12>", "<11>"}));
}

TEST_F(G2PModelTests, BrokenModelOutputsAreReportedAsPredictionFailures) {
    writeVocabulary(vocabulary().dump());
    struct Case {
        const char* name;
        test::TestModel encoder;
        test::TestModel decoder;
        G2PModelError::Case expected;
    };
    // The cases break one thing each: a wrong output name, a tensor without dimensions and so
    // without a last step to read, and a script that fails while running. The second line of that
    // script carries its own four spaces because the body is pasted in after the indentation of
    // its first line only.
    const std::vector<Case> cases{
        {"encoder output under another name", test::g2p::englishEncoder("hidden"),
         test::g2p::englishEchoDecoder(1, 2), G2PModelError::Case::encoderPredictionFailed},
        {"logits of empty shape", test::g2p::englishEncoder(),
         test::g2p::englishDecoderAnswering("logits", "result = torch.zeros([])", {}),
         G2PModelError::Case::decoderPredictionFailed},
        {"no logits", test::g2p::englishEncoder(),
         test::g2p::englishDecoderAnswering("scores", "result = torch.zeros(1, 1, 4)", {1, 1, 4}),
         G2PModelError::Case::decoderPredictionFailed},
        {"decoder failing", test::g2p::englishEncoder(),
         test::g2p::englishDecoderAnswering(
             "logits", "result = torch.zeros(1, 1, 4)\n    assert False, \"broken\"", {1, 1, 4}),
         G2PModelError::Case::decoderPredictionFailed},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::filesystem::remove_all(folder_ / "G2PEncoder.mlmodelc");
        std::filesystem::remove_all(folder_ / "G2PDecoder.mlmodelc");
        place(testCase.encoder, testCase.decoder);
        // These models load without error and fail only when run, so a reused G2PModel would keep
        // the first case's pair.
        G2PModel model([this] { return root_; });
        try {
            model.phonemize("cat");
            ADD_FAILURE() << "no error";
        } catch (const G2PModelError& error) {
            EXPECT_EQ(error.errorCase(), testCase.expected);
        }
    }
}

// The path in the error text shows which folder was searched. The test relies on the shared model
// not having loaded earlier in the process, since it would then no longer look for files.
TEST_F(G2PModelTests, TheSharedModelReadsBelowTheSpeechSynthesisCache) {
    // The shared model adds "kestrune" below this root, so the Models folder made by the fixture
    // is not the one it searches.
    const EnvironmentOverride cache("XDG_CACHE_HOME", root_.string());
    try {
        G2PModel::shared().ensureModelsAvailable();
        ADD_FAILURE() << "loaded from an empty cache";
    } catch (const G2PModelError& error) {
        EXPECT_THAT(
            error.what(),
            HasSubstr((root_ / "kestrune" / "Models" / "kokoro" / "g2p_vocab.json").string()));
    }
}

} // namespace g2PModelTests
} // namespace
} // namespace kestrune
