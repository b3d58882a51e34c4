#pragma once

#include "Kestrune/ASR/ASRConfig.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Text/Language.h"
#include "TdtHypothesis.h"
#include "TdtModelInference.h"
#include "TdtVocabulary.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <unordered_set>

namespace kestrune {

// Greedy decoding of the version-3 Parakeet TDT models. A value built for one decoding call at a
// time: its inference options are reconfigured before every model run.
class TdtDecoderV3 {
public:
    AppLogger logger{"TDT"};
    ASRConfig config;
    TdtModelInference modelInference;

    explicit TdtDecoderV3(ASRConfig config);

    // Decodes one window of encoder frames into tokens with global frame
    // timestamps, durations and confidences, carrying the prediction
    // network's state, last token and time jump in `decoderState` from one
    // window to the next. A `language` asks the joint network for its top-K
    // candidates and corrects predictions with the token filters (using
    // `vocabulary`). Tokens whose global frame lies below
    // `emitTokensAfterGlobalFrame` are decoded but not recorded. Throws
    // ASRError(processingFailed) for outputs it cannot read, passes model
    // errors on, and throws velmora::CancellationError once a stop is
    // requested. After a failure the state may be partly advanced.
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
                                    const std::stop_token& stopToken = {});

    // The named multi-array of a model output; ASRError(processingFailed)
    // with `errorMessage` when there is none.
    static ml::MLMultiArray extractFeatureValue(const ml::MLFeatureProvider& provider,
                                                std::string_view key,
                                                const std::string& errorMessage);

    // Version-3 ids of English word pieces that a Latin-script language
    // other than English should not produce.
    static const std::unordered_set<int>& englishBlocklistIds();

    // When the label is not blank and its text is not written in the
    // language's script, takes the best top-K candidate that is, with its
    // softmax share (0 when not finite) as the score. Does nothing without a
    // language, vocabulary or top-K lists, or when no candidate fits.
    static void tokenLanguageFilter(int& label, float& score,
                                    std::optional<std::span<const int>> topKIds,
                                    std::optional<std::span<const float>> topKLogits,
                                    std::optional<Language> language,
                                    const TdtVocabulary* vocabulary, int blankId);

    // When the label is on the English blocklist, takes the highest-logit
    // candidate among the first min(ids, logits) that is not blank, not
    // blocked, has text and is written in Latin (an empty text is); the score
    // becomes its share of a softmax over every logit (0 when that sum is not
    // positive). Does nothing when no candidate remains. The caller applies
    // it only for a Latin-script language other than English.
    static void applyEnglishBlocklist(int& label, float& score, std::span<const int> topKIds,
                                      std::span<const float> topKLogits,
                                      const TdtVocabulary& vocabulary, int blankId);
};

} // namespace kestrune
