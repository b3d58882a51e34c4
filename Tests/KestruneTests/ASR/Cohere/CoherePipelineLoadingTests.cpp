/*
 * Loads real TorchScript models and vocabulary files from disk and checks the result, the log and
 * the error for each way loading can fail. The model folders are written once for the whole suite
 * and only read by the tests, while every test gets its own vocabulary folder, which it fills
 * before calling load(). One test goes on to transcribe with the loaded models. The plain tests at
 * the end cover helpers that need no files: frame scaling, variant names and error texts.
 */
#include "CohereTestModels.h"
#include "Kestrune/ASR/Cohere/CohereAsrError.h"
#include "Kestrune/ASR/Cohere/CoherePipeline.h"
#include "Kestrune/ML/MLModelError.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Variant = CoherePipeline::DecoderVariant;
using testing::ElementsAre;
using testing::HasSubstr;

// TorchScript encoder and decoders under their real names, written once.
class CoherePipelineLoadingTests : public testing::Test {
protected:
    // Runs once before the first test. The folder name is fixed, so leftovers of an interrupted
    // run are removed before anything is written.
    static void SetUpTestSuite() {
        root_ = new fs::path(fs::temp_directory_path() / "CoherePipelineLoadingTests");
        fs::remove_all(*root_);
        test::writeTorchTestModel(*root_ / "encoder" / "cohere_encoder.mlmodelc",
                                  test::cohere::torchScriptEncoder);
        test::writeTorchTestModel(*root_ / "decoder" / "cohere_decoder_cache_external_v2.mlmodelc",
                                  test::cohere::torchScriptDecoder());
        // A decoder that keeps its caches inside: no "k_cache_0".
        test::writeTorchTestModel(*root_ / "plain" / "cohere_decoder_cache_external_v2.mlmodelc",
                                  test::cohere::torchScriptEncoder);
    }
    static void TearDownTestSuite() {
        // The folder has to go before the delete, since its path is read through the pointer.
        fs::remove_all(*root_);
        delete root_;
    }

    // The vocabulary folder starts out without a file, so a test must call writeVocabulary()
    // before a load that is meant to succeed.
    CoherePipelineLoadingTests() { fs::create_directories(vocab_); }
    ~CoherePipelineLoadingTests() override { fs::remove_all(vocab_); }

    void writeVocabulary(const std::string& text) const {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before load() reads it. Opening it replaces earlier content, which lets the tests below
        // write several texts in turn.
        std::ofstream(vocab_ / "vocab.json") << text;
    }

    // Varies only the decoder folder and the variant; the encoder and this test's vocabulary stay
    // the same, so a failure can be traced to the part under test.
    CoherePipeline::LoadedModels load(const fs::path& decoderDir,
                                      Variant variant = Variant::v2) const {
        return CoherePipeline::loadModels(*root_ / "encoder", decoderDir, vocab_, variant,
                                          ml::MLComputeUnits::cpuOnly);
    }

    static fs::path root() { return *root_; }

    const fs::path vocab_ = test::temporaryTestFolder("vocab");

private:
    // Valid only between SetUpTestSuite and TearDownTestSuite. It is static because both of those
    // are, and the tests share the one folder.
    static fs::path* root_;
};

fs::path* CoherePipelineLoadingTests::root_ = nullptr;

