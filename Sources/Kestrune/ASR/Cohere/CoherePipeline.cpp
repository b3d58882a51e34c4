/*
 * Takes audio samples through feature extraction, encoder and decoder to text. loadModels supplies
 * the models and vocabulary, which the caller then hands to transcribe or transcribeLong. Both
 * rely on recognizeWindow, which fits the features to the encoder's fixed width, runs the encoder
 * and decodes token ids; the long path repeats it over successive windows and merges their tokens
 * before making text. Transcription runs under operationMutex_, so concurrent calls on one
 * pipeline take turns.
 */
#include "CoherePipeline.h"

#include "CohereAsrError.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/Shared/JsonText.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Text/IntegerText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* encoderFileName = "cohere_encoder.mlmodelc";
constexpr const char* vocabularyFileName = "vocab.json";
constexpr const char* tooShortMessage = "Audio too short to extract mel features";

// Built on first use; the language makes that initialisation happen once even with several
// threads.
const AppLogger& logger() {
    static const AppLogger shared("CoherePipeline");
    return shared;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    // errno is read straight after the failed open, before another call can change it.
    if (!stream) {
        throw std::filesystem::filesystem_error("Cannot read the file", file,
                                                std::error_code(errno, std::generic_category()));
    }
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

} // namespace

std::string_view compiledFileName(CoherePipeline::DecoderVariant variant) {
    return variant == CoherePipeline::DecoderVariant::v2
               ? "cohere_decoder_cache_external_v2.mlmodelc"
               : "cohere_decoder_cache_external.mlmodelc";
}

// Has to agree with compiledFileName: the same variant selects the decoder file and the kind of
// self mask that decoder is given.
bool usesStaticSelfMask(CoherePipeline::DecoderVariant variant) {
    return variant == CoherePipeline::DecoderVariant::v2;
}

std::string_view toRawValue(CoherePipeline::DecoderVariant variant) {
    return variant == CoherePipeline::DecoderVariant::v2 ? "v2" : "v1";
}

CoherePipeline::CoherePipeline(std::shared_ptr<const CohereMelSpectrogram> mel)
    : melExtractor_(std::move(mel)) {}

// Failures surface in order: missing decoder file, encoder load, decoder load, wrong kind of
// decoder, vocabulary. Nothing is returned unless all of them pass.
CoherePipeline::LoadedModels CoherePipeline::loadModels(const std::filesystem::path& encoderDir,
                                                        const std::filesystem::path& decoderDir,
                                                        const std::filesystem::path& vocabDir,
                                                        DecoderVariant decoderVariant,
                                                        ml::MLComputeUnits computeUnits) {
    ml::MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    const std::filesystem::path encoderPath = encoderDir / encoderFileName;
    const std::filesystem::path decoderPath = decoderDir / compiledFileName(decoderVariant);
    std::error_code error;
    // Checked ahead of the encoder so a missing decoder is reported before any model is loaded.
    // With the error_code overload, a path that cannot be examined also counts as missing instead
    // of throwing a filesystem error.
    if (!std::filesystem::exists(decoderPath, error)) {
        throw CohereAsrError::modelNotFound(
            "Decoder not found at " + decoderPath.string() +
            " (variant: " + std::string(toRawValue(decoderVariant)) + ").");
    }
    logger().info("Loading encoder from " + encoderPath.string());
    ml::MLModel encoder = ml::MLModel::load(encoderPath, configuration);
    logger().info("Loading decoder from " + decoderPath.string());
    ml::MLModel decoder = ml::MLModel::load(decoderPath, configuration);
    // The first cache input marks a decoder whose caches are passed in from outside; a model
    // without it is rejected here and not at the first prediction.
    if (decoder.modelDescription().input("k_cache_0") == nullptr) {
        throw CohereAsrError::decodingFailed("Decoder at " + decoderPath.string() +
                                             " is not cache-external (missing k_cache_0).");
    }
    Vocabulary vocabulary = loadVocabulary(vocabDir);
    return {std::move(encoder), std::move(decoder), std::move(vocabulary), decoderVariant};
}

