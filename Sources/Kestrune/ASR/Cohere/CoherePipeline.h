#pragma once

#include "CohereAsrConfig.h"
#include "CohereMelSpectrogram.h"
#include "Kestrune/ML/MLComputeUnits.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrune {

// The Cohere recognizer: an encoder turning 35 s of log-mel features into
// hidden states and a decoder whose key/value caches live outside the model
// and are handed in and out at every step. The pipeline holds only its
// front end; the models travel as a LoadedModels value. Its operations run
// one at a time.
class CoherePipeline {
public:
    enum class DecoderVariant {
        v2,
        v1,
    };

    using Vocabulary = std::unordered_map<std::int64_t, std::string>;

    struct LoadedModels {
        ml::MLModel encoder;
        ml::MLModel decoder;
        Vocabulary vocabulary;
        DecoderVariant decoderVariant;
    };

    struct TranscriptionResult {
        std::string text;
        std::vector<std::int32_t> tokenIds;
        double encoderSeconds = 0.0;
        double decoderSeconds = 0.0;
        double totalSeconds = 0.0;
    };

    static constexpr int mergeWindowTokens = 32;
    static constexpr int mergeMinMatch = 4;

    explicit CoherePipeline(std::shared_ptr<const CohereMelSpectrogram> mel);

    // Loads "cohere_encoder.mlmodelc" from encoderDir, the variant's decoder
    // from decoderDir and "vocab.json" from vocabDir. Throws CohereAsrError
    // (modelNotFound) before loading anything when the decoder is missing,
    // (decodingFailed) for a decoder without "k_cache_0", (modelNotFound,
    // "Invalid vocab.json format") for a vocabulary that is not an object of
    // strings; model, file and JSON errors are passed on.
    static LoadedModels loadModels(const std::filesystem::path& encoderDir,
                                   const std::filesystem::path& decoderDir,
                                   const std::filesystem::path& vocabDir,
                                   DecoderVariant decoderVariant, ml::MLComputeUnits computeUnits);

    // One window of up to 35 s; longer audio is cut to its first window.
    // maxNewTokens limits each window (a negative count is 0); at most 99
    // tokens fit one window. Throws CohereAsrError (invalidInput) for fewer
    // samples than one hop; model errors are passed on.
    TranscriptionResult transcribe(std::span<const float> audio, const LoadedModels& models,
                                   CohereAsrConfig::Language language, int maxNewTokens,
                                   float repetitionPenalty, int noRepeatNgram) const;

    // Audio of any length, in 35 s windows 30 s apart whose token streams
    // are joined where they overlap.
    TranscriptionResult transcribeLong(std::span<const float> audio, const LoadedModels& models,
                                       CohereAsrConfig::Language language, int maxNewTokens,
                                       float repetitionPenalty, int noRepeatNgram) const;

    // max(1, min(encoderSeqLen, ⌈featureLength × encoderFrames / melFrames⌉)).
    static int encoderValidFrames(int featureLength, int encoderSeqLen, int melFrames,
                                  int encoderFrames);

    // prefix followed by suffix without the overlap: the longest common run
    // of prefix's last windowTokens and suffix's first windowTokens (the
    // first found among equally long ones), when at least minMatch long,
    // is dropped from the suffix together with what precedes it there.
    static std::vector<std::int32_t> mergeTokenStreams(std::span<const std::int32_t> prefix,
                                                       std::span<const std::int32_t> suffix,
                                                       int windowTokens, int minMatch);

    // Token ids to text: special and control tokens dropped, byte pieces
    // reassembled as UTF-8, "▁" read as a space, blanks trimmed.
    static std::string convertTokensToText(std::span<const std::int32_t> tokens,
                                           const Vocabulary& vocabulary);

private:
    struct DecodingParameters {
        int maxNewTokens;
        float repetitionPenalty;
        int noRepeatNgram;
    };

    struct EncoderOutput {
        ml::MLMultiArray hidden;
        int encoderValidFrames;
    };

    struct WindowResult {
        std::vector<std::int32_t> tokens;
        double encoderSeconds;
        double decoderSeconds;
    };

    static Vocabulary loadVocabulary(const std::filesystem::path& vocabDir);

    static EncoderOutput runEncoder(const std::vector<std::vector<float>>& paddedMel,
                                    int featureLength, const ml::MLModel& encoder);

    static std::vector<std::int32_t>
    decodeCacheExternal(const ml::MLMultiArray& encoderHidden, int encoderValidFrames,
                        CohereAsrConfig::Language language, const DecodingParameters& parameters,
                        const ml::MLModel& decoder, bool useStaticSelfMask);

    static std::optional<std::uint8_t> parseByteFallback(std::string_view piece);

    WindowResult recognizeWindow(std::span<const float> audio, const LoadedModels& models,
                                 CohereAsrConfig::Language language,
                                 const DecodingParameters& parameters) const;

    std::shared_ptr<const CohereMelSpectrogram> melExtractor_;
    mutable std::mutex operationMutex_;
};

// "cohere_decoder_cache_external_v2.mlmodelc" or
// "cohere_decoder_cache_external.mlmodelc".
std::string_view compiledFileName(CoherePipeline::DecoderVariant variant);
// Whether the decoder takes a fixed-width self mask of 108 positions.
bool usesStaticSelfMask(CoherePipeline::DecoderVariant variant);
// The case name: "v2" or "v1".
std::string_view toRawValue(CoherePipeline::DecoderVariant variant);

} // namespace kestrune