TEST_F(CoherePipelineLoadingTests, LoadsAndTranscribesOneSecondWithTorchScriptModels) {
    writeVocabulary(
        R"({"109": "\u2581he", "110": "llo", "111": "\u2581world", "3": "<|endoftext|>"})");
    // Installed before loading, or the messages checked below would be missed.
    const test::RecordingLogSink::Installation log = test::RecordingLogSink::install();
    const CoherePipeline::LoadedModels models = load(root() / "decoder");
    EXPECT_EQ(models.decoderVariant, Variant::v2);
    EXPECT_EQ(models.vocabulary.size(), 4U);
    EXPECT_EQ(models.encoder.configuration().computeUnits, ml::MLComputeUnits::cpuOnly);
    // ElementsAre demands exactly these messages in this order, so an added or reordered log line
    // fails the test.
    EXPECT_THAT(
        log.sink().messages("CoherePipeline"),
        ElementsAre("Loading encoder from " +
                        (root() / "encoder" / "cohere_encoder.mlmodelc").string(),
                    "Loading decoder from " +
                        (root() / "decoder" / "cohere_decoder_cache_external_v2.mlmodelc").string(),
                    "Loaded vocabulary with 4 tokens"));

    const CoherePipeline pipeline(std::make_shared<CohereMelSpectrogram>());
    const std::vector<float> audio(16000, 0.01F);
    const CoherePipeline::TranscriptionResult result =
        pipeline.transcribe(audio, models, CohereAsrConfig::Language::english, 96, 1.0F, 0);
    EXPECT_EQ(result.tokenIds, (std::vector<std::int32_t>{109, 110, 111}));
    // The second piece has no word mark and joins the first, while the third starts a new word;
    // the blank from the first mark is trimmed.
    EXPECT_EQ(result.text, "hello world");
    EXPECT_GT(result.encoderSeconds, 0.0);
    EXPECT_GT(result.decoderSeconds, 0.0);
}

TEST_F(CoherePipelineLoadingTests, MissingDecoderFailsBeforeTheEncoderLoads) {
    writeVocabulary("{}");
    const test::RecordingLogSink::Installation log = test::RecordingLogSink::install();
    // An existing folder that holds neither decoder file, so the check has to look for the file of
    // the chosen variant and not just for the directory.
    const fs::path decoderDir = root() / "encoder";
    for (const auto& [variant, file] :
         {std::pair{Variant::v2, "cohere_decoder_cache_external_v2.mlmodelc"},
          std::pair{Variant::v1, "cohere_decoder_cache_external.mlmodelc"}}) {
        try {
            // The encoder folder is absent too. Were the encoder loaded first, an MLModelError
            // would come out instead of the error expected here.
            CoherePipeline::loadModels(root() / "nowhere", decoderDir, vocab_, variant,
                                       ml::MLComputeUnits::all);
            FAIL() << "a missing decoder was accepted";
        } catch (const CohereAsrError& error) {
            EXPECT_EQ(error.errorCase(), CohereAsrError::Case::modelNotFound);
            EXPECT_EQ(std::string(error.what()),
                      "Model not found: Decoder not found at " + (decoderDir / file).string() +
                          " (variant: " + std::string(toRawValue(variant)) + ").");
        }
    }
    // The first log message announces the encoder, so an empty log confirms that loading never got
    // that far.
    EXPECT_TRUE(log.sink().messages("CoherePipeline").empty());
    // With the decoder in place, the missing encoder's own load error comes through.
    EXPECT_THROW(CoherePipeline::loadModels(root() / "nowhere", root() / "decoder", vocab_,
                                            Variant::v2, ml::MLComputeUnits::all),
                 ml::MLModelError);
}

TEST_F(CoherePipelineLoadingTests, DecoderWithoutExternalCachesIsRefused) {
    // A valid, empty vocabulary keeps the missing caches as the only thing wrong.
    writeVocabulary("{}");
    try {
        // The model file exists under the expected name and can be loaded; it is refused for its
        // inputs, during loading and not at the first decoder step.
        load(root() / "plain");
        FAIL() << "a decoder without k_cache_0 was accepted";
    } catch (const CohereAsrError& error) {
        EXPECT_EQ(error.errorCase(), CohereAsrError::Case::decodingFailed);
        EXPECT_EQ(std::string(error.what()),
                  "Decoding failed: Decoder at " +
                      (root() / "plain" / "cohere_decoder_cache_external_v2.mlmodelc").string() +
                      " is not cache-external (missing k_cache_0).");
    }
}

