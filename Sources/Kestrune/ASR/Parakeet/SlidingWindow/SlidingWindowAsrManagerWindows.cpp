// The window schedule, the decoding of one window, the confirmed and
// volatile transcript, and the recovery from failed windows.

#include "Kestrune/ASR/Parakeet/AsrManager.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Text/FloatText.h"
#include "SlidingWindowAsrManager.h"

#include <algorithm>
#include <string>
#include <utility>

namespace kestrune {

namespace {

// Both conversions below divide by this and drop the remainder. They must share the value, because
// timingsInWindow takes off exactly the shift that applyGlobalFrameOffset put on.
constexpr std::int64_t samplesPerEncoderFrame = 1280;
// Passed to removeDuplicateTokenSequence as its overlap limit when a window's tokens are compared
// with those already accumulated.
constexpr std::int64_t maxDuplicateOverlap = 12;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Stream position just past the last buffered sample, counted from the start of the stream and not
// of the buffer. With bufferStartIndex_ at 144000 and 48000 samples held it is 192000. Dropping
// old samples leaves it unchanged, since the index grows by what the buffer loses. Callers hold
// mutex_.
std::int64_t SlidingWindowAsrManager::receivedEnd() const {
    return bufferStartIndex_ + std::int64_t(sampleBuffer_.size());
}

// Copies the samples from leftSamples_ before centerStart up to end, both given as stream
// positions. At the start of the stream the left context is cut short at 0. Returns nothing when
// the buffer does not reach end or the range is empty. Callers hold mutex_.
std::optional<SlidingWindowAsrManager::Window>
SlidingWindowAsrManager::cutWindow(std::int64_t centerStart, std::int64_t end,
                                   bool isLastChunk) const {
    const std::int64_t windowStart = std::max<std::int64_t>(0, centerStart - leftSamples_);
    // Translates the stream position to a buffer offset. It is 0 when advanceSchedule has trimmed
    // the buffer to the left context, and larger when older samples are still held.
    const std::int64_t from = std::max<std::int64_t>(0, windowStart - bufferStartIndex_);
    const std::int64_t to = end - bufferStartIndex_;
    if (std::int64_t(sampleBuffer_.size()) < to || to <= from) {
        return std::nullopt;
    }
    // The samples are copied because the caller releases mutex_ while the window is decoded, and
    // the buffer may change meanwhile. utterance_ goes along, so the window keeps the value it had
    // when it was cut.
    return Window{std::vector<float>(sampleBuffer_.begin() + from, sampleBuffer_.begin() + to),
                  windowStart, isLastChunk, utterance_};
}

// Moves on to the next centre and trims the samples that no later window needs. It runs under
// mutex_ after processWindow, whatever the outcome there, so a failed window is passed over and
// not decoded again. A window that is no longer current leaves the schedule alone, because its
// positions no longer apply.
void SlidingWindowAsrManager::advanceSchedule(const Window& window, std::int64_t nextCenterStart) {
    if (!isCurrent(window)) {
        return;
    }
    nextWindowCenterStart_ = nextCenterStart;
    // The next window still needs leftSamples_ before its centre. With a next centre of 176000 and
    // a left context of 32000, keep is 144000; a buffer starting at 0 then loses its first 144000
    // samples.
    const std::int64_t keep = std::max<std::int64_t>(0, nextWindowCenterStart_ - leftSamples_);
    const std::int64_t drop = keep - bufferStartIndex_;
    // A drop below 1 means there is nothing to trim, and one beyond the buffer's size would erase
    // past its end. In that second case the buffer stays whole and cutWindow skips the surplus
    // through its offset.
    if (drop >= 1 && drop <= std::int64_t(sampleBuffer_.size())) {
        sampleBuffer_.erase(sampleBuffer_.begin(), sampleBuffer_.begin() + drop);
        // Must change together with the erase, or every later conversion from stream position to
        // buffer offset would be wrong.
        bufferStartIndex_ += drop;
    }
}

// Adds the samples, then decodes each window whose centre and right context have fully arrived;
// one call may run none or several. With a chunk of 160000 and a right context of 32000, the first
// window runs once 192000 samples are in and the second at 352000.
void SlidingWindowAsrManager::appendSamplesAndProcess(std::vector<float> samples,
                                                      const std::stop_token& stopToken) {
    std::unique_lock lock(mutex_);
    sampleBuffer_.insert(sampleBuffer_.end(), samples.begin(), samples.end());
    while (true) {
        // Read again each round, because the schedule may have been changed while the lock was
        // released.
        const std::int64_t centerStart = nextWindowCenterStart_;
        const std::int64_t windowEnd = centerStart + chunkSamples_ + rightSamples_;
        if (receivedEnd() < windowEnd) {
            return;
        }
        std::optional<Window> window = cutWindow(centerStart, windowEnd, false);
        if (!window) {
            return;
        }
        // decodeWindow, confirmAndReport and the recovery lock mutex_ themselves, so it must be
        // free here. It also lets other threads in during the slow inference.
        lock.unlock();
        processWindow(*window, stopToken);
        lock.lock();
        advanceSchedule(*window, centerStart + chunkSamples_);
    }
}

// Decodes what the schedule has not yet covered, without waiting for right context. The rest can
// exceed one chunk: with 190000 samples left and a chunk of 160000, it runs one window of 160000
// and a last one of 30000. Each window still gets its left context.
void SlidingWindowAsrManager::flushRemaining(const std::stop_token& stopToken) {
    std::unique_lock lock(mutex_);
    while (nextWindowCenterStart_ < receivedEnd()) {
        const std::int64_t end = receivedEnd();
        const std::int64_t centerStart = nextWindowCenterStart_;
        const std::int64_t length = std::min(end - centerStart, chunkSamples_);
        const std::int64_t windowEnd = centerStart + length;
        // Only the window that reaches the end of the received samples is marked as last;
        // decodeWindow hands that mark to the inference.
        std::optional<Window> window = cutWindow(centerStart, windowEnd, windowEnd >= end);
        if (!window) {
            return;
        }
        lock.unlock();
        processWindow(*window, stopToken);
        lock.lock();
        advanceSchedule(*window, centerStart + length);
    }
}

// Turns frame numbers counted from the window's start into frame numbers of the stream. A window
// starting at sample 144000 gives 144000 / 1280 = 112 whole frames, so its frame 5 becomes 117.
std::vector<std::int64_t>
SlidingWindowAsrManager::applyGlobalFrameOffset(std::vector<std::int64_t> timestamps,
                                                std::int64_t windowStartSample) {
    const std::int64_t offset = windowStartSample / samplesPerEncoderFrame;
    if (timestamps.empty() || offset == 0) {
        return timestamps;
    }
    for (std::int64_t& timestamp : timestamps) {
        timestamp += offset;
    }
    return timestamps;
}

// Takes the window's offset back out of stream times. The offset is rebuilt from whole frames and
// not from the raw sample position, to match the shift made earlier: for sample 144000 at a rate
// of 16000 it is 112 * 1280 / 16000 = 8.96 s, not 9 s.
std::vector<TokenTiming> SlidingWindowAsrManager::timingsInWindow(std::vector<TokenTiming> timings,
                                                                  std::int64_t windowStartSample) {
    const double offset = double(windowStartSample / samplesPerEncoderFrame) *
                          double(samplesPerEncoderFrame) /
                          double(SlidingWindowAsrConfig::sampleRate);
    for (TokenTiming& timing : timings) {
        timing.startTime -= offset;
        timing.endTime -= offset;
    }
    return timings;
}

// Decodes one window and passes the result on. Errors from decoding end here, so the loops that
// call this go on with the next window; an error from confirmAndReport does reach them. Must be
// called without mutex_.
void SlidingWindowAsrManager::processWindow(const Window& window,
                                            const std::stop_token& stopToken) {
    std::optional<DecodedWindow> decoded;
    try {
        decoded = decodeWindow(window, stopToken);
    } catch (const CancellationError&) {
        return;
    } catch (...) {
        // Once a stop is requested, any other error is treated like a cancellation: it is not
        // counted as a failure and starts no recovery.
        if (stopToken.stop_requested()) {
            return;
        }
        recordWindowFailure(window, std::current_exception());
        return;
    }
    // An empty result without an error means that the decoder or recognizer was absent or the
    // window had gone stale, so there is nothing to report.
    if (decoded) {
        confirmAndReport(std::move(*decoded), window);
    }
}

// Takes what it needs under the lock, runs the inference without it, then locks again to store the
// decoder state and once more to record the tokens. isCurrent is asked at each of these points,
// since the utterance may have changed in between; a stale window returns nothing.
std::optional<SlidingWindowAsrManager::DecodedWindow>
SlidingWindowAsrManager::decodeWindow(const Window& window, const std::stop_token& stopToken) {
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<AsrManager> recognizer;
    std::optional<TdtDecoderState> state;
    std::vector<std::int64_t> previousTokens;
    {
        const std::lock_guard lock(mutex_);
        if (!decoderState_) {
            logger_.error("Decoder state not initialized");
            return std::nullopt;
        }
        if (!asrManager_ || !isCurrent(window)) {
            return std::nullopt;
        }
        // The shared pointer keeps the recognizer alive through the unlocked inference even if
        // asrManager_ is cleared. The local state is what the inference receives; decoderState_ is
        // assigned only after it succeeds.
        recognizer = asrManager_;
        state = decoderState_;
        previousTokens = accumulatedTokens_;
    }

    AsrManager::FrameAlignedAudio aligned =
        AsrManager::frameAlignedAudio(window.samples, previousTokens.empty());
    std::vector<float> padded = std::move(aligned.samples);
    // Shorter input is filled up with silence to maxModelSamples. frameAlignedLength was
    // determined before this, so it does not count the padding.
    if (std::int64_t(padded.size()) < SlidingWindowAsrConfig::maxModelSamples) {
        padded.resize(std::size_t(SlidingWindowAsrConfig::maxModelSamples), 0.0F);
    }
    const AsrManager::InferenceResult inference = recognizer->executeMLInferenceWithTimings(
        std::move(padded), aligned.frameAlignedLength, std::nullopt, *state, 0, window.isLastChunk,
        0, std::nullopt, std::nullopt, std::nullopt, stopToken);

    const TdtHypothesis& hypothesis = inference.hypothesis;
    std::vector<std::int64_t> tokens(hypothesis.ySequence.begin(), hypothesis.ySequence.end());
    std::vector<std::int64_t> timestamps = hypothesis.timestamps;
    std::vector<float> confidences = hypothesis.tokenConfidences;
    const std::shared_ptr<const TokenPostProcessor> post = recognizer->tokenPostProcessor();
    // Neighbouring windows share audio through their left and right context, so the first tokens
    // here may repeat the last ones already accumulated.
    if (!previousTokens.empty() && !tokens.empty()) {
        TokenPostProcessor::DeduplicatedTokens deduplicated =
            post->removeDuplicateTokenSequence(previousTokens, tokens, maxDuplicateOverlap);
        if (deduplicated.removedCount >= 1) {
            const auto removed = std::size_t(deduplicated.removedCount);
            tokens = std::move(deduplicated.deduped);
            // Timestamps and confidences run parallel to the tokens, so the same number must go
            // from their front: with 10 tokens and 3 removed, 7 of each remain. The min keeps the
            // erase within a list that is shorter than the removed count.
            timestamps.erase(timestamps.begin(),
                             timestamps.begin() +
                                 std::ptrdiff_t(std::min(removed, timestamps.size())));
            confidences.erase(confidences.begin(),
                              confidences.begin() +
                                  std::ptrdiff_t(std::min(removed, confidences.size())));
        }
    }

    const std::vector<std::int64_t> shifted =
        applyGlobalFrameOffset(std::move(timestamps), window.startSample);
    const double processingTime = secondsSince(start);
    {
        const std::lock_guard lock(mutex_);
        if (!isCurrent(window)) {
            return std::nullopt;
        }
        // Stored so that the next window continues from where this one ended. The check before it
        // keeps an old window from overwriting the state of a new utterance.
        decoderState_ = *state;
        if (!asrManager_) {
            return std::nullopt;
        }
    }

    DecodedWindow decoded;
    // The duration comes from the window's own samples, without the padding.
    decoded.result = recognizer->assembleResult(
        tokens, shifted, confidences, {},
        double(window.samples.size()) / double(recognizer->config().sampleRate), processingTime);
    const ASRResult& result = decoded.result;
    decoded.tokenIds = std::move(tokens);

    const std::lock_guard lock(mutex_);
    // Asked again because the lock was free while the result was assembled.
    if (!isCurrent(window)) {
        return std::nullopt;
    }
    // The next window is compared with these tokens to find repeats, so only the ones left after
    // deduplication are added.
    accumulatedTokens_.insert(accumulatedTokens_.end(), decoded.tokenIds.begin(),
                              decoded.tokenIds.end());
    // A window without tokens has no largest element to read. The 0 used instead cannot lower
    // lastProcessedFrame_, because of the max that follows.
    const std::int64_t lastFrame =
        shifted.empty() ? 0 : *std::ranges::max_element(shifted.begin(), shifted.end());
    lastProcessedFrame_ = std::max(lastProcessedFrame_, lastFrame);
    segmentIndex_ += 1;
    processedChunks_ += 1;
    logger_.debug("Chunk " + std::to_string(processedChunks_) + ": '" + result.text +
                  "', time: " + FloatText::fixed(processingTime, 3) + "s)");
    return decoded;
}

// Counts and keeps the error of a current window, then starts the recovery. The lock ends before
// that call, because resetDecoderForRecovery takes mutex_ itself.
void SlidingWindowAsrManager::recordWindowFailure(const Window& window,
                                                  const std::exception_ptr& error) {
    const SlidingWindowAsrError failure = SlidingWindowAsrError::modelProcessingFailed(error);
    {
        const std::lock_guard lock(mutex_);
        if (!isCurrent(window)) {
            // The reset already gave the new utterance a fresh decoder.
            return;
        }
        failedWindowCount_ += 1;
        lastWindowError_ = failure;
        logger_.error("Model processing error (window failure #" +
                      std::to_string(failedWindowCount_) + "): " + failure.what());
    }
    attemptErrorRecovery(std::make_exception_ptr(failure));
}

// Decides whether the window is confirmed, rescores a confirmed one when boosting is set up, then
// updates the transcript and sends the update.
void SlidingWindowAsrManager::confirmAndReport(DecodedWindow decoded, const Window& window) {
    std::unique_lock lock(mutex_);
    if (!isCurrent(window)) {
        return;
    }
    const double received = double(receivedEnd()) / double(SlidingWindowAsrConfig::sampleRate);
    // Both conditions must hold, and the context is all audio received so far, not the window's
    // length. With a threshold of 0.8 and a minimum of 10 s, a confidence of 0.9 after 8 s stays
    // volatile.
    const bool shouldConfirm = decoded.result.confidence >= config_.confirmationThreshold &&
                               received >= config_.minContextForConfirmation;
    if (shouldConfirm && asrManager_) {
        if (std::optional<Boosting> boosting = boostingCopy()) {
            // Rescoring works on the copied boosting data without the lock, so the window has to
            // be checked again afterwards.
            lock.unlock();
            // The spotter's frames are those of the window's own samples,
            // so the words it is compared with keep times from the window's
            // start, not the stream's.
            const std::vector<TokenTiming> timings =
                timingsInWindow(decoded.result.tokenTimings.value_or(std::vector<TokenTiming>{}),
                                window.startSample);
            const std::optional<VocabularyRescorer::RescoreOutput> output =
                applyVocabularyRescoring(*boosting, decoded.result.text, timings, window.samples);
            if (output) {
                std::vector<std::string> detected;
                std::vector<std::string> applied;
                for (const VocabularyRescorer::RescoringResult& replacement :
                     output->replacements) {
                    // Every proposed word counts as detected, but only those with shouldReplace
                    // count as applied.
                    if (replacement.replacementWord) {
                        detected.push_back(*replacement.replacementWord);
                        if (replacement.shouldReplace) {
                            applied.push_back(*replacement.replacementWord);
                        }
                    }
                }
                const auto orNothing = [](std::vector<std::string> terms) {
                    return terms.empty()
                               ? std::nullopt
                               : std::optional<std::vector<std::string>>(std::move(terms));
                };
                decoded.result = decoded.result.withRescoring(output->text, orNothing(detected),
                                                              orNothing(applied));
            }
            lock.lock();
            if (!isCurrent(window)) {
                return;
            }
        }
    }
    updateTranscriptionState(decoded.result, shouldConfirm, received);

    SlidingWindowTranscriptionUpdate update;
    update.text = decoded.result.text;
    update.isConfirmed = shouldConfirm;
    update.confidence = decoded.result.confidence;
    update.timestamp = std::chrono::system_clock::now();
    update.tokenIds = std::move(decoded.tokenIds);
    update.tokenTimings = decoded.result.tokenTimings.value_or(std::vector<TokenTiming>{});
    // Sent with mutex_ still held, so updates leave in the order in which the transcript changed.
    emit(update);
}

// Once the stream is dropped, later updates are skipped by the first test and decoding goes on.
// Its caller holds mutex_.
void SlidingWindowAsrManager::emit(const SlidingWindowTranscriptionUpdate& update) {
    if (updates_ && !updates_->send(update)) {
        // The reader closed its stream.
        updates_.reset();
    }
}

// A confirmed window moves the previous volatile text into the confirmed one and becomes the
// volatile text itself. With "a" confirmed and "b" volatile, a confirmed "c" gives "a b" and "c";
// an unconfirmed "c" normally replaces "b" and leaves "a". Callers hold mutex_.
void SlidingWindowAsrManager::updateTranscriptionState(const ASRResult& result, bool shouldConfirm,
                                                       double received) {
    const std::string confidence = FloatText::shortest(result.confidence);
    const auto promoteVolatile = [this] {
        if (!volatileTranscript_.empty()) {
            confirmedTranscript_ = confirmedTranscript_.empty()
                                       ? volatileTranscript_
                                       : confirmedTranscript_ + " " + volatileTranscript_;
        }
    };
    if (shouldConfirm) {
        promoteVolatile();
        volatileTranscript_ = result.text;
        volatileIsConfirmed_ = true;
        logger_.debug("CONFIRMED (" + confidence + ", " + FloatText::fixed(received, 1) +
                      "s context): promoted to confirmed; new volatile '" + result.text + "'");
        return;
    }
    // With boosting, finish() returns these texts instead of decoding the
    // tokens again: a confirmed window's rescored text, still held as the
    // volatile one, would be lost from the final text if a window that is
    // not confirmed (the short rest at the end, say) took its place.
    if (volatileIsConfirmed_ && boostingConfigured()) {
        promoteVolatile();
    }
    volatileTranscript_ = result.text;
    volatileIsConfirmed_ = false;
    // Serves the log only. When both conditions fail, the missing context is the reason given.
    const std::string reason =
        received >= config_.minContextForConfirmation
            ? std::string("low confidence")
            : "insufficient context (" + FloatText::fixed(received, 1) + "s)";
    logger_.debug("VOLATILE (" + confidence + "): " + reason + " - updated volatile '" +
                  result.text + "'");
}

// Rethrows the error to learn its type. Among the known cases only modelProcessingFailed, the one
// recordWindowFailure passes, resets the decoder; the others are just logged. An error of any
// other type also leads to a reset.
void SlidingWindowAsrManager::attemptErrorRecovery(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SlidingWindowAsrError& failure) {
        logger_.warning("Attempting error recovery for: " + failure.textualRepresentation());
        using Case = SlidingWindowAsrError::Case;
        switch (failure.errorCase()) {
        case Case::streamAlreadyExists:
            logger_.error("Stream already exists - cannot recover automatically");
            break;
        case Case::audioBufferProcessingFailed:
            logger_.info("Recovering from audio buffer error");
            break;
        case Case::audioConversionFailed:
            logger_.info("Recovering from audio conversion error");
            break;
        case Case::modelProcessingFailed:
            logger_.info("Recovering from model processing error - resetting decoder state");
            resetDecoderForRecovery();
            break;
        case Case::invalidConfiguration:
            logger_.error("Configuration error cannot be recovered automatically");
            break;
        case Case::modelsNotLoaded:
            logger_.error("Models not loaded - cannot recover automatically");
            break;
        case Case::bufferOverflow:
            logger_.info("Buffer overflow handled automatically");
            break;
        }
    } catch (...) {
        logger_.warning("Attempting error recovery for: " + SlidingWindowAsrError::describe(error));
        resetDecoderForRecovery();
    }
}

// Replaces only the decoder state. The accumulated tokens, the transcript and the schedule stay,
// so the next window starts with a fresh decoder but is still checked for repeated tokens. Must be
// called without mutex_.
void SlidingWindowAsrManager::resetDecoderForRecovery() {
    const std::lock_guard lock(mutex_);
    if (!asrManager_) {
        return;
    }
    decoderState_ = TdtDecoderState::make(asrManager_->decoderLayerCount());
    logger_.info("Successfully reset decoder state during error recovery");
}

} // namespace kestrune
