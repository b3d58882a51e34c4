/*
 * Drives the multilingual phonemizer with small test models and checks the greedy token choice,
 * the language codes and the voice names around it. Encoder and decoder bundles are written below
 * a temporary root, and the model learns that root through a callable, so they must be in place
 * before `phonemize` is called. A word is turned into byte ids behind a language prompt, the
 * decoder's picks are turned back into bytes, and these are split into characters. Output that is
 * no valid text gives no value, while missing models and broken decoder output throw.
 */
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/TTS/G2P/G2PInference.h"
#include "Kestrune/TTS/G2P/MultilingualG2PModel.h"
#include "Support/EnvironmentOverride.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"
#include "TTS/G2P/G2PTestModels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace kestrune {
namespace {

using Phonemes = std::optional<std::vector<std::string>>;
using test::EnvironmentOverride;
using test::g2p::StepScores;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Token ids of the bytes of `text`.
std::vector<std::int64_t> byteTokens(const std::string& text) {
    std::vector<std::int64_t> tokens;
    for (const char byte : text) {
        tokens.push_back(static_cast<unsigned char>(byte) + 3);
    }
    return tokens;
}

// Gives each test an empty model folder and a model that looks there. `root_` must stay above
// `folder_`, which is built from it. `ci_` keeps CI unset, because with it set missing models give
// no value instead of an error.
class MultilingualG2PModelTests : public testing::Test {
protected:
    MultilingualG2PModelTests() {
        // Clears what an interrupted run may have left, so that a test about missing models does
        // not find old ones.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(folder_);
    }
    ~MultilingualG2PModelTests() override { std::filesystem::remove_all(root_); }

    // Writes both bundles; the encoder is the same for each test and only the decoder varies.
    void place(const test::TestModel& decoder) const {
        test::g2p::placeModel(test::g2p::multilingualEncoder(),
                              folder_ / "MultilingualG2PEncoder.mlmodelc");
        test::g2p::placeModel(decoder, folder_ / "MultilingualG2PDecoder.mlmodelc");
    }

