#include "TdtDecoderV3.h"

#include "EncoderFrameView.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/Memory/ANEMemoryUtils.h"
#include "Kestrune/Shared/ASRConstants.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "ReusableJointInputProvider.h"
#include "TdtDurationMapping.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrune {
namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

constexpr std::int64_t decoderHiddenSize = ASRConstants::decoderHiddenSize;
const std::string invalidDecoderOutput = "Invalid decoder output";

float clampedConfidence(float probability) {
    if (!std::isfinite(probability)) {
        return 0;
    }
    return std::clamp(probability, 0.0f, 1.0f);
}

bool isPunctuation(int token) {
    return std::ranges::find(ASRConstants::punctuationTokens, token) !=
           ASRConstants::punctuationTokens.end();
}

// The most tokens one call can record: the main loop's limit, which
// frames and symbols per frame may lower, plus the last-chunk flush.
std::size_t recordCapacity(const TdtConfig& tdt, std::int64_t frames) {
    const std::int64_t flush = std::max(tdt.maxSymbolsPerStep, 0);
    const std::int64_t perFrame = std::max(tdt.maxSymbolsPerStep, 1);
    const std::int64_t main = std::clamp<std::int64_t>(tdt.maxTokensPerChunk, 0, frames * perFrame);
    return static_cast<std::size_t>(main + flush);
}

// Gives the hypothesis's lists room for every token a call can record, so
// recording never reallocates.
void reserveRecords(TdtHypothesis& hypothesis, std::size_t capacity) {
    hypothesis.ySequence.reserve(capacity);
    hypothesis.timestamps.reserve(capacity);
    hypothesis.tokenDurations.reserve(capacity);
    hypothesis.tokenConfidences.reserve(capacity);
}

TdtHypothesis emptyHypothesis(const TdtDecoderState& callerState) {
    TdtHypothesis hypothesis;
    hypothesis.decState = callerState;
    return hypothesis;
}

// The arrays and models of one decoding call, allocated once and reused by
// every step. Each network's prediction is prepared on its first run (so a
// model that does not fit fails where it would fail when run) and run in
// place from then on.
class DecodingCall {
public:
    DecodingCall(const ASRConfig& config, TdtModelInference& inference,
                 const EncoderFrameView& frames, const ml::MLModel& decoderModel,
                 const ml::MLModel& jointModel, bool needsTopK)
        : inference_(inference)
        , frames_(frames)
        , decoderModel_(decoderModel)
        , jointModel_(jointModel)
        , needsTopK_(needsTopK)
        , targets_({1, 1}, MLMultiArrayDataType::int32)
        , targetLength_({1}, MLMultiArrayDataType::int32)
        , encoderStep_(ml::ANEMemoryUtils::createAlignedArray({1, config.encoderHiddenSize, 1},
                                                              MLMultiArrayDataType::float32, true))
        , decoderStep_(ml::ANEMemoryUtils::createAlignedArray({1, decoderHiddenSize, 1},
                                                              MLMultiArrayDataType::float32, true))
        , provider_(encoderStep_, decoderStep_)
        , tokenId_({1, 1, 1}, MLMultiArrayDataType::int32)
        , tokenProb_({1, 1, 1}, MLMultiArrayDataType::float32)
        , duration_({1, 1, 1}, MLMultiArrayDataType::int32) {
        targetLength_.setValue(0, 1);
    }

    // Runs the prediction network on `token`, writing the new LSTM state
    // into the state's own arrays, and returns its "decoder" output. Every
    // run of a call goes to the same state.
    MLMultiArray predict(int token, const TdtDecoderState& state) {
        *reinterpret_cast<std::int32_t*>(targets_.dataPointer()) = token;
        if (!prediction_) {
            const ml::MLDictionaryFeatureProvider input({
                {"targets", ml::MLFeatureValue(targets_)},
                {"target_length", ml::MLFeatureValue(targetLength_)},
                {"h_in", ml::MLFeatureValue(state.hiddenState)},
                {"c_in", ml::MLFeatureValue(state.cellState)},
            });
            inference_.setOutputBackings(
                {{"h_out", state.hiddenState}, {"c_out", state.cellState}});
            prediction_.emplace(decoderModel_, input, inference_.predictionOptions);
        }
        prediction_->run();
        const MLMultiArray* output = prediction_->output("decoder");
        if (output == nullptr) {
            throw ASRError::processingFailed(invalidDecoderOutput);
        }
        return *output;
    }

    void prepareDecoderStep(const MLMultiArray& decoderOutput) {
        TdtModelInference::normalizeDecoderProjection(decoderOutput, decoderStep_);
    }

