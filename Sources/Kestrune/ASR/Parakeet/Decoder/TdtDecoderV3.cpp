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

// Where decoding starts in the window: the caller's override; else the
// adjustment when no time jump is carried; frame 25 when the jump and the
// adjustment are both 0; else the jump plus the adjustment, never below 0.
std::int64_t windowStartFrame(const TdtDecoderState& state, std::int64_t contextFrameAdjustment,
                              std::optional<std::int64_t> initialTimeIndexOverride) {
    if (initialTimeIndexOverride) {
        return *initialTimeIndexOverride;
    }
    if (!state.timeJump) {
        return contextFrameAdjustment;
    }
    if (*state.timeJump == 0 && contextFrameAdjustment == 0) {
        return 25;
    }
    return std::max<std::int64_t>(0, *state.timeJump + contextFrameAdjustment);
}

// The frames of one window that decoding reads and records.
struct DecodingWindow {
    // Frames that hold real audio.
    std::int64_t effectiveLength = 0;
    std::int64_t lastValidFrame = 0;
    // The frame view's last frame, which the last-chunk flush may read.
    std::int64_t lastFrame = 0;
    std::int64_t globalFrameOffset = 0;
    std::optional<std::int64_t> emitTokensAfterGlobalFrame;

    // The frame actually read for a time index.
    std::int64_t safeFrame(std::int64_t timeIndex) const {
        return std::min(lastValidFrame, timeIndex);
    }
};

// The language and token texts that correct the joint network's labels.
struct TokenFilters {
    std::optional<Language> language;
    const TdtVocabulary* vocabulary = nullptr;
};

// The symbols-per-frame rule of the main loop: how many tokens were emitted
// at the frame of the previous emission, and when a frame is forced on.
class SymbolsPerFrame {
public:
    explicit SymbolsPerFrame(int maxSymbolsPerStep) : maxSymbolsPerStep_(maxSymbolsPerStep) {}

    // Whether a token was already emitted at the frame.
    bool emittedAt(std::int64_t frame) const {
        return frame == emissionFrame_ && symbolsAtFrame_ > 0;
    }

    // Counts an emission at `frame` and returns the frame decoding goes on
    // from: `nextFrame`, or the one after it (never past the last valid
    // frame) when the frame is forced.
    std::int64_t afterEmission(std::int64_t frame, std::int64_t nextFrame,
                               std::int64_t lastValidFrame) {
        bool forced = false;
        if (frame == emissionFrame_) {
            ++symbolsAtFrame_;
            forced = symbolsAtFrame_ >= maxSymbolsPerStep_;
        } else if (maxSymbolsPerStep_ > 1) {
            symbolsAtFrame_ = 1;
            emissionFrame_ = frame;
        } else {
            forced = true;
        }
        if (!forced) {
            return nextFrame;
        }
        symbolsAtFrame_ = 0;
        emissionFrame_ = -1;
        return std::min(lastValidFrame, nextFrame + 1);
    }

private:
    int maxSymbolsPerStep_;
    int symbolsAtFrame_ = 0;
    std::int64_t emissionFrame_ = -1;
};

// The hypothesis a decoding call builds, starting from the caller's state,
// with room for every token the call can record.
TdtHypothesis startedHypothesis(const TdtDecoderState& callerState, std::size_t capacity) {
    TdtHypothesis hypothesis;
    reserveRecords(hypothesis, capacity);
    hypothesis.decState = callerState;
    hypothesis.lastToken = callerState.lastToken;
    return hypothesis;
}

// One decoding call over one window, after its start frame is known: the
// priming of a fresh state, the main loop, the last-chunk flush and the
// hand-over of the state to the caller. The working state is the
// hypothesis's copy of the caller's state (it shares the hidden and cell
// arrays); the cached decoder output lives in the caller's state.
class WindowDecoding {
public:
    WindowDecoding(const ASRConfig& config, TdtModelInference& inference,
                   const EncoderFrameView& frames, const ml::MLModel& decoderModel,
                   const ml::MLModel& jointModel, const DecodingWindow& window,
                   TdtDecoderState& callerState, const TokenFilters& filters,
                   const std::stop_token& stopToken)
        : tdt_(config.tdtConfig)
        , blankId_(config.tdtConfig.blankId)
        , window_(window)
        , filters_(filters)
        , blocklistApplies_(filters.language && script(*filters.language) == Script::latin &&
                            *filters.language != Language::english && filters.vocabulary != nullptr)
        , stopToken_(stopToken)
        , callerState_(callerState)
        , hypothesis_(startedHypothesis(callerState,
                                        recordCapacity(config.tdtConfig, window.effectiveLength)))
        , working_(*hypothesis_.decState)
        , runningLastToken_(callerState.lastToken)
        , call_(config, inference, frames, decoderModel, jointModel, filters.language.has_value()) {
    }