    const std::filesystem::path root_ = test::temporaryTestFolder("cache");
    const std::filesystem::path folder_ = root_ / "Models" / "kokoro";
    EnvironmentOverride ci_{"CI", std::nullopt};
    // The callable reads `root_` when the model asks for it, and it captures `this`, so the model
    // must not outlive the fixture.
    MultilingualG2PModel model_{[this] {
        return root_;
    }};
};

TEST_F(MultilingualG2PModelTests, TheEncoderReadsThePromptAndTheWordAsByteIds) {
    place(test::g2p::multilingualEchoDecoder());

    // The echo decoder returns the input bytes; the prompt's space is blank
    // and left out.
    EXPECT_EQ(model_.phonemize("cat", MultilingualG2PLanguage::americanEnglish),
              Phonemes({"<", "e", "n", "g", "-", "u", "s", ">", ":", "c", "a", "t"}));
    EXPECT_EQ(model_.phonemize("", MultilingualG2PLanguage::spanish),
              Phonemes({"<", "s", "p", "a", ">", ":"}));
    EXPECT_EQ(model_.phonemize("\u00e9\u4e2d", MultilingualG2PLanguage::mandarinChinese),
              Phonemes({"<", "c", "m", "n", ">", ":", "\u00e9", "\u4e2d"}));
}

TEST_F(MultilingualG2PModelTests, GreedyOutputBecomesCharacters) {
    std::vector<std::int64_t> cutShort = byteTokens("a");
    for (int index = 0; index < 64; ++index) {
        for (const std::int64_t token : byteTokens("\u00e9")) {
            cutShort.push_back(token);
        }
    }
    std::vector<std::int64_t> whole(cutShort.begin() + 1, cutShort.end());
    struct Case {
        const char* name;
        std::vector<StepScores> table;
        Phonemes expected;
    };
    // No value and an empty list differ: an end token at once gives no value, two spaces give a
    // list without entries. Id 259 is the first one past the byte range, as 255 + 3 = 258. In the
    // last case 'z' and 'y' tie at 2.0 and the lower id wins, although 'z' is listed first; the
    // NaN at id 0 does not win.
    const std::vector<Case> cases{
        {"eos first", test::g2p::picking({}, 1), std::nullopt},
        {"pad, 2 and ids beyond the bytes are dropped", test::g2p::picking({0, 2, 259, 'x' + 3}, 1),
         Phonemes({"x"})},
        {"blanks are left out, line breaks stay", test::g2p::picking(byteTokens(" a\t\nb "), 1),
         Phonemes({"a", "\n", "b"})},
        {"spaces only give an empty list", test::g2p::picking(byteTokens("  "), 1),
         Phonemes(std::vector<std::string>{})},
        {"128 tokens of whole characters", test::g2p::picking(whole, 1),
         Phonemes(std::vector<std::string>(64, "\u00e9"))},
        {"a character cut at the 128th token", test::g2p::picking(cutShort, 1), std::nullopt},
        {"bytes that are not UTF-8", test::g2p::picking({0xFF + 3, 'a' + 3}, 1), std::nullopt},
        {"ties and NaN",
         {{{{0, nan}, {'z' + 3, 2.0F}, {'y' + 3, 2.0F}}}, {{{1, 1.0F}}}},
         Phonemes({"y"})},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The former decoder has to go before the next is placed, and a new model is made for each
        // case so that nothing loaded earlier can answer.
        std::filesystem::remove_all(folder_);
        place(test::g2p::multilingualTableDecoder(testCase.table));
        MultilingualG2PModel model([this] { return root_; });
        EXPECT_EQ(model.phonemize("w", MultilingualG2PLanguage::french), testCase.expected);
    }
}

TEST_F(MultilingualG2PModelTests, MissingModelsFailUnlessCI) {
    // Only the encoder is placed, so the message has to name the decoder and the path where it was
    // sought.
    test::g2p::placeModel(test::g2p::multilingualEncoder(),
                          folder_ / "MultilingualG2PEncoder.mlmodelc");
    const std::string message =
        "Failed to load multilingual G2P TorchScript model: MultilingualG2PDecoder.mlmodelc not "
        "found at " +
        (folder_ / "MultilingualG2PDecoder.mlmodelc").string();
    try {
        model_.phonemize("cat", MultilingualG2PLanguage::italian);
        ADD_FAILURE() << "phonemized without a decoder";
    } catch (const MultilingualG2PError& error) {
        EXPECT_EQ(error.errorCase(), MultilingualG2PError::Case::modelLoadFailed);
        EXPECT_EQ(error.what(), message);
    }
    // Replaces the fixture's unset CI. The value "false" still counts as running in CI, so being
    // set is what matters here, not the text.
    const EnvironmentOverride ci("CI", "false");
    const auto logs = test::RecordingLogSink::install();
    EXPECT_EQ(model_.phonemize("cat", MultilingualG2PLanguage::italian), std::nullopt);
    EXPECT_THAT(
        logs.sink().messages("MultilingualG2PModel"),
        testing::ElementsAre("Multilingual G2P unavailable in CI, returning nil for word: cat"));
    // The leniency covers `phonemize` only; asking for the models directly still throws in CI.
    EXPECT_THROW(model_.ensureModelsAvailable(), MultilingualG2PError);
}

TEST_F(MultilingualG2PModelTests, BrokenDecoderOutputIsAPredictionFailure) {
    // Both bundles are present, so the failure shows up as a prediction error and not as
    // `modelLoadFailed`.
    place(test::g2p::englishDecoderAnswering("logits", "result = torch.zeros([])", {}));
    try {
        model_.phonemize("cat", MultilingualG2PLanguage::hindi);
        ADD_FAILURE() << "no error";
    } catch (const MultilingualG2PError& error) {
        // The decoder's interface does not match, or its logits have no shape.
        EXPECT_EQ(error.errorCase(), MultilingualG2PError::Case::decoderPredictionFailed);
        EXPECT_STREQ(error.what(), "Multilingual G2P decoder prediction failed.");
    }
}

TEST(MultilingualG2PLanguageTests, CodesPromptsAndKokoroVoices) {
    EXPECT_EQ(prefix(MultilingualG2PLanguage::americanEnglish), "<eng-us>: ");
    EXPECT_EQ(prefix(MultilingualG2PLanguage::brazilianPortuguese), "<por-bz>: ");
    // Raw value and language must convert both ways without loss, and the charsiu code is the same
    // text as the raw value. The lookup is case-sensitive, as "ENG-US" below shows.
    for (const MultilingualG2PLanguage language : allMultilingualG2PLanguages) {
        EXPECT_EQ(multilingualG2PLanguageFromRawValue(toRawValue(language)), language);
        EXPECT_EQ(charsiuCode(language), toRawValue(language));
    }
    EXPECT_EQ(multilingualG2PLanguageFromRawValue("ENG-US"), std::nullopt);

    const std::vector<std::pair<std::string, std::optional<MultilingualG2PLanguage>>> voices{
        {"af_heart", MultilingualG2PLanguage::americanEnglish},
        {"am", MultilingualG2PLanguage::americanEnglish},
        {"bm_george", MultilingualG2PLanguage::britishEnglish},
        {"ef_dora", MultilingualG2PLanguage::spanish},
        {"ff_siwis", MultilingualG2PLanguage::french},
        {"hm_omega", MultilingualG2PLanguage::hindi},
        {"if_sara", MultilingualG2PLanguage::italian},
        {"jf_alpha", MultilingualG2PLanguage::japanese},
        {"pm_alex", MultilingualG2PLanguage::brazilianPortuguese},
        {"zf_001", MultilingualG2PLanguage::mandarinChinese},
        {"AF_heart", std::nullopt},
        {"a", std::nullopt},
        {"", std::nullopt},
        {"xx_voice", std::nullopt},
        {"ax", std::nullopt},
        {"a\u0301f", std::nullopt},
    };
    for (const auto& [voice, expected] : voices) {
        EXPECT_EQ(multilingualG2PLanguageFromKokoroVoice(voice), expected) << voice;
    }
}

TEST(G2PInferenceTests, GreedyTokenReadsTheRequestedPositionAndRefusesOtherShapes) {
    ml::MLMultiArray logits({1, 2, 4}, ml::MLMultiArrayDataType::float32);
    // Four scores for each of two positions, so position 1 starts at index 4 with NaN, 3, 7, 7.
    // NaN is passed over and the first of the equal sevens wins, giving 2. Position 0 holds equal
    // scores and gives 0; position 2 is past the end and gives no value.
    const std::vector<double> values{9, 9, 9, 9, std::nan(""), 3, 7, 7};
    for (std::size_t index = 0; index < values.size(); ++index) {
        logits.setValue(static_cast<std::int64_t>(index), values[index]);
    }
    EXPECT_EQ(G2PInference::greedyToken(logits, 1), 2);
    EXPECT_EQ(G2PInference::greedyToken(logits, 0), 0);
    EXPECT_EQ(G2PInference::greedyToken(logits, 2), std::nullopt);

    // With no usable score the answer falls back to id 0, for NaN throughout as for an empty last
    // dimension. No value is kept for shapes that do not fit: no dimensions at all, or a batch of
    // two.
    ml::MLMultiArray allNaN({1, 1, 3}, ml::MLMultiArrayDataType::float32);
    allNaN.reset(std::nan(""));
    EXPECT_EQ(G2PInference::greedyToken(allNaN, 0), 0);
    EXPECT_EQ(G2PInference::greedyToken(ml::MLMultiArray({1, 1, 0}, logits.dataType()), 0), 0);
    EXPECT_EQ(G2PInference::greedyToken(ml::MLMultiArray({}, logits.dataType()), 0), std::nullopt);
    EXPECT_EQ(G2PInference::greedyToken(ml::MLMultiArray({2, 1, 3}, logits.dataType()), 0),
              std::nullopt);
}

} // namespace
} // namespace kestrune