    // The joint network's decision on encoder frame `frame` and the
    // prepared decoder step; valid until the next run.
    const TdtJointDecision& joint(std::int64_t frame) {
        if (!joint_) {
            inference_.setOutputBackings(
                {{"token_id", tokenId_}, {"token_prob", tokenProb_}, {"duration", duration_}});
            joint_.emplace(jointModel_, provider_, inference_.predictionOptions);
        }
        TdtModelInference::runJointPrepared(
            frames_, frame, reinterpret_cast<float*>(encoderStep_.dataPointer()),
            encoderStep_.strides()[1], *joint_, needsTopK_, decision_);
        return decision_;
    }

private:
    TdtModelInference& inference_;
    const EncoderFrameView& frames_;
    const ml::MLModel& decoderModel_;
    const ml::MLModel& jointModel_;
    bool needsTopK_;
    MLMultiArray targets_;
    MLMultiArray targetLength_;
    MLMultiArray encoderStep_;
    MLMultiArray decoderStep_;
    ReusableJointInputProvider provider_;
    MLMultiArray tokenId_;
    MLMultiArray tokenProb_;
    MLMultiArray duration_;
    std::optional<ml::MLPreparedPrediction> prediction_;
    std::optional<ml::MLPreparedPrediction> joint_;
    TdtJointDecision decision_;
};

} // namespace

TdtDecoderV3::TdtDecoderV3(ASRConfig config) : config(std::move(config)) {}

MLMultiArray TdtDecoderV3::extractFeatureValue(const ml::MLFeatureProvider& provider,
                                               std::string_view key,
                                               const std::string& errorMessage) {
    const std::optional<ml::MLFeatureValue> value = provider.featureValue(key);
    if (!value || value->multiArrayValue() == nullptr) {
        throw ASRError::processingFailed(errorMessage);
    }
    return *value->multiArrayValue();
}