// Reads an object that maps token ids, written as decimal keys, to text pieces. An unreadable file
// raises filesystem_error, while a wrong structure raises modelNotFound.
CoherePipeline::Vocabulary CoherePipeline::loadVocabulary(const std::filesystem::path& vocabDir) {
    const nlohmann::json document = JsonText::parse(readFile(vocabDir / vocabularyFileName));
    // One value that is not a string rejects the whole file. An empty object passes and gives an
    // empty vocabulary.
    const bool allStrings =
        document.is_object() && std::ranges::all_of(document.items(), [](const auto& entry) {
            return entry.value().is_string();
        });
    if (!allStrings) {
        throw CohereAsrError::modelNotFound("Invalid vocab.json format");
    }
    Vocabulary vocabulary;
    vocabulary.reserve(document.size());
    for (const auto& [key, piece] : document.items()) {
        // Entries whose key yields no integer are skipped, so the logged count can be lower than
        // the number of entries in the file.
        if (const std::optional<std::int64_t> id = IntegerText::signedDecimal(key)) {
            vocabulary[*id] = piece.get<std::string>();
        }
    }
    logger().info("Loaded vocabulary with " + std::to_string(vocabulary.size()) + " tokens");
    return vocabulary;
}

// Scales the valid mel frames to encoder frames and rounds up, so a partly covered frame still
// counts: 5 valid of 40 mel frames with 10 encoder frames gives 50 / 40, or 1.25, hence 2. The
// result is capped at encoderSeqLen but never falls below 1. melFrames must not be zero.
int CoherePipeline::encoderValidFrames(int featureLength, int encoderSeqLen, int melFrames,
                                       int encoderFrames) {
    // Multiplied in 64 bits because the product of two ints may not fit in one.
    const std::int64_t product = std::int64_t(featureLength) * std::int64_t(encoderFrames);
    const double frames = std::ceil(double(product) / double(melFrames));
    return int(std::max(1.0, std::min(double(encoderSeqLen), frames)));
}

CoherePipeline::EncoderOutput
CoherePipeline::runEncoder(const std::vector<std::vector<float>>& paddedMel, int featureLength,
                           const ml::MLModel& encoder) {
    constexpr int bins = CohereAsrConfig::numMelBins;
    constexpr int frames = CohereAsrConfig::windowMelFrames;
    // The copy below reads exactly bins rows of frames values, so smaller input must be stopped
    // here. Surplus rows and columns are ignored. The size test comes first and keeps all_of from
    // running on too few rows.
    const bool fits =
        paddedMel.size() >= std::size_t(bins) &&
        std::all_of(
            paddedMel.begin(),
            paddedMel.begin() + std::min<std::ptrdiff_t>(std::ptrdiff_t(paddedMel.size()), bins),
            [](const std::vector<float>& row) { return row.size() >= std::size_t(frames); });
    if (!fits) {
        throw CohereAsrError::invalidInput(
            "The features must have at least 128 rows of 3500 frames");
    }
    ml::MLMultiArray features({1, bins, frames}, ml::MLMultiArrayDataType::float32);
    auto* values = reinterpret_cast<float*>(features.dataPointer());
    for (std::size_t bin = 0; bin < std::size_t(bins); ++bin) {
        // Bin b starts at value b * frames, so the rows lie back to back after the leading batch
        // axis of 1.
        std::copy_n(paddedMel[bin].begin(), frames, values + bin * std::size_t(frames));
    }
    // The encoder receives the true length beside the padded features, as a single 32-bit integer.
    ml::MLMultiArray length({1}, ml::MLMultiArrayDataType::int32);
    *reinterpret_cast<std::int32_t*>(length.dataPointer()) = featureLength;

    const ml::MLDictionaryFeatureProvider input({{"input_features", ml::MLFeatureValue(features)},
                                                 {"feature_length", ml::MLFeatureValue(length)}});
    const ml::MLDictionaryFeatureProvider output = encoder.prediction(input);
    const std::optional<ml::MLFeatureValue> hidden = output.featureValue("hidden_states");
    if (!hidden || hidden->multiArrayValue() == nullptr) {
        throw CohereAsrError::encodingFailed("Encoder output missing 'hidden_states'");
    }
    // Axis 1 is taken as the sequence length, so a shape with fewer than two axes is refused
    // before it is indexed.
    const ml::MLMultiArray& states = *hidden->multiArrayValue();
    if (states.shape().size() < 2) {
        throw CohereAsrError::encodingFailed("Encoder output 'hidden_states' has no sequence axis");
    }
    const int sequenceLength = int(states.shape()[1]);
    return {states, encoderValidFrames(featureLength, sequenceLength, frames,
                                       CohereAsrConfig::windowEncoderFrames)};
}