    // A fresh state (no last token, no cached output) gets zeroed arrays and
    // one prediction-network run on blank, cached as the decoder output.
    void prime() {
        if (callerState_.lastToken || callerState_.predictorOutput) {
            return;
        }
        callerState_.hiddenState.reset(0);
        callerState_.cellState.reset(0);
        callerState_.predictorOutput = call_.predict(blankId_, working_);
        working_.predictorOutput.reset();
    }

    // Decodes from `timeIndex` while it lies below the effective length and
    // returns the final time index.
    std::int64_t runMainLoop(std::int64_t timeIndex) {
        int tokenCount = 0;
        SymbolsPerFrame symbols(tdt_.maxSymbolsPerStep);
        while (timeIndex < window_.effectiveLength) {
            checkCancellation();
            prepareDecoderStep();
            const FrameStep next = advanceOverBlanks(firstStep(timeIndex, symbols));
            if (next.nextFrame() >= window_.effectiveLength) {
                return next.nextFrame();
            }
            ++tokenCount;
            if (tokenCount > tdt_.maxTokensPerChunk) {
                return next.nextFrame();
            }
            emit(next.step, next.frame, static_cast<int>(next.skip));
            timeIndex = symbols.afterEmission(next.frame, next.nextFrame(), window_.lastValidFrame);
        }
        return timeIndex;
    }

    // The last chunk's flush from the final time index: at most
    // maxSymbolsPerStep joint runs over the current position, the last valid
    // frame and the one before it in rotation, unfiltered, until
    // consecutiveBlankLimit blanks in a row. The cached output is cleared
    // after it.
    void flushLastChunk(std::int64_t timeIndex) {
        std::int64_t position = timeIndex;
        int blankRun = 0;
        for (int iteration = 0; iteration < tdt_.maxSymbolsPerStep; ++iteration) {
            if (blankRun >= tdt_.consecutiveBlankLimit) {
                break;
            }
            checkCancellation();
            prepareDecoderStep();
            const Step step = jointStep(flushFrame(iteration, position), false);
            if (step.label == blankId_) {
                ++blankRun;
            } else {
                emit(step, window_.safeFrame(position), step.duration);
                blankRun = 0;
            }
            position = std::min(window_.effectiveLength, position + std::max(step.duration, 1));
        }
        callerState_.predictorOutput.reset();
    }

    // Hands the working state, the running last token and the time jump to
    // the caller's state and returns the hypothesis.
    TdtHypothesis finish(std::int64_t timeIndex, bool isLastChunk) {
        callerState_.hiddenState = working_.hiddenState;
        callerState_.cellState = working_.cellState;
        callerState_.lastToken = runningLastToken_;
        if (runningLastToken_ && isPunctuation(*runningLastToken_)) {
            callerState_.predictorOutput.reset();
        }
        // Otherwise the cached output survives the call, so the next call on
        // this state starts from it instead of running the prediction network
        // on the last token a second time. Windows decoded from a fresh state
        // come out the same either way.
        callerState_.timeJump =
            isLastChunk ? std::nullopt
                        : std::optional<std::int64_t>(timeIndex - window_.effectiveLength);
        return std::move(hypothesis_);
    }

private:
    // The label, its confidence and its duration in frames after the filters.
    struct Step {
        int label;
        float confidence;
        int duration;
    };

    // A label read at a frame and how far it moves decoding on.
    struct FrameStep {
        Step step;
        std::int64_t frame;
        std::int64_t skip;

        std::int64_t nextFrame() const { return frame + skip; }
    };

    void checkCancellation() const {
        kestrune::CancellationError::throwIfStopRequested(stopToken_);
    }

    // Normalises the decoder output into the joint's decoder step: the
    // cached output, or a prediction-network run on the running last token
    // (blank when there is none).
    void prepareDecoderStep() {
        if (callerState_.predictorOutput) {
            call_.prepareDecoderStep(*callerState_.predictorOutput);
            return;
        }
        call_.prepareDecoderStep(call_.predict(runningLastToken_.value_or(blankId_), working_));
    }

