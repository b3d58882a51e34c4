/*
 * Holds the speech-recognition file names as compile-time constants, one namespace per model
 * family, and declares the functions that group them into required sets. The same identifier can
 * have a different value in another family, so encoderFile means nothing without its namespace.
 * Fixed sets are returned as references to shared objects, while sets that depend on a precision
 * or variant are returned by value.
 */
#pragma once

#include "Kestrune/ASR/Parakeet/Unified/UnifiedEncoderPrecision.h"
#include "ModelNameSet.h"
#include "ParakeetEncoderPrecision.h"

#include <optional>
#include <string_view>

// The file names of the speech-recognition model families. Base names are
// the model's name; "File" members are the compiled bundle's name.
namespace kestrune::ModelNames {

// Parakeet TDT.
namespace ASR {
// Base names and bundle names are separate literals throughout, and neither is derived from the
// other. Renaming "Preprocessor" therefore means changing "Preprocessor.mlmodelc" too.
inline constexpr std::string_view preprocessor = "Preprocessor";
inline constexpr std::string_view encoder = "Encoder";
inline constexpr std::string_view decoder = "Decoder";
inline constexpr std::string_view joint = "JointDecision";
inline constexpr std::string_view ctcHead = "CtcHead";
inline constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
inline constexpr std::string_view encoderFile = "Encoder.mlmodelc";
inline constexpr std::string_view encoderInt4File = "EncoderInt4.mlmodelc";
inline constexpr std::string_view decoderFile = "Decoder.mlmodelc";
inline constexpr std::string_view jointFile = "JointDecision.mlmodelc";
// Used by the version 3 set only; the version 2 and fused sets take jointFile. The "v3" is
// lower-case, which matters on a case-sensitive file system.
inline constexpr std::string_view jointV3File = "JointDecisionv3.mlmodelc";
// None of the three sets below contains this bundle, so a folder can satisfy them without it.
inline constexpr std::string_view ctcHeadFile = "CtcHead.mlmodelc";
// The vocabulary is in none of the sets either. A folder that holds every required name may still
// lack this file.
inline constexpr std::string_view vocabularyFile = "parakeet_vocab.json";

// Version 2: preprocessor, encoder, decoder, joint.
const ModelNameSet& requiredModels();
// The fused TDT-CTC model: preprocessor, decoder, joint.
const ModelNameSet& requiredModelsFused();
// Version 3: preprocessor, the precision's encoder, decoder, version-3 joint.
ModelNameSet requiredModelsV3(ParakeetEncoderPrecision precision);
} // namespace ASR

// CTC keyword spotting.
namespace CTC {
inline constexpr std::string_view melSpectrogram = "MelSpectrogram";
inline constexpr std::string_view audioEncoder = "AudioEncoder";
// Despite the "Path" ending, these are plain names relative to the cache folder, like the "File"
// constants of other families.
inline constexpr std::string_view melSpectrogramPath = "MelSpectrogram.mlmodelc";
inline constexpr std::string_view audioEncoderPath = "AudioEncoder.mlmodelc";
inline constexpr std::string_view vocabularyPath = "vocab.json";

// Holds the two bundles above but not the vocabulary.
const ModelNameSet& requiredModels();
} // namespace CTC

// Japanese TDT.
namespace TDTJa {
inline constexpr std::string_view preprocessor = "Preprocessor";
inline constexpr std::string_view encoder = "Encoder";
// Only the decoder and joint names carry "v2". The preprocessor and encoder bundles have the same
// names as in the ASR namespace, so a file name alone does not tell the two families apart.
inline constexpr std::string_view decoder = "Decoderv2";
inline constexpr std::string_view joint = "Jointerv2";
inline constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
inline constexpr std::string_view encoderFile = "Encoder.mlmodelc";
inline constexpr std::string_view decoderFile = "Decoderv2.mlmodelc";
inline constexpr std::string_view jointFile = "Jointerv2.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";

// Preprocessor, encoder, decoder and joint; the vocabulary is not part of the set.
const ModelNameSet& requiredModels();
} // namespace TDTJa

// Streaming with end-of-utterance detection.
namespace ParakeetEOU {
inline constexpr std::string_view encoder = "streaming_encoder";
inline constexpr std::string_view decoder = "decoder";
inline constexpr std::string_view joint = "joint_decision";
inline constexpr std::string_view encoderFile = "streaming_encoder.mlmodelc";
inline constexpr std::string_view decoderFile = "decoder.mlmodelc";
inline constexpr std::string_view jointFile = "joint_decision.mlmodelc";
// A full file name although it lacks the "File" ending. Unlike the ASR vocabulary, it belongs to
// the family's required set.
inline constexpr std::string_view vocab = "vocab.json";

// Encoder, decoder, joint and vocabulary. The family has no preprocessor entry.
const ModelNameSet& requiredModels();
} // namespace ParakeetEOU

// English streaming.
namespace NemotronStreaming {
inline constexpr std::string_view preprocessor = "preprocessor";
inline constexpr std::string_view encoder = "encoder";
inline constexpr std::string_view decoder = "decoder";
inline constexpr std::string_view joint = "joint";
inline constexpr std::string_view preprocessorFile = "preprocessor.mlmodelc";
// Not in the required set, which asks for encoderInt8File instead.
inline constexpr std::string_view encoderFile = "encoder.mlmodelc";
// The "/" places this bundle in a sub-folder named "encoder", so code that joins it to the cache
// folder must keep both parts.
inline constexpr std::string_view encoderInt8File = "encoder/encoder_int8.mlmodelc";
inline constexpr std::string_view decoderFile = "decoder.mlmodelc";
inline constexpr std::string_view jointFile = "joint.mlmodelc";
// Required in addition to decoderFile and jointFile, not in place of them.
inline constexpr std::string_view decoderJointFile = "decoder_joint.mlmodelc";
inline constexpr std::string_view tokenizer = "tokenizer.json";
inline constexpr std::string_view metadata = "metadata.json";

// Seven names: five compiled bundles, then the tokenizer and metadata files.
const ModelNameSet& requiredModels();
} // namespace NemotronStreaming

// Multilingual streaming; models come compiled or as packages.
namespace NemotronMultilingualStreaming {
// The four base names equal those of NemotronStreaming, but the required encoder differs: here it
// is the top-level "encoder.mlmodelc". The set itself is assembled in getRequiredModelNames.
inline constexpr std::string_view preprocessor = "preprocessor";
inline constexpr std::string_view encoder = "encoder";
inline constexpr std::string_view decoder = "decoder";
inline constexpr std::string_view joint = "joint";
inline constexpr std::string_view preprocessorFile = "preprocessor.mlmodelc";
inline constexpr std::string_view encoderFile = "encoder.mlmodelc";
inline constexpr std::string_view decoderFile = "decoder.mlmodelc";
inline constexpr std::string_view jointFile = "joint.mlmodelc";
// An ".mlpackage" is Core ML's uncompiled form and must be compiled before it can be loaded.
// getRequiredModelNames lists only compiled names, so a folder holding just packages does not
// satisfy it.
inline constexpr std::string_view preprocessorPackage = "preprocessor.mlpackage";
inline constexpr std::string_view encoderPackage = "encoder.mlpackage";
inline constexpr std::string_view decoderPackage = "decoder.mlpackage";
inline constexpr std::string_view jointPackage = "joint.mlpackage";
// The fused decode models, in the order they are preferred, and the joint
// over several projected frames; each may come compiled or as a package.
inline constexpr std::string_view decoderJointArgmax = "decoder_joint_argmax";
// This and the other fused names have no extension, so a user adds ".mlmodelc" or ".mlpackage".
// For example, "decoder_joint_noencproj" becomes "decoder_joint_noencproj.mlmodelc" in the
// required set.
inline constexpr std::string_view decoderJointNoEncProj = "decoder_joint_noencproj";
inline constexpr std::string_view decoderJoint = "decoder_joint";
inline constexpr std::string_view jointNoEncProjBatched = "joint_noencproj_batched";
// Neither this file nor the metadata is in the set that getRequiredModelNames builds for this
// family.
inline constexpr std::string_view tokenizer = "tokenizer.json";
inline constexpr std::string_view metadata = "metadata.json";
} // namespace NemotronMultilingualStreaming

namespace ParakeetUnified {
inline constexpr std::string_view preprocessorFile = "parakeet_unified_preprocessor.mlmodelc";
// The 8-bit encoders are marked by "_int8" in their names. The 16-bit ones carry no mark, so a
// name without a suffix means 16-bit, for streaming and offline alike.
inline constexpr std::string_view streamingEncoderInt8File =
    "parakeet_unified_encoder_streaming_70_13_13_int8.mlmodelc";
inline constexpr std::string_view streamingEncoderFp16File =
    "parakeet_unified_encoder_streaming_70_13_13.mlmodelc";
inline constexpr std::string_view offlineEncoderInt8File = "parakeet_unified_encoder_int8.mlmodelc";
inline constexpr std::string_view offlineEncoderFp16File = "parakeet_unified_encoder.mlmodelc";
inline constexpr std::string_view decoderFile = "parakeet_unified_decoder.mlmodelc";
inline constexpr std::string_view jointDecisionFile =
    "parakeet_unified_joint_decision_single_step.mlmodelc";
inline constexpr std::string_view vocab = "vocab.json";
inline constexpr std::string_view metadata = "metadata.json";

// Both functions test for fp16 alone and give the 8-bit name for any other value, so a new
// precision would silently get the 8-bit file until they are extended.
std::string_view streamingEncoderFile(UnifiedEncoderPrecision precision);
std::string_view offlineEncoderFile(UnifiedEncoderPrecision precision);
// Preprocessor, one encoder, decoder, joint decision, "vocab.json" and
// "metadata.json". The encoder: offline when the variant begins with
// "offline", else streaming; 16-bit floats when it ends with "fp16", else
// 8-bit; no variant means the streaming 8-bit encoder.
ModelNameSet requiredModels(std::optional<std::string_view> variant);
} // namespace ParakeetUnified

namespace SenseVoice {
inline constexpr std::string_view preprocessor = "SenseVoicePreprocessor";
inline constexpr std::string_view encoder = "SenseVoiceSmall";
inline constexpr std::string_view encoderInt8 = "SenseVoiceSmall_int8";
inline constexpr std::string_view encoderFp32 = "SenseVoiceSmall_fp32";
inline constexpr std::string_view preprocessorFile = "SenseVoicePreprocessor.mlmodelc";
// The name without a suffix is the 16-bit encoder, which is also the fallback when a precision is
// not recognised.
inline constexpr std::string_view encoderFile = "SenseVoiceSmall.mlmodelc";
inline constexpr std::string_view encoderInt8File = "SenseVoiceSmall_int8.mlmodelc";
inline constexpr std::string_view encoderFp32File = "SenseVoiceSmall_fp32.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";

// The same names as the overload below gives for an empty optional, but held in one shared set
// instead of a new one per call.
const ModelNameSet& requiredModels();
// The preprocessor and the encoder of "int8" or "fp32"; any other precision
// (none included) takes the 16-bit encoder.
ModelNameSet requiredModels(std::optional<std::string_view> precision);
} // namespace SenseVoice

// Paraformer, Chinese.
namespace ParaformerZh {
inline constexpr std::string_view preprocessor = "ParaformerPreprocessor";
inline constexpr std::string_view encoder = "ParaformerEncoder";
inline constexpr std::string_view encoderInt8 = "ParaformerEncoder_int8";
inline constexpr std::string_view cifAlphas = "ParaformerCifAlphas";
inline constexpr std::string_view decoder = "ParaformerDecoder";
inline constexpr std::string_view decoderInt8 = "ParaformerDecoder_int8";
inline constexpr std::string_view preprocessorFile = "ParaformerPreprocessor.mlmodelc";
inline constexpr std::string_view encoderFile = "ParaformerEncoder.mlmodelc";
// Required together with the unsuffixed encoder, not as an alternative to it.
inline constexpr std::string_view encoderInt8File = "ParaformerEncoder_int8.mlmodelc";
inline constexpr std::string_view cifAlphasFile = "ParaformerCifAlphas.mlmodelc";
inline constexpr std::string_view decoderFile = "ParaformerDecoder.mlmodelc";
inline constexpr std::string_view decoderInt8File = "ParaformerDecoder_int8.mlmodelc";
// Left out of the required set, which holds only the six compiled bundles.
inline constexpr std::string_view vocabularyFile = "vocab.json";

// Both precisions of the encoder and the decoder.
const ModelNameSet& requiredModels();
} // namespace ParaformerZh

namespace CohereTranscribe {
inline constexpr std::string_view encoder = "cohere_encoder";
inline constexpr std::string_view decoderCacheExternal = "cohere_decoder_cache_external";
// The two decoder generations differ only by the "_v2" ending, so a comparison by prefix would
// confuse them.
inline constexpr std::string_view decoderCacheExternalV2 = "cohere_decoder_cache_external_v2";
inline constexpr std::string_view encoderCompiledFile = "cohere_encoder.mlmodelc";
inline constexpr std::string_view decoderCacheExternalCompiledFile =
    "cohere_decoder_cache_external.mlmodelc";
inline constexpr std::string_view decoderCacheExternalV2CompiledFile =
    "cohere_decoder_cache_external_v2.mlmodelc";
inline constexpr std::string_view vocab = "vocab.json";

// Encoder, V2 decoder and vocabulary.
const ModelNameSet& requiredModels();
// The same encoder and vocabulary with the decoder that has no "_v2". getRequiredModelNames does
// not use this set, so a caller that wants it must ask for it directly.
const ModelNameSet& requiredModelsLegacy();
} // namespace CohereTranscribe

} // namespace kestrune::ModelNames