// Takes no lock itself; transcribe and transcribeLong hold operationMutex_ around it.
CoherePipeline::WindowResult
CoherePipeline::recognizeWindow(std::span<const float> audio, const LoadedModels& models,
                                CohereAsrConfig::Language language,
                                const DecodingParameters& parameters) const {
    CohereMelSpectrogram::Output features = melExtractor_->compute(audio);
    // The rows are moved out of features, but validFrames is a plain int and stays readable in the
    // same call.
    const CohereMelSpectrogram::Fitted fitted = CohereMelSpectrogram::padOrTruncate(
        std::move(features.mel), features.validFrames, CohereAsrConfig::windowMelFrames);
    // Happens when the audio is shorter than one mel hop, for example 159 samples at a hop of 160.
    if (fitted.featureLength < 1) {
        throw CohereAsrError::invalidInput(tooShortMessage);
    }
    // Feature extraction lies outside both timers, so encoder and decoder seconds add up to less
    // than the total that the callers report.
    const Clock::time_point encoderStart = Clock::now();
    const EncoderOutput encoded = runEncoder(fitted.mel, fitted.featureLength, models.encoder);
    const double encoderSeconds = secondsSince(encoderStart);

    const Clock::time_point decoderStart = Clock::now();
    std::vector<std::int32_t> tokens =
        decodeCacheExternal(encoded.hidden, encoded.encoderValidFrames, language, parameters,
                            models.decoder, usesStaticSelfMask(models.decoderVariant));
    return {std::move(tokens), encoderSeconds, secondsSince(decoderStart)};
}

CoherePipeline::TranscriptionResult
CoherePipeline::transcribe(std::span<const float> audio, const LoadedModels& models,
                           CohereAsrConfig::Language language, int maxNewTokens,
                           float repetitionPenalty, int noRepeatNgram) const {
    const std::lock_guard lock(operationMutex_);
    // The clock starts once the lock is held, so time spent waiting for another transcription is
    // not counted.
    const Clock::time_point start = Clock::now();
    WindowResult window =
        recognizeWindow(audio, models, language, {maxNewTokens, repetitionPenalty, noRepeatNgram});
    // The text is made before the tokens are moved into the result, which empties window.tokens.
    std::string text = convertTokensToText(window.tokens, models.vocabulary);
    return {std::move(text), std::move(window.tokens), window.encoderSeconds, window.decoderSeconds,
            secondsSince(start)};
}

CoherePipeline::TranscriptionResult
CoherePipeline::transcribeLong(std::span<const float> audio, const LoadedModels& models,
                               CohereAsrConfig::Language language, int maxNewTokens,
                               float repetitionPenalty, int noRepeatNgram) const {
    // Audio that fits one window is delegated before the lock is taken, because transcribe locks
    // operationMutex_ itself.
    if (audio.size() <= std::size_t(CohereAsrConfig::maxSamples)) {
        return transcribe(audio, models, language, maxNewTokens, repetitionPenalty, noRepeatNgram);
    }
    const std::lock_guard lock(operationMutex_);
    const Clock::time_point start = Clock::now();
    const DecodingParameters parameters{maxNewTokens, repetitionPenalty, noRepeatNgram};
    TranscriptionResult result;
    // Windows start hopSamples apart and span at most maxSamples. If those were 8 and 10, 20
    // samples would be read as 0 to 10, 8 to 18 and 16 to 20. hopSamples must not exceed
    // maxSamples, or audio would be skipped and a start could pass the end. An exception in one
    // window abandons the whole result.
    for (std::size_t windowStart = 0;; windowStart += std::size_t(CohereAsrConfig::hopSamples)) {
        const std::size_t windowEnd =
            std::min(audio.size(), windowStart + std::size_t(CohereAsrConfig::maxSamples));
        const WindowResult window = recognizeWindow(
            audio.subspan(windowStart, windowEnd - windowStart), models, language, parameters);
        result.encoderSeconds += window.encoderSeconds;
        result.decoderSeconds += window.decoderSeconds;
        // The merged stream is fed back in as the left side, so windows must be processed in time
        // order; the first merge starts from an empty stream.
        result.tokenIds =
            mergeTokenStreams(result.tokenIds, window.tokens, mergeWindowTokens, mergeMinMatch);
        // Tested after the window is processed, so the tail is included and no further window
        // starts once the end has been reached.
        if (windowEnd >= audio.size()) {
            break;
        }
    }
    // Text is made once from the merged ids, so it always matches the tokenIds returned with it.
    result.text = convertTokensToText(result.tokenIds, models.vocabulary);
    result.totalSeconds = secondsSince(start);
    return result;
}

} // namespace kestrune
