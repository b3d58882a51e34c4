#include "TdtDecoderV2.h"

#include <utility>

namespace kestrune {
namespace {

ASRConfig withVersion2Blank(ASRConfig config) {
    if (config.tdtConfig.blankId == TdtDecoderV2::blankId) {
        return config;
    }
    TdtConfig tdt = config.tdtConfig;
    tdt.blankId = TdtDecoderV2::blankId;
    return ASRConfig(config.sampleRate, std::move(tdt), config.encoderHiddenSize,
                     config.parallelChunkConcurrency, config.streamingEnabled,
                     config.streamingThreshold, config.melChunkContext,
                     config.dualDecodeArbitration);
}

} // namespace

TdtDecoderV2::TdtDecoderV2(ASRConfig config) : config(withVersion2Blank(std::move(config))) {}

TdtHypothesis TdtDecoderV2::decodeWithTimings(
    const ml::MLMultiArray& encoderOutput, std::int64_t encoderSequenceLength,
    std::int64_t actualAudioFrames, const ml::MLModel& decoderModel, const ml::MLModel& jointModel,
    TdtDecoderState& decoderState, std::int64_t contextFrameAdjustment, bool isLastChunk,
    std::int64_t globalFrameOffset, std::optional<Language> language,
    const TdtVocabulary* vocabulary, std::optional<std::int64_t> emitTokensAfterGlobalFrame,
    std::optional<std::int64_t> initialTimeIndexOverride, const std::stop_token& stopToken) const {
    TdtDecoderV3 decoder(config);
    return decoder.decodeWithTimings(
        encoderOutput, encoderSequenceLength, actualAudioFrames, decoderModel, jointModel,
        decoderState, contextFrameAdjustment, isLastChunk, globalFrameOffset, language, vocabulary,
        emitTokensAfterGlobalFrame, initialTimeIndexOverride, stopToken);
}

} // namespace kestrune