    // The joint network's label at `frame` with its clamped confidence,
    // corrected by the token filters when `filter` is set, and its mapped
    // duration.
    Step jointStep(std::int64_t frame, bool filter) {
        const TdtJointDecision& decision = call_.joint(frame);
        Step step{decision.token, clampedConfidence(decision.probability), 0};
        if (filter && decision.topKIds && decision.topKLogits) {
            const std::span<const int> ids(*decision.topKIds);
            const std::span<const float> logits(*decision.topKLogits);
            TdtDecoderV3::tokenLanguageFilter(step.label, step.confidence, ids, logits,
                                              filters_.language, filters_.vocabulary, blankId_);
            if (blocklistApplies_) {
                TdtDecoderV3::applyEnglishBlocklist(step.label, step.confidence, ids, logits,
                                                    *filters_.vocabulary, blankId_);
            }
        }
        step.duration = TdtDurationMapping::mapDurationBin(decision.durationBin, tdt_.durationBins);
        return step;
    }

    // The first joint run at a time index, with its skip: at least 1 for a
    // blank, the duration for a token that has one, and for a zero-duration
    // token 1 only when a token was already emitted at this frame.
    FrameStep firstStep(std::int64_t timeIndex, const SymbolsPerFrame& symbols) {
        const Step step = jointStep(window_.safeFrame(timeIndex), true);
        std::int64_t skip = 0;
        if (step.label == blankId_) {
            skip = std::max(step.duration, 1);
        } else if (step.duration > 0) {
            skip = step.duration;
        } else {
            skip = symbols.emittedAt(timeIndex) ? 1 : 0;
        }
        return {step, timeIndex, skip};
    }

    // Runs of blanks move time on with the joint network alone (the decoder
    // step stays) until a token is read or the next frame leaves the window.
    FrameStep advanceOverBlanks(FrameStep current) {
        while (current.nextFrame() < window_.effectiveLength && current.step.label == blankId_) {
            checkCancellation();
            const std::int64_t frame = current.nextFrame();
            const Step step = jointStep(window_.safeFrame(frame), true);
            current = {step, frame,
                       step.label == blankId_ ? std::max(step.duration, 1) : step.duration};
        }
        return current;
    }

    // Records a token at a local frame (unless it lies before the emit-after
    // frame) and feeds it to the prediction network, caching the output.
    void emit(const Step& step, std::int64_t frame, int duration) {
        const std::int64_t globalFrame = frame + window_.globalFrameOffset;
        if (!window_.emitTokensAfterGlobalFrame ||
            globalFrame >= *window_.emitTokensAfterGlobalFrame) {
            hypothesis_.ySequence.push_back(step.label);
            hypothesis_.score += step.confidence;
            hypothesis_.timestamps.push_back(globalFrame);
            hypothesis_.tokenConfidences.push_back(step.confidence);
            hypothesis_.tokenDurations.push_back(duration);
        }
        hypothesis_.lastToken = step.label;
        callerState_.predictorOutput = call_.predict(step.label, working_);
        runningLastToken_ = step.label;
    }

    // The frame the flush reads in an iteration: the current position, the
    // last valid frame and the one before it, in rotation.
    std::int64_t flushFrame(int iteration, std::int64_t position) const {
        const std::int64_t rotation[] = {
            std::min(window_.lastFrame, position),
            std::min(window_.lastFrame, window_.lastValidFrame),
            std::min(window_.lastFrame, std::max<std::int64_t>(window_.effectiveLength - 2, 0))};
        return rotation[iteration % 3];
    }

    const TdtConfig& tdt_;
    const int blankId_;
    const DecodingWindow window_;
    const TokenFilters filters_;
    const bool blocklistApplies_;
    const std::stop_token& stopToken_;
    TdtDecoderState& callerState_;
    TdtHypothesis hypothesis_;
    TdtDecoderState& working_;
    std::optional<int> runningLastToken_;
    DecodingCall call_;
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
    if (encoderSequenceLength < 2) {
        return emptyHypothesis(decoderState);
    }
    const EncoderFrameView frames(encoderOutput, encoderSequenceLength, config.encoderHiddenSize);
    const std::int64_t effectiveLength = std::min(actualAudioFrames, encoderSequenceLength);
    const DecodingWindow window{effectiveLength, effectiveLength - 1, frames.count - 1,
                                globalFrameOffset, emitTokensAfterGlobalFrame};
    const std::int64_t start =
        windowStartFrame(decoderState, contextFrameAdjustment, initialTimeIndexOverride);
    if (start >= effectiveLength) {
        return emptyHypothesis(decoderState);
    }

    WindowDecoding decoding(config, modelInference, frames, decoderModel, jointModel, window,
                            decoderState, TokenFilters{language, vocabulary}, stopToken);
    decoding.prime();
    const std::int64_t timeIndex = decoding.runMainLoop(start);
    if (isLastChunk) {
        decoding.flushLastChunk(timeIndex);
    }
    return decoding.finish(timeIndex, isLastChunk);
}

} // namespace kestrune