TdtHypothesis TdtDecoderV3::decodeWithTimings(
    const MLMultiArray& encoderOutput, std::int64_t encoderSequenceLength,
    std::int64_t actualAudioFrames, const ml::MLModel& decoderModel, const ml::MLModel& jointModel,
    TdtDecoderState& decoderState, std::int64_t contextFrameAdjustment, bool isLastChunk,
    std::int64_t globalFrameOffset, std::optional<Language> language,
    const TdtVocabulary* vocabulary, std::optional<std::int64_t> emitTokensAfterGlobalFrame,
    std::optional<std::int64_t> initialTimeIndexOverride, const std::stop_token& stopToken) {
    const TdtConfig& tdt = config.tdtConfig;
    const int blankId = tdt.blankId;
    if (encoderSequenceLength < 2) {
        return emptyHypothesis(decoderState);
    }
    const EncoderFrameView frames(encoderOutput, encoderSequenceLength, config.encoderHiddenSize);
    const std::int64_t effectiveLength = std::min(actualAudioFrames, encoderSequenceLength);
    const std::int64_t lastValidFrame = effectiveLength - 1;

    std::int64_t timeIndex = 0;
    if (initialTimeIndexOverride) {
        timeIndex = *initialTimeIndexOverride;
    } else if (!decoderState.timeJump) {
        timeIndex = contextFrameAdjustment;
    } else if (*decoderState.timeJump == 0 && contextFrameAdjustment == 0) {
        timeIndex = 25;
    } else {
        timeIndex = std::max<std::int64_t>(0, *decoderState.timeJump + contextFrameAdjustment);
    }
    if (timeIndex >= effectiveLength) {
        return emptyHypothesis(decoderState);
    }

    TdtHypothesis hypothesis;
    reserveRecords(hypothesis, recordCapacity(tdt, effectiveLength));
    hypothesis.decState = decoderState;
    hypothesis.lastToken = decoderState.lastToken;
    TdtDecoderState& working = *hypothesis.decState;
    const bool needsTopK = language.has_value();
    DecodingCall call(config, modelInference, frames, decoderModel, jointModel, needsTopK);

    if (!decoderState.lastToken && !decoderState.predictorOutput) {
        decoderState.hiddenState.reset(0);
        decoderState.cellState.reset(0);
        decoderState.predictorOutput = call.predict(blankId, working);
        working.predictorOutput.reset();
    }

    std::optional<int> runningLastToken = decoderState.lastToken;
    const auto checkCancellation = [&stopToken] {
        kestrune::CancellationError::throwIfStopRequested(stopToken);
    };
    // The cached output, or a prediction-network run on the running last token.
    const auto decoderOutput = [&]() -> MLMultiArray {
        if (decoderState.predictorOutput) {
            return *decoderState.predictorOutput;
        }
        return call.predict(runningLastToken.value_or(blankId), working);
    };
    const bool blocklistApplies = language && script(*language) == Script::latin &&
                                  *language != Language::english && vocabulary != nullptr;
    // The label, its confidence and its duration in frames after the filters.
    struct Step {
        int label;
        float confidence;
        int duration;
    };
    const auto filteredStep = [&](const TdtJointDecision& decision, bool filter) {
        Step step{decision.token, clampedConfidence(decision.probability), 0};
        if (filter && decision.topKIds && decision.topKLogits) {
            const std::span<const int> ids(*decision.topKIds);
            const std::span<const float> logits(*decision.topKLogits);
            tokenLanguageFilter(step.label, step.confidence, ids, logits, language, vocabulary,
                                blankId);
            if (blocklistApplies) {
                applyEnglishBlocklist(step.label, step.confidence, ids, logits, *vocabulary,
                                      blankId);
            }
        }
        step.duration = TdtDurationMapping::mapDurationBin(decision.durationBin, tdt.durationBins);
        return step;
    };
    const auto record = [&](const Step& step, std::int64_t globalFrame, int duration) {
        if (emitTokensAfterGlobalFrame && globalFrame < *emitTokensAfterGlobalFrame) {
            return;
        }
        hypothesis.ySequence.push_back(step.label);
        hypothesis.score += step.confidence;
        hypothesis.timestamps.push_back(globalFrame);
        hypothesis.tokenConfidences.push_back(step.confidence);
        hypothesis.tokenDurations.push_back(duration);
    };
    // Feeds an emitted token to the prediction network and caches its output.
    const auto feed = [&](int label) {
        hypothesis.lastToken = label;
        decoderState.predictorOutput = call.predict(label, working);
        runningLastToken = label;
    };

    int tokenCount = 0;
    int symbolsAtFrame = 0;
    std::int64_t emissionFrame = -1;
    while (timeIndex < effectiveLength) {
        checkCancellation();
        call.prepareDecoderStep(decoderOutput());
        Step step = filteredStep(call.joint(std::min(lastValidFrame, timeIndex)), true);
        std::int64_t skip = 0;
        if (step.label == blankId) {
            skip = std::max(step.duration, 1);
        } else if (step.duration > 0) {
            skip = step.duration;
        } else {
            skip = timeIndex == emissionFrame && symbolsAtFrame > 0 ? 1 : 0;
        }
        std::int64_t nextFrame = timeIndex + skip;
        while (nextFrame < effectiveLength && step.label == blankId) {
            checkCancellation();
            timeIndex = nextFrame;
            step = filteredStep(call.joint(std::min(lastValidFrame, nextFrame)), true);
            skip = step.label == blankId ? std::max(step.duration, 1) : step.duration;
            nextFrame = timeIndex + skip;
        }
        if (nextFrame >= effectiveLength) {
            timeIndex = nextFrame;
            break;
        }
        ++tokenCount;
        if (tokenCount > tdt.maxTokensPerChunk) {
            timeIndex = nextFrame;
            break;
        }
        record(step, timeIndex + globalFrameOffset, static_cast<int>(skip));
        feed(step.label);
        bool forced = false;
        if (timeIndex == emissionFrame) {
            ++symbolsAtFrame;
            forced = symbolsAtFrame >= tdt.maxSymbolsPerStep;
        } else if (tdt.maxSymbolsPerStep > 1) {
            symbolsAtFrame = 1;
            emissionFrame = timeIndex;
        } else {
            forced = true;
        }
        if (forced) {
            nextFrame = std::min(lastValidFrame, nextFrame + 1);
            symbolsAtFrame = 0;
            emissionFrame = -1;
        }
        timeIndex = nextFrame;
    }

    if (isLastChunk) {
        std::int64_t position = timeIndex;
        const std::int64_t lastFrame = frames.count - 1;
        int blankRun = 0;
        for (int iteration = 0; iteration < tdt.maxSymbolsPerStep; ++iteration) {
            if (blankRun >= tdt.consecutiveBlankLimit) {
                break;
            }
            checkCancellation();
            call.prepareDecoderStep(decoderOutput());
            const std::int64_t rotation[] = {
                std::min(lastFrame, position), std::min(lastFrame, lastValidFrame),
                std::min(lastFrame, std::max<std::int64_t>(effectiveLength - 2, 0))};
            const Step step = filteredStep(call.joint(rotation[iteration % 3]), false);
            if (step.label == blankId) {
                ++blankRun;
            } else {
                record(step, std::min(lastValidFrame, position) + globalFrameOffset, step.duration);
                feed(step.label);
                blankRun = 0;
            }
            position = std::min(effectiveLength, position + std::max(step.duration, 1));
        }
        decoderState.predictorOutput.reset();
    }

    decoderState.hiddenState = working.hiddenState;
    decoderState.cellState = working.cellState;
    decoderState.lastToken = runningLastToken;
    if (runningLastToken && isPunctuation(*runningLastToken)) {
        decoderState.predictorOutput.reset();
    }
    // Otherwise the cached output survives the call, so the next call on
    // this state starts from it instead of running the prediction network on
    // the last token a second time. Windows decoded from a fresh state come
    // out the same either way.
    decoderState.timeJump =
        isLastChunk ? std::nullopt : std::optional<std::int64_t>(timeIndex - effectiveLength);
    return hypothesis;
}

} // namespace kestrune
