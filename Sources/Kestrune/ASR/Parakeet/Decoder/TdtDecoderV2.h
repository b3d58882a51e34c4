#pragma once

#include "TdtDecoderV3.h"

namespace kestrune {

// Greedy decoding of the version-2 Parakeet TDT models: the version-3
// routine with the version-2 blank id.
class TdtDecoderV2 {
public:
    static constexpr int blankId = 1024;

    ASRConfig config;

    // A copy of `config` whose blank id is 1024.
    explicit TdtDecoderV2(ASRConfig config);

    // TdtDecoderV3::decodeWithTimings with this configuration.
    TdtHypothesis decodeWithTimings(const ml::MLMultiArray& encoderOutput,
                                    std::int64_t encoderSequenceLength,
                                    std::int64_t actualAudioFrames, const ml::MLModel& decoderModel,
                                    const ml::MLModel& jointModel, TdtDecoderState& decoderState,
                                    std::int64_t contextFrameAdjustment, bool isLastChunk,
                                    std::int64_t globalFrameOffset,
                                    std::optional<Language> language,
                                    const TdtVocabulary* vocabulary,
                                    std::optional<std::int64_t> emitTokensAfterGlobalFrame,
                                    std::optional<std::int64_t> initialTimeIndexOverride,
                                    const std::stop_token& stopToken = {}) const;
};

} // namespace kestrune