TEST_F(CoherePipelineLoadingTests, VocabularyKeysAreStrictDecimals) {
    writeVocabulary(R"({"7": "a", "+8": "b", "-9": "c", "010": "d", "x": "e", "1.5": "f",
                        " 3": "g", "99999999999999999999": "h", "▁piece": "i"})");
    // Keys that are not whole decimal numbers, or do not fit, are skipped without an error. A sign
    // is accepted, and "010" is read as ten; an octal reading would give 8 and collide with "+8".
    const CoherePipeline::Vocabulary vocabulary = load(root() / "decoder").vocabulary;
    EXPECT_EQ(vocabulary, (CoherePipeline::Vocabulary{{7, "a"}, {8, "b"}, {-9, "c"}, {10, "d"}}));
}

TEST_F(CoherePipelineLoadingTests, VocabularyMustBeAnObjectOfStrings) {
    // All three texts are valid JSON of the wrong shape. One value that is not a string rejects
    // the whole file, although the entry for "1" is fine.
    for (const char* text : {R"(["a", "b"])", R"({"1": "a", "2": 3})", R"("text")"}) {
        writeVocabulary(text);
        try {
            load(root() / "decoder");
            FAIL() << text << " was accepted";
        } catch (const CohereAsrError& error) {
            EXPECT_STREQ(error.what(), "Model not found: Invalid vocab.json format") << text;
        }
    }
    for (const char* text : {"{not json", R"({"0": 1e400})"}) {
        writeVocabulary(text);
        EXPECT_THROW(load(root() / "decoder"), nlohmann::json::parse_error) << text;
    }
    // With the file gone, the file system's own exception comes through and is not turned into a
    // CohereAsrError.
    fs::remove(vocab_ / "vocab.json");
    EXPECT_THROW(load(root() / "decoder"), fs::filesystem_error);
}

TEST(CoherePipelineTests, EncoderValidFramesScaleTheFeatureLength) {
    struct Case {
        int featureLength;
        int sequenceLength;
        int expected;
    };
    // The feature length is scaled by 438 / 3500, rounded up and held between 1 and the sequence
    // length. A length of 8 gives 1.001 and so 2 frames; 0 is raised to 1; 3500 gives 438, cut to
    // 400 when the sequence has only 400.
    for (const Case test :
         {Case{3500, 438, 438}, Case{3500, 500, 438}, Case{3500, 400, 400}, Case{1, 438, 1},
          Case{8, 438, 2}, Case{0, 438, 1}, Case{100, 438, 13}}) {
        EXPECT_EQ(
            CoherePipeline::encoderValidFrames(test.featureLength, test.sequenceLength, 3500, 438),
            test.expected)
            << test.featureLength << " of " << test.sequenceLength;
    }
}

TEST(CoherePipelineTests, DecoderVariantsNameTheirFilesAndMasks) {
    EXPECT_EQ(compiledFileName(Variant::v2), "cohere_decoder_cache_external_v2.mlmodelc");
    EXPECT_EQ(compiledFileName(Variant::v1), "cohere_decoder_cache_external.mlmodelc");
    // The static mask has its full length at every step, while the other variant's mask grows, so
    // the answer decides the shape of the decoder's mask input.
    EXPECT_TRUE(usesStaticSelfMask(Variant::v2));
    EXPECT_FALSE(usesStaticSelfMask(Variant::v1));
}

TEST(CohereAsrErrorTests, DescriptionsArePrefixAndMessage) {
    // what() carries the prefix for its case, while message() returns the bare text. The temporary
    // error lives until the comparison is done, so its character pointer stays valid.
    EXPECT_STREQ(CohereAsrError::modelNotFound("m").what(), "Model not found: m");
    EXPECT_STREQ(CohereAsrError::encodingFailed("m").what(), "Encoding failed: m");
    EXPECT_STREQ(CohereAsrError::decodingFailed("m").what(), "Decoding failed: m");
    EXPECT_STREQ(CohereAsrError::invalidInput("m").what(), "Invalid input: m");
    EXPECT_STREQ(CohereAsrError::generationFailed("m").what(), "Generation failed: m");
    EXPECT_EQ(CohereAsrError::generationFailed("m").message(), "m");
}

} // namespace
} // namespace kestrune
