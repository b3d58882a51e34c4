/*
 * Groups the speech-recognition file names into the sets each family needs. Fixed sets are
 * function-local statics, built on the first call and then returned by reference for the rest of
 * the process. Sets that depend on a precision or variant are built anew on each call and returned
 * by value.
 */
#include "ModelNamesASR.h"

namespace kestrune::ModelNames {

const ModelNameSet& ASR::requiredModels() {
    static const ModelNameSet set =
        makeModelNameSet({preprocessorFile, encoderFile, decoderFile, jointFile});
    return set;
}

const ModelNameSet& ASR::requiredModelsFused() {
    // No encoder is listed, so a folder without one still satisfies this set.
    static const ModelNameSet set = makeModelNameSet({preprocessorFile, decoderFile, jointFile});
    return set;
}

ModelNameSet ASR::requiredModelsV3(ParakeetEncoderPrecision precision) {
    // Differs from the version 2 set in two places: the encoder follows the precision, and the
    // joint is the version 3 bundle.
    return makeModelNameSet(
        {preprocessorFile, encoderFileName(precision), decoderFile, jointV3File});
}

const ModelNameSet& CTC::requiredModels() {
    static const ModelNameSet set = makeModelNameSet({melSpectrogramPath, audioEncoderPath});
    return set;
}

const ModelNameSet& TDTJa::requiredModels() {
    static const ModelNameSet set =
        makeModelNameSet({preprocessorFile, encoderFile, decoderFile, jointFile});
    return set;
}

const ModelNameSet& ParakeetEOU::requiredModels() {
    static const ModelNameSet set = makeModelNameSet({encoderFile, decoderFile, jointFile, vocab});
    return set;
}

const ModelNameSet& NemotronStreaming::requiredModels() {
    static const ModelNameSet set =
        makeModelNameSet({preprocessorFile, encoderInt8File, decoderFile, jointFile,
                          decoderJointFile, tokenizer, metadata});
    return set;
}

std::string_view ParakeetUnified::streamingEncoderFile(UnifiedEncoderPrecision precision) {
    return precision == UnifiedEncoderPrecision::fp16 ? streamingEncoderFp16File
                                                      : streamingEncoderInt8File;
}

std::string_view ParakeetUnified::offlineEncoderFile(UnifiedEncoderPrecision precision) {
    return precision == UnifiedEncoderPrecision::fp16 ? offlineEncoderFp16File
                                                      : offlineEncoderInt8File;
}

ModelNameSet ParakeetUnified::requiredModels(std::optional<std::string_view> variant) {
    // Prefix and suffix are tested independently and are case-sensitive. "offline-fp16" gives
    // "parakeet_unified_encoder.mlmodelc", "offline" gives the 8-bit offline encoder, and "fp16"
    // alone gives the 16-bit streaming one. Unrecognised text is treated like no variant.
    const UnifiedEncoderPrecision precision = variant && variant->ends_with("fp16")
                                                  ? UnifiedEncoderPrecision::fp16
                                                  : UnifiedEncoderPrecision::int8;
    const std::string_view encoder = variant && variant->starts_with("offline")
                                         ? offlineEncoderFile(precision)
                                         : streamingEncoderFile(precision);
    return makeModelNameSet(
        {preprocessorFile, encoder, decoderFile, jointDecisionFile, vocab, metadata});
}

const ModelNameSet& SenseVoice::requiredModels() {
    static const ModelNameSet set = makeModelNameSet({preprocessorFile, encoderFile});
    return set;
}

ModelNameSet SenseVoice::requiredModels(std::optional<std::string_view> precision) {
    // An empty optional matches neither string and so falls to the last branch.
    const std::string_view encoder = precision == "int8"   ? encoderInt8File
                                     : precision == "fp32" ? encoderFp32File
                                                           : encoderFile;
    return makeModelNameSet({preprocessorFile, encoder});
}

const ModelNameSet& ParaformerZh::requiredModels() {
    static const ModelNameSet set =
        makeModelNameSet({preprocessorFile, encoderFile, encoderInt8File, cifAlphasFile,
                          decoderFile, decoderInt8File});
    return set;
}

const ModelNameSet& CohereTranscribe::requiredModels() {
    static const ModelNameSet set =
        makeModelNameSet({encoderCompiledFile, decoderCacheExternalV2CompiledFile, vocab});
    return set;
}

const ModelNameSet& CohereTranscribe::requiredModelsLegacy() {
    static const ModelNameSet set =
        makeModelNameSet({encoderCompiledFile, decoderCacheExternalCompiledFile, vocab});
    return set;
}

} // namespace kestrune::ModelNames
