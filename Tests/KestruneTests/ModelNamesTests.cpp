/*
 * Pins the file names that each model repository needs, mostly as tables of expected values. The
 * helpers at the top build the larger sets from a shared base plus the files that vary, and one
 * table pairs repository and variant with the set that getRequiredModelNames must return. The
 * later tests check the functions for single model families: default configurations,
 * compatibility, and names put together from step, precision or length. Names are written out here
 * and not taken from the code under test, so a changed constant shows up as a failure.
 */
#include "Kestrune/ModelNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrune {
namespace {

using ModelNames::getRequiredModelNames;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;

ModelNameSet set(std::initializer_list<const char*> names) {
    return ModelNameSet(names.begin(), names.end());
}

struct RequiredCase {
    Repo repo;
    // Empty means that the caller names no variant, which differs from naming an unknown one,
    // though both often lead to the same set.
    std::optional<std::string> variant;
    ModelNameSet names;
};

// The set constants are built at run time in the order of their definitions, and the table below
// copies them. They must therefore stay above it; a constant moved below would still be unbuilt
// when copied.
const ModelNameSet sortformerBundles =
    set({"Sortformer_v2.mlmodelc", "Sortformer_v2.1.mlmodelc", "SortformerNvidiaLow_v2.mlmodelc",
         "SortformerNvidiaLow_v2.1.mlmodelc", "SortformerNvidiaHigh_v2.mlmodelc",
         "SortformerNvidiaHigh_v2.1.mlmodelc"});

// Combines four tags with five steps into 20 names. The step appears twice, as folder and as
// suffix: "100ms/ls_eend_ami_100ms.mlmodelc".
ModelNameSet allLseendBundles() {
    ModelNameSet names;
    for (const char* tag : {"ami", "ch", "dih2", "dih3"}) {
        for (const char* step : {"100ms", "200ms", "300ms", "400ms", "500ms"}) {
            names.insert(std::string(step) + "/ls_eend_" + tag + "_" + step + ".mlmodelc");
        }
    }
    return names;
}

const ModelNameSet kokoroStages =
    set({"KokoroAlbert.mlmodelc", "KokoroPostAlbert.mlmodelc", "KokoroAlignment.mlmodelc",
         "KokoroProsody.mlmodelc", "KokoroNoise_v2.mlmodelc", "KokoroVocoder.mlmodelc",
         "KokoroTail.mlmodelc"});

// Extends a copy, so the shared stages stay the same for every row that uses them.
ModelNameSet kokoroWith(std::initializer_list<const char*> extras) {
    ModelNameSet names = kokoroStages;
    names.insert(extras.begin(), extras.end());
    return names;
}

const ModelNameSet styleStages =
    set({"text_encoder_fp16.mlmodelc", "bert_fp16.mlmodelc", "ref_encoder_fp16.mlmodelc",
         "fused_diffusion_sampler_fp16.mlmodelc", "duration_predictor_fp16.mlmodelc",
         "fused_f0n_har_source.mlmodelc", "decoder_pre_fp16.mlmodelc",
         "decoder_upsample_fp16.mlmodelc"});

// The eight base stages plus two files for each of three lengths, 14 names in all. The base files
// without a length suffix stay in the set.
ModelNameSet styleAll() {
    ModelNameSet names = styleStages;
    for (const char* length : {"64", "128", "256"}) {
        names.insert(std::string("bert_fp16_t") + length + ".mlmodelc");
        names.insert(std::string("fused_diffusion_sampler_fp16_t") + length + ".mlmodelc");
    }
    return names;
}

// The five files that every variant of this repository shares, plus the estimators that set the
// variants apart.
ModelNameSet supertonicWith(std::initializer_list<const char*> estimators) {
    ModelNameSet names = set({"TextEncoder.mlmodelc", "DurationPredictor.mlmodelc",
                              "Vocoder.mlmodelc", "tts.json", "unicode_indexer.json"});
    names.insert(estimators.begin(), estimators.end());
    return names;
}

const ModelNameSet parakeetV3Int8 = set(
    {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"});
const ModelNameSet ctc = set({"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc"});
const ModelNameSet eou = set(
    {"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc", "vocab.json"});
const ModelNameSet nemotron =
    set({"preprocessor.mlmodelc", "encoder/encoder_int8.mlmodelc", "decoder.mlmodelc",
         "joint.mlmodelc", "decoder_joint.mlmodelc", "tokenizer.json", "metadata.json"});

// The variant decides only the encoder file; the other five names are the same in each row.
ModelNameSet unified(const char* encoder) {
    return set(
        {"parakeet_unified_preprocessor.mlmodelc", encoder, "parakeet_unified_decoder.mlmodelc",
         "parakeet_unified_joint_decision_single_step.mlmodelc", "vocab.json", "metadata.json"});
}

// Variants match exactly, including case: "INT4", "Offline" and "ALL" get the default set, as does
// the unknown "t512". Some variants replace the set instead of adding to it, so "t64" asks for its
// two files without the base stages. For sortformer the variant is itself the file name and comes
// back unchanged, even without an extension, while lseendAmi gets ".mlmodelc" appended. The same
// variant need not mean the same for two repositories: "int4" changes the encoder of parakeetV3
// but not that of parakeetV2.
const RequiredCase requiredCases[] = {
    {Repo::vad, std::nullopt, set({"silero-vad-unified-256ms-v6.0.0.mlmodelc"})},
    {Repo::parakeetV3, std::nullopt, parakeetV3Int8},
    {Repo::parakeetV3, "int8", parakeetV3Int8},
    {Repo::parakeetV3, "fp16", parakeetV3Int8},
    {Repo::parakeetV3, "INT4", parakeetV3Int8},
    {Repo::parakeetV3, "int4",
     set({"Preprocessor.mlmodelc", "EncoderInt4.mlmodelc", "Decoder.mlmodelc",
          "JointDecisionv3.mlmodelc"})},
    {Repo::parakeetV2, "int4",
     set({"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
          "JointDecision.mlmodelc"})},
    {Repo::parakeetCtc110m, std::nullopt, ctc},
    {Repo::parakeetCtc06b, "anything", ctc},
    {Repo::senseVoiceSmall, std::nullopt,
     set({"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall.mlmodelc"})},
    {Repo::senseVoiceSmall, "int8",
     set({"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_int8.mlmodelc"})},
    {Repo::senseVoiceSmall, "fp32",
     set({"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_fp32.mlmodelc"})},
    {Repo::senseVoiceSmall, "fp16",
     set({"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall.mlmodelc"})},
    {Repo::paraformerLargeZh, std::nullopt,
     set({"ParaformerPreprocessor.mlmodelc", "ParaformerEncoder.mlmodelc",
          "ParaformerEncoder_int8.mlmodelc", "ParaformerCifAlphas.mlmodelc",
          "ParaformerDecoder.mlmodelc", "ParaformerDecoder_int8.mlmodelc"})},
    {Repo::parakeetJa, std::nullopt,
     set({"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc",
          "Jointerv2.mlmodelc"})},
    {Repo::parakeetEou160, std::nullopt, eou},
    {Repo::parakeetEou320, std::nullopt, eou},
    {Repo::parakeetEou1280, std::nullopt, eou},
    {Repo::nemotronStreaming2240, std::nullopt, nemotron},
    {Repo::nemotronStreaming1120, std::nullopt, nemotron},
    {Repo::nemotronStreaming560, std::nullopt, nemotron},
    {Repo::parakeetUnified, std::nullopt,
     unified("parakeet_unified_encoder_streaming_70_13_13_int8.mlmodelc")},
    {Repo::parakeetUnified, "offline", unified("parakeet_unified_encoder_int8.mlmodelc")},
    {Repo::parakeetUnified, "offline-fp16", unified("parakeet_unified_encoder.mlmodelc")},
    {Repo::parakeetUnified, "fp16",
     unified("parakeet_unified_encoder_streaming_70_13_13.mlmodelc")},
    {Repo::parakeetUnified, "streaming",
     unified("parakeet_unified_encoder_streaming_70_13_13_int8.mlmodelc")},
    {Repo::nemotronMultilingual, std::nullopt,
     set({"preprocessor.mlmodelc", "encoder.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc",
          "decoder_joint.mlmodelc", "decoder_joint_noencproj.mlmodelc",
          "joint_noencproj_batched.mlmodelc"})},
    {Repo::diarizer, std::nullopt,
     set({"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"})},
    {Repo::diarizer, "Offline", set({"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"})},
    {Repo::diarizer, "offline",
     set({"Segmentation.mlmodelc", "FBank.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc",
          "plda-parameters.json"})},
    {Repo::kokoro, std::nullopt,
     set({"G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc", "g2p_vocab.json"})},
    {Repo::kokoroAne, std::nullopt, kokoroWith({"vocab.json", "af_heart.bin"})},
    {Repo::kokoroAneZh, std::nullopt,
     kokoroWith({"vocab.json", "voices/zf_001.bin", "g2pw/g2pw.mlmodelc"})},
    {Repo::kokoroAneJa, std::nullopt, kokoroWith({"vocab.json", "voices/jf_alpha.bin"})},
    {Repo::sortformer, std::nullopt, sortformerBundles},
    {Repo::sortformer, "Sortformer_v2.1.mlmodelc", set({"Sortformer_v2.1.mlmodelc"})},
    {Repo::sortformer, "Sortformer_v2", set({"Sortformer_v2"})},
    {Repo::lseendAmi, std::nullopt, allLseendBundles()},
    {Repo::lseendCallHome, std::nullopt, allLseendBundles()},
    {Repo::lseendDihard2, std::nullopt, allLseendBundles()},
    {Repo::lseendDihard3, std::nullopt, allLseendBundles()},
    {Repo::lseendAmi, "100ms/ls_eend_ami_100ms", set({"100ms/ls_eend_ami_100ms.mlmodelc"})},
    {Repo::pocketTts, "int8",
     set({"cond_prefill.mlmodelc", "flowlm_step.mlmodelc", "flow_decoder_fused.mlmodelc",
          "mimi_decoder.mlmodelc", "constants_bin"})},
    {Repo::multilingualG2p, std::nullopt,
     set({"MultilingualG2PEncoder.mlmodelc", "MultilingualG2PDecoder.mlmodelc"})},
    {Repo::parakeetTdtCtc110m, std::nullopt,
     set({"Preprocessor.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"})},
    {Repo::cohereTranscribeCoreml, std::nullopt,
     set({"cohere_encoder.mlmodelc", "cohere_decoder_cache_external_v2.mlmodelc", "vocab.json"})},
    {Repo::styletts2, std::nullopt, styleStages},
    {Repo::styletts2, "all", styleAll()},
    {Repo::styletts2, "t64",
     set({"bert_fp16_t64.mlmodelc", "fused_diffusion_sampler_fp16_t64.mlmodelc"})},
    {Repo::styletts2, "t128",
     set({"bert_fp16_t128.mlmodelc", "fused_diffusion_sampler_fp16_t128.mlmodelc"})},
    {Repo::styletts2, "t256",
     set({"bert_fp16_t256.mlmodelc", "fused_diffusion_sampler_fp16_t256.mlmodelc"})},
    {Repo::styletts2, "t512", styleStages},
    {Repo::styletts2, "ALL", styleStages},
    {Repo::supertonic3, std::nullopt, supertonicWith({"VectorEstimator.mlmodelc"})},
    {Repo::supertonic3, "int8", supertonicWith({"VectorEstimator.mlmodelc"})},
    {Repo::supertonic3, "dyn-int8",
     supertonicWith({"VectorEstimatorVariants/VectorEstimator_int8.mlmodelc"})},
    {Repo::supertonic3, "ane-fp16",
     supertonicWith({"VectorEstimatorVariants/VectorEstimator_L128_fp16.mlmodelc",
                     "VectorEstimatorVariants/VectorEstimator_L256_fp16.mlmodelc",
                     "VectorEstimatorVariants/VectorEstimator_L512_fp16.mlmodelc"})},
};

TEST(ModelNamesTests, RequiredNamesOfEveryRepositoryAndVariant) {
    for (const RequiredCase& c : requiredCases) {
        // The view refers to the string in the table row, which outlives the call.
        const std::optional<std::string_view> variant =
            c.variant ? std::optional<std::string_view>(*c.variant) : std::nullopt;
        EXPECT_EQ(getRequiredModelNames(c.repo, variant), c.names)
            << toRawValue(c.repo) << " variant " << c.variant.value_or("(none)");
    }
}

TEST(ModelNamesTests, EveryRepositoryHasARequiredSet) {
    for (const Repo repo : allRepos) {
        // The table above covers only the repositories that it lists. This loop takes them from
        // allRepos, so a repository added there without a set of files fails here.
        EXPECT_FALSE(getRequiredModelNames(repo, std::nullopt).empty()) << toRawValue(repo);
    }
    // The expected names come from nested loops, so their number is checked too: 4 tags times 5
    // steps. A tag or step dropped from the helper would show here.
    EXPECT_EQ(allLseendBundles().size(), 20u);
}

TEST(ModelNamesTests, SortformerVariantsDefaultConfigurations) {
    struct Row {
        ModelNames::Sortformer::Variant variant;
        int chunkLen;
        int chunkRightContext;
        int fifoLen;
        int spkcacheUpdatePeriod;
    };
    using ModelNames::Sortformer::Variant;
    // Only these four numbers differ between the variants, and each v2 and v2.1 pair shares them.
    // The other fields of the configuration are the same for all six.
    const Row rows[] = {
        {Variant::fastV2, 6, 7, 40, 31},
        {Variant::fastV2_1, 6, 7, 40, 31},
        {Variant::balancedV2, 6, 7, 188, 144},
        {Variant::balancedV2_1, 6, 7, 188, 144},
        {Variant::highContextV2, 340, 40, 40, 340},
        {Variant::highContextV2_1, 340, 40, 40, 340},
    };
    for (const Row& row : rows) {
        const SortformerConfig config = ModelNames::Sortformer::defaultConfiguration(row.variant);
        SCOPED_TRACE(std::string(ModelNames::Sortformer::name(row.variant)));
        // Designated initializers must follow the order in which the struct declares its fields,
        // so a field moved there has to move here too.
        const SortformerConfig expected{
            .modelVariant = row.variant,
            .numSpeakers = 4,
            .preEncoderDims = 512,
            .subsamplingFactor = 8,
            .chunkLen = row.chunkLen,
            .chunkLeftContext = 1,
            .chunkRightContext = row.chunkRightContext,
            .fifoLen = row.fifoLen,
            .spkcacheLen = 188,
            .spkcacheUpdatePeriod = row.spkcacheUpdatePeriod,
            .spkcacheSilFramesPerSpk = 3,
            .debugMode = false,
            .sampleRate = 16000,
            .melWindow = 400,
            .melStride = 160,
            .melFeatures = 128,
            .silenceThreshold = 0.2f,
            .predScoreThreshold = 0.25f,
            .scoresBoostLatest = 0.05f,
            .strongBoostRate = 0.75f,
            .weakBoostRate = 1.5f,
            .minPosScoresRate = 0.5f,
            .maxIndex = 99999,
        };
        EXPECT_EQ(config, expected);
        // A default configuration has to fit its own variant. Since v2 and v2.1 have equal
        // numbers, the bundle lookup below can tell them apart only by modelVariant.
        EXPECT_TRUE(ModelNames::Sortformer::isCompatible(row.variant, config));
        EXPECT_EQ(ModelNames::Sortformer::bundle(config),
                  std::string(ModelNames::Sortformer::name(row.variant)) + ".mlmodelc");
    }
    EXPECT_EQ(ModelNames::Sortformer::fileName(ModelNames::Sortformer::defaultVariant),
              ModelNames::Sortformer::defaultBundle);
    // A configuration left at its defaults belongs to no bundle, and the answer is an empty
    // optional, not the default bundle.
    EXPECT_EQ(ModelNames::Sortformer::bundle(SortformerConfig{}), std::nullopt);
}

// A configuration with the given frame and cache layout, everything else
// at its defaults.
SortformerConfig layout(int subsamplingFactor, int chunkLen, int chunkLeftContext,
                        int chunkRightContext, int fifoLen, int spkcacheLen) {
    SortformerConfig config;
    config.subsamplingFactor = subsamplingFactor;
    config.chunkLen = chunkLen;
    config.chunkLeftContext = chunkLeftContext;
    config.chunkRightContext = chunkRightContext;
    config.fifoLen = fifoLen;
    config.spkcacheLen = spkcacheLen;
    return config;
}

// Compatibility compares three numbers: the fifo length, the cache length, and the span in input
// frames, which is the left context, chunk and right context added up and multiplied by the
// subsampling factor. For the high-context layout that is (1 + 340 + 40) * 8 = 3048, for the fast
// one (1 + 6 + 7) * 8 = 112. Both have a fifo of 40 and a cache of 188, so between these two the
// span alone decides.
TEST(ModelNamesTests, SortformerCompatibilityComparesSpanFifoAndCache) {
    using ModelNames::Sortformer::isCompatible;
    using ModelNames::Sortformer::Variant;
    const SortformerConfig high = layout(8, 340, 1, 40, 40, 188);
    EXPECT_TRUE(isCompatible(Variant::highContextV2, high));

    SortformerConfig otherFifo = high;
    // The span and the cache stay equal, so the fifo by itself must be enough to refuse the
    // layout.
    otherFifo.fifoLen = 188;
    EXPECT_FALSE(isCompatible(Variant::highContextV2, otherFifo));

    SortformerConfig otherCache = high;
    otherCache.spkcacheLen = 100;
    EXPECT_FALSE(isCompatible(Variant::highContextV2, otherCache));

    // The same span of 3048 input frames laid out differently still fits.
    SortformerConfig sameSpan = high;
    // Ten frames move from the chunk to the right context: 1 + 330 + 50 is still 381, and 381 * 8
    // is 3048. The update period and the mel window change as well, to show that they play no part
    // in the comparison.
    sameSpan.chunkLen = 330;
    sameSpan.chunkRightContext = 50;
    sameSpan.spkcacheUpdatePeriod = 1;
    sameSpan.melWindow = 512;
    EXPECT_TRUE(isCompatible(Variant::highContextV2_1, sameSpan));

    // The fast layout spans 112 input frames; the high-context one does not fit it.
    EXPECT_FALSE(isCompatible(Variant::fastV2, high));
    // Even the subsampling factor may differ as long as the product agrees: (4 + 20 + 4) * 4 =
    // 112.
    EXPECT_TRUE(isCompatible(Variant::fastV2, layout(4, 20, 4, 4, 40, 188)));
}

TEST(ModelNamesTests, LseendNamesStepsAndRepositories) {
    using namespace ModelNames::LSEEND;
    EXPECT_EQ(name(Variant::dihard2, StepSize::step300ms), "ls_eend_dih2_300ms");
    EXPECT_EQ(fileName(Variant::dihard2, StepSize::step300ms), "300ms/ls_eend_dih2_300ms.mlmodelc");
    // The default is a collection, here with a single file, and not a plain string.
    EXPECT_THAT(defaultBundle(), testing::ElementsAre("100ms/ls_eend_dih3_100ms.mlmodelc"));
    // The raw value counts steps of 100 ms, so 3 stands for 300 ms. The values 0 and 6 lie just
    // outside the five steps and give an empty optional.
    EXPECT_EQ(stepSizeFromRawValue(3), StepSize::step300ms);
    EXPECT_FALSE(stepSizeFromRawValue(0));
    EXPECT_FALSE(stepSizeFromRawValue(6));
    EXPECT_EQ(repo(Variant::callhome), Repo::lseendCallHome);
    // The description is the start of the file name, without a step.
    EXPECT_EQ(description(Variant::callhome), "ls_eend_ch");
}

TEST(ModelNamesTests, EncoderAndStepFilesByPrecision) {
    using namespace ModelNames;
    // Only the int8 files carry a precision suffix. The fp16 files have the bare name, for the
    // streaming and the offline encoder alike.
    EXPECT_EQ(ParakeetUnified::streamingEncoderFile(UnifiedEncoderPrecision::fp16),
              "parakeet_unified_encoder_streaming_70_13_13.mlmodelc");
    EXPECT_EQ(ParakeetUnified::offlineEncoderFile(UnifiedEncoderPrecision::int8),
              "parakeet_unified_encoder_int8.mlmodelc");
    EXPECT_EQ(PocketTTS::flowlmStepFileFor(PocketTtsPrecision::int8), "flowlm_stepv2.mlmodelc");
    // Asking by precision gives the v2 step file, whereas getRequiredModelNames with the variant
    // "int8" gives flowlm_step.mlmodelc in the table above. The two ways of asking are not
    // interchangeable.
    EXPECT_THAT(PocketTTS::requiredModels(PocketTtsPrecision::int8),
                UnorderedElementsAre("cond_prefill.mlmodelc", "flowlm_stepv2.mlmodelc",
                                     "flow_decoder_fused.mlmodelc", "mimi_decoder.mlmodelc",
                                     "constants_bin"));
    // The placement outweighs the precision for the step file: with int8 and ane the name ends in
    // _ane and not in v2. The prefill file changes with it, and the other three names stay.
    EXPECT_THAT(PocketTTS::requiredModels(PocketTtsPrecision::int8, PocketTtsModelPlacement::ane),
                UnorderedElementsAre("cond_prefill_ane.mlmodelc", "flowlm_step_ane.mlmodelc",
                                     "flow_decoder_fused.mlmodelc", "mimi_decoder.mlmodelc",
                                     "constants_bin"));
    // Here a single state model takes the place of the prefill, step and flow decoder files, so
    // three names remain instead of five.
    EXPECT_THAT(
        PocketTTS::requiredModels(PocketTtsPrecision::fp16, PocketTtsModelPlacement::aneState),
        UnorderedElementsAre("pocket_state.mlmodelc", "mimi_decoder.mlmodelc", "constants_bin"));
    // A length of 100 matches none of the buckets 64, 128 and 256. The answer is an empty set, not
    // the files of the next larger bucket.
    EXPECT_TRUE(StyleTTS2::bucketModels(100).empty());
}

TEST(ModelNamesTests, SupertonicVectorEstimatorNames) {
    using ModelNames::Supertonic3::vectorEstimatorFileFor;
    using ModelNames::Supertonic3::vectorEstimatorName;
    // The length comes before the precision in the name, although the arguments are given the
    // other way round.
    EXPECT_EQ(vectorEstimatorName("int8", 256), "VectorEstimator_L256_int8");
    EXPECT_EQ(vectorEstimatorName(std::nullopt, std::nullopt), "VectorEstimator");
    EXPECT_EQ(vectorEstimatorFileFor(std::nullopt, std::nullopt), "VectorEstimator.mlmodelc");
    // A length or a precision, even one alone, moves the file into the VectorEstimatorVariants
    // folder. Only the plain estimator lies at the top level.
    EXPECT_EQ(vectorEstimatorFileFor(std::nullopt, 128),
              "VectorEstimatorVariants/VectorEstimator_L128.mlmodelc");
    // This argument is a precision and not a repository variant. In the table above the variant
    // "int8" selects the plain estimator, and it takes "dyn-int8" to get the file whose name ends
    // in _int8.
    EXPECT_EQ(vectorEstimatorFileFor("fp16", std::nullopt),
              "VectorEstimatorVariants/VectorEstimator_fp16.mlmodelc");
    // Called without arguments, it gives the same six names as the repository's default set in the
    // table.
    EXPECT_THAT(ModelNames::Supertonic3::requiredFiles(),
                UnorderedElementsAre("TextEncoder.mlmodelc", "DurationPredictor.mlmodelc",
                                     "VectorEstimator.mlmodelc", "Vocoder.mlmodelc", "tts.json",
                                     "unicode_indexer.json"));
}

TEST(ModelNamesTests, LegacyCohereSetUsesTheFirstDecoder) {
    // Differs from the current set in the decoder alone, whose name here lacks the _v2 ending. The
    // encoder and the vocabulary are shared, so mixing up the two sets would show only in that one
    // name.
    EXPECT_THAT(ModelNames::CohereTranscribe::requiredModelsLegacy(),
                UnorderedElementsAre("cohere_encoder.mlmodelc",
                                     "cohere_decoder_cache_external.mlmodelc", "vocab.json"));
}

} // namespace
} // namespace kestrune
