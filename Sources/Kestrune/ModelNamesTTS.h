#pragma once

#include "Kestrune/TTS/PocketTTS/PocketTtsModelPlacement.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsPrecision.h"
#include "ModelNameSet.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The file names of the speech-synthesis and grapheme-to-phoneme model
// families.
namespace kestrune::ModelNames {

namespace PocketTTS {
inline constexpr std::string_view condStep = "cond_step";
inline constexpr std::string_view condPrefill = "cond_prefill";
inline constexpr std::string_view flowlmStep = "flowlm_step";
inline constexpr std::string_view flowlmStepV2 = "flowlm_stepv2";
inline constexpr std::string_view flowDecoder = "flow_decoder";
inline constexpr std::string_view flowDecoderFused = "flow_decoder_fused";
inline constexpr std::string_view flowlmStepAne = "flowlm_step_ane";
inline constexpr std::string_view condPrefillAne = "cond_prefill_ane";
inline constexpr std::string_view pocketState = "pocket_state";
inline constexpr std::string_view mimiDecoder = "mimi_decoder";
inline constexpr std::string_view mimiEncoder = "mimi_encoderv2";
inline constexpr std::string_view condStepFile = "cond_step.mlmodelc";
inline constexpr std::string_view condPrefillFile = "cond_prefill.mlmodelc";
inline constexpr std::string_view flowlmStepFile = "flowlm_step.mlmodelc";
inline constexpr std::string_view flowlmStepV2File = "flowlm_stepv2.mlmodelc";
inline constexpr std::string_view flowDecoderFile = "flow_decoder.mlmodelc";
inline constexpr std::string_view flowDecoderFusedFile = "flow_decoder_fused.mlmodelc";
inline constexpr std::string_view flowlmStepAneFile = "flowlm_step_ane.mlmodelc";
inline constexpr std::string_view condPrefillAneFile = "cond_prefill_ane.mlmodelc";
inline constexpr std::string_view pocketStateFile = "pocket_state.mlmodelc";
inline constexpr std::string_view mimiDecoderFile = "mimi_decoder.mlmodelc";
inline constexpr std::string_view mimiEncoderFile = "mimi_encoderv2.mlmodelc";
// A folder of constant tensors.
inline constexpr std::string_view constantsBinDir = "constants_bin";

// The functions of the stateful model.
namespace StateFunction {
inline constexpr std::string_view writeState = "write_state";
inline constexpr std::string_view prefill = "prefill";
inline constexpr std::string_view generate = "generate";
} // namespace StateFunction

// The flow-model step of a precision: 16-bit "flowlm_step.mlmodelc", 8-bit
// "flowlm_stepv2.mlmodelc".
std::string_view flowlmStepFileFor(PocketTtsPrecision precision);

// The GPU set with the 16-bit step.
const ModelNameSet& requiredModels();
// The GPU set with the precision's step; the other placements have fixed
// sets and ignore the precision.
ModelNameSet requiredModels(PocketTtsPrecision precision,
                            PocketTtsModelPlacement placement = PocketTtsModelPlacement::gpu);
} // namespace PocketTTS

namespace StyleTTS2 {
inline constexpr std::string_view textEncoder = "text_encoder_fp16";
inline constexpr std::string_view bert = "bert_fp16";
inline constexpr std::string_view refEncoder = "ref_encoder_fp16";
inline constexpr std::string_view fusedDiffusionSampler = "fused_diffusion_sampler_fp16";
inline constexpr std::string_view durationPredictor = "duration_predictor_fp16";
inline constexpr std::string_view fusedF0nHarSource = "fused_f0n_har_source";
inline constexpr std::string_view decoderPre = "decoder_pre_fp16";
inline constexpr std::string_view decoderUpsample = "decoder_upsample_fp16";
inline constexpr std::string_view textEncoderFile = "text_encoder_fp16.mlmodelc";
inline constexpr std::string_view bertFile = "bert_fp16.mlmodelc";
inline constexpr std::string_view refEncoderFile = "ref_encoder_fp16.mlmodelc";
inline constexpr std::string_view fusedDiffusionSamplerFile =
    "fused_diffusion_sampler_fp16.mlmodelc";
inline constexpr std::string_view durationPredictorFile = "duration_predictor_fp16.mlmodelc";
inline constexpr std::string_view fusedF0nHarSourceFile = "fused_f0n_har_source.mlmodelc";
inline constexpr std::string_view decoderPreFile = "decoder_pre_fp16.mlmodelc";
inline constexpr std::string_view decoderUpsampleFile = "decoder_upsample_fp16.mlmodelc";
// Length-bucket models.
inline constexpr std::string_view bertT64File = "bert_fp16_t64.mlmodelc";
inline constexpr std::string_view bertT128File = "bert_fp16_t128.mlmodelc";
inline constexpr std::string_view bertT256File = "bert_fp16_t256.mlmodelc";
inline constexpr std::string_view fusedDiffusionSamplerT64File =
    "fused_diffusion_sampler_fp16_t64.mlmodelc";
inline constexpr std::string_view fusedDiffusionSamplerT128File =
    "fused_diffusion_sampler_fp16_t128.mlmodelc";
inline constexpr std::string_view fusedDiffusionSamplerT256File =
    "fused_diffusion_sampler_fp16_t256.mlmodelc";

// The eight stage models, no length-bucket model.
const ModelNameSet& requiredModels();
// The stage models and the six length-bucket models.
const ModelNameSet& allModels();
// The two models of the bucket of length 64, 128 or 256; empty for any other.
ModelNameSet bucketModels(int length);
} // namespace StyleTTS2

namespace Supertonic3 {
inline constexpr std::string_view textEncoder = "TextEncoder";
inline constexpr std::string_view durationPredictor = "DurationPredictor";
inline constexpr std::string_view vectorEstimator = "VectorEstimator";
inline constexpr std::string_view vocoder = "Vocoder";
inline constexpr std::string_view textEncoderFile = "TextEncoder.mlmodelc";
inline constexpr std::string_view durationPredictorFile = "DurationPredictor.mlmodelc";
inline constexpr std::string_view vectorEstimatorFile = "VectorEstimator.mlmodelc";
inline constexpr std::string_view vocoderFile = "Vocoder.mlmodelc";
inline constexpr std::string_view configFile = "tts.json";
inline constexpr std::string_view unicodeIndexerFile = "unicode_indexer.json";
inline constexpr std::string_view variantsSubdir = "VectorEstimatorVariants";
// The fixed input lengths of the CPU-targeted vector estimators.
inline constexpr std::array<int, 3> aneBuckets{128, 256, 512};

const ModelNameSet& requiredModels();
// The models every vector-estimator variant shares.
const ModelNameSet& sharedModelFiles();
const ModelNameSet& companionFiles();
// requiredModels() and the companion files.
const ModelNameSet& requiredFiles();

// "VectorEstimator", then "_L" and the bucket, then "_" and the suffix, each
// when given: "VectorEstimator_L256_int8".
std::string vectorEstimatorName(std::optional<std::string_view> precisionSuffix,
                                std::optional<int> bucket);
// "VectorEstimator.mlmodelc" when neither is given, else the variant's
// bundle in variantsSubdir.
std::string vectorEstimatorFileFor(std::optional<std::string_view> precisionSuffix,
                                   std::optional<int> bucket);
// The shared and companion files and the variant's vector estimators:
// "dyn-<s>" one dynamic-length model, "ane-<s>" one model per bucket, any
// other variant (none included) the plain "VectorEstimator.mlmodelc".
ModelNameSet requiredFiles(std::optional<std::string_view> veVariant);
} // namespace Supertonic3

// Kokoro in CPU-targeted stages; every member is a full file name.
namespace KokoroAne {
inline constexpr std::string_view albert = "KokoroAlbert.mlmodelc";
inline constexpr std::string_view postAlbert = "KokoroPostAlbert.mlmodelc";
inline constexpr std::string_view alignment = "KokoroAlignment.mlmodelc";
inline constexpr std::string_view prosody = "KokoroProsody.mlmodelc";
inline constexpr std::string_view noise = "KokoroNoise_v2.mlmodelc";
inline constexpr std::string_view vocoder = "KokoroVocoder.mlmodelc";
inline constexpr std::string_view tail = "KokoroTail.mlmodelc";
inline constexpr std::string_view vocab = "vocab.json";
inline constexpr std::string_view defaultVoiceFile = "af_heart.bin";
inline constexpr std::string_view defaultVoiceFileZh = "voices/zf_001.bin";
inline constexpr std::string_view defaultVoiceFileJa = "voices/jf_alpha.bin";
inline constexpr std::string_view g2pwModelZh = "g2pw/g2pw.mlmodelc";

// The seven stage models.
const ModelNameSet& requiredCoreMLModels();
// The stage models with the vocabulary and the language's voice (and, for
// Chinese, the g2pw model); built afresh on every call.
ModelNameSet requiredModels();
ModelNameSet requiredModelsZh();
ModelNameSet requiredModelsJa();
} // namespace KokoroAne

namespace G2P {
inline constexpr std::string_view encoder = "G2PEncoder";
inline constexpr std::string_view decoder = "G2PDecoder";
inline constexpr std::string_view vocabulary = "g2p_vocab";
inline constexpr std::string_view encoderFile = "G2PEncoder.mlmodelc";
inline constexpr std::string_view decoderFile = "G2PDecoder.mlmodelc";
inline constexpr std::string_view vocabularyFile = "g2p_vocab.json";

const ModelNameSet& requiredModels();
} // namespace G2P

namespace MultilingualG2P {
inline constexpr std::string_view encoder = "MultilingualG2PEncoder";
inline constexpr std::string_view decoder = "MultilingualG2PDecoder";
inline constexpr std::string_view encoderFile = "MultilingualG2PEncoder.mlmodelc";
inline constexpr std::string_view decoderFile = "MultilingualG2PDecoder.mlmodelc";

const ModelNameSet& requiredModels();
} // namespace MultilingualG2P

} // namespace kestrune::ModelNames
