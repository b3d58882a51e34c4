/*
 * Runs the life cycle of the live recognizer: loading models, starting and ending the worker
 * thread, and composing the final text. Callers queue audio in input_; the worker takes it out in
 * runRecognition(), resamples it and passes it on to be cut into windows, then flushes the rest
 * once the input ends. loadModels() has to come before startStreaming(), which refuses to run
 * without a recognizer. workerMutex_ covers starting and joining the thread, mutex_ the shared
 * state; where both are held, workerMutex_ is taken first, and keeping that order avoids a
 * deadlock.
 */
#include "SlidingWindowAsrManager.h"

#include "Kestrune/ASR/Parakeet/AsrManager.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/FloatText.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <string>
#include <utility>

namespace kestrune {

namespace {

// The non-empty ones of the two texts, joined by one space.
std::string joinedTranscript(const std::string& confirmed, const std::string& pending) {
    if (confirmed.empty()) {
        return pending;
    }
    return pending.empty() ? confirmed : confirmed + " " + pending;
}

} // namespace

// The sample counts read config_, not the moved-from parameter, so config_ must stay declared
// before them in the class. Nothing is validated yet: samples() copes with any double, and
// startStreaming() rejects a bad configuration. The defaults give 176000 samples for the chunk and
// 32000 for each context.
SlidingWindowAsrManager::SlidingWindowAsrManager(SlidingWindowAsrConfig config)
    : logger_(std::string(LoggerCategories::slidingWindowAsrManager))
    , config_(std::move(config))
    , chunkSamples_(SlidingWindowAsrConfig::samples(config_.chunkSeconds))
    , leftSamples_(SlidingWindowAsrConfig::samples(config_.leftContextSeconds))
    , rightSamples_(SlidingWindowAsrConfig::samples(config_.rightContextSeconds)) {
    logger_.info("Initialized SlidingWindowAsrManager with config: chunk=" +
                 FloatText::decimal(config_.chunkSeconds) +
                 "s left=" + FloatText::decimal(config_.leftContextSeconds) +
                 "s right=" + FloatText::decimal(config_.rightContextSeconds) + "s");
}

SlidingWindowAsrManager::~SlidingWindowAsrManager() {
    input_.finish();
    stopSource_.request_stop();
    // Destroying a std::thread that is still joinable terminates the program, and the worker uses
    // members that are about to go away.
    joinWorker();
}

void SlidingWindowAsrManager::loadModels(const std::optional<std::filesystem::path>& to,
                                         const DownloadProgressHandler& progressHandler) {
    logger_.info("Loading ASR models...");
    const std::filesystem::path folder = AsrModels::download(
        to, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8, progressHandler);
    // Version and precision must match those of the download above, or the load would look for a
    // different set than the one fetched.
    const AsrModels models =
        AsrModels::load(folder, AsrModels::defaultConfiguration(), AsrModelVersion::v3,
                        ParakeetEncoderPrecision::int8, std::nullopt, progressHandler);
    loadModels(models);
}

void SlidingWindowAsrManager::loadModels(const AsrModels& models) {
    logger_.info("Loading SlidingWindowAsrManager with provided models");
    auto recognizer = std::make_shared<AsrManager>(config_.asrConfig());
    {
        const std::lock_guard lock(mutex_);
        asrManager_ = recognizer;
    }
    recognizer->loadModels(models);
    logger_.info("SlidingWindowAsrManager loaded successfully");
}

// A start renews the decoder state, the tokens and the failure record, but leaves the transcripts,
// buffered samples and window schedule as they are; reset() clears those.
void SlidingWindowAsrManager::startStreaming(AudioSource source) {
    config_.validate();
    const std::lock_guard workerLock(workerMutex_);
    {
        const std::lock_guard lock(mutex_);
        if (!asrManager_) {
            throw ASRError(ASRError::Case::notInitialized);
        }
    }
    // One consumer of the input at a time: an earlier worker ends first.
    if (worker_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stopSource_.request_stop();
        }
        worker_.join();
    }
    logger_.info("Starting sliding-window ASR engine for source: " +
                 SlidingWindowAsrError::sourceName(source) + "...");
    {
        // mutex_ was released while the earlier worker ended, so the recognizer has to be checked
        // again before it is used.
        const std::lock_guard lock(mutex_);
        if (!asrManager_) {
            // Cleaned up meanwhile.
            throw ASRError(ASRError::Case::notInitialized);
        }
        audioSource_ = source;
        decoderState_ = TdtDecoderState::make(asrManager_->decoderLayerCount());
        segmentIndex_ = 0;
        lastProcessedFrame_ = 0;
        accumulatedTokens_.clear();
        failedWindowCount_ = 0;
        lastWindowError_.reset();
        startTime_ = std::chrono::system_clock::now();
        // A stop source cannot be rearmed once stopped, so each run gets a new one. It is replaced
        // under mutex_ because cancel() requests its stop under the same lock.
        stopSource_ = std::stop_source();
    }
    // workerError_ needs no mutex_: it is cleared before the thread starts, written by the worker,
    // and read by finish() after the join.
    workerError_ = nullptr;
    const std::stop_token token = stopSource_.get_token();
    // The token is captured by value, so this run stays tied to its own stop source even after a
    // later start replaces the member.
    worker_ = std::thread([this, token] {
        try {
            runRecognition(token);
        } catch (...) {
            workerError_ = std::current_exception();
        }
    });
    logger_.info("Sliding-window ASR engine started successfully");
}

// Takes no lock of this class, so an audio callback does not wait for mutex_.
void SlidingWindowAsrManager::streamAudio(const AudioPCMBuffer& buffer) {
    input_.send(buffer);
}

Channel<SlidingWindowTranscriptionUpdate> SlidingWindowAsrManager::transcriptionUpdates() {
    const std::lock_guard lock(mutex_);
    if (updates_) {
        updates_->finish();
    }
    updates_ = Channel<SlidingWindowTranscriptionUpdate>();
    return *updates_;
}

std::string SlidingWindowAsrManager::volatileTranscript() const {
    const std::lock_guard lock(mutex_);
    return volatileTranscript_;
}

std::string SlidingWindowAsrManager::confirmedTranscript() const {
    const std::lock_guard lock(mutex_);
    return confirmedTranscript_;
}

AudioSource SlidingWindowAsrManager::source() const {
    const std::lock_guard lock(mutex_);
    return audioSource_;
}

std::int64_t SlidingWindowAsrManager::processedChunks() const {
    const std::lock_guard lock(mutex_);
    return processedChunks_;
}

std::int64_t SlidingWindowAsrManager::failedWindowCount() const {
    const std::lock_guard lock(mutex_);
    return failedWindowCount_;
}

// Without a started worker the join is skipped and the text comes from whatever state is there. A
// worker error stays stored, so calling this again throws it again until the next start clears it.
std::string SlidingWindowAsrManager::finish() {
    logger_.info("Finishing sliding-window ASR...");
    input_.finish();
    std::exception_ptr taskError;
    {
        // Held during the whole join. cancel() can still cut the wait short, because it requests
        // the stop under mutex_ before it needs this lock.
        const std::lock_guard workerLock(workerMutex_);
        if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) {
            worker_.join();
        }
        taskError = workerError_;
    }
    if (taskError) {
        logger_.error("Recognition task failed: " + SlidingWindowAsrError::describe(taskError));
        std::rethrow_exception(taskError);
    }

    std::string text;
    {
        const std::lock_guard lock(mutex_);
        // With 3 windows failed and none decoded the last error is thrown; with 2 failed and 3
        // decoded the text is returned after a warning. No windows at all is not an error.
        if (processedChunks_ == 0 && lastWindowError_) {
            logger_.error("All " + std::to_string(failedWindowCount_) +
                          " window(s) failed to process; throwing last error instead of "
                          "returning an empty transcript");
            throw *lastWindowError_;
        }
        if (failedWindowCount_ >= 1) {
            logger_.warning(std::to_string(failedWindowCount_) +
                            " window(s) failed during streaming; transcript may be missing "
                            "segments");
        }
        // Converting all tokens in one go avoids joining window texts. Boosting rules this out,
        // since rescoring works on text and not on these tokens, and after cleanup() there is no
        // recognizer to convert them; both cases use the transcripts.
        if (!boostingConfigured() && !accumulatedTokens_.empty() && asrManager_) {
            text = asrManager_->tokenPostProcessor()->convertTokensToText(accumulatedTokens_);
        } else {
            text = joinedTranscript(confirmedTranscript_, volatileTranscript_);
        }
    }
    logger_.info("Final transcription: " +
                 std::to_string(UnicodeText::graphemeClusters(text).size()) + " characters");
    return text;
}

// Buffers still queued in input_ are not discarded, so audio sent before the reset but not yet
// taken out counts towards the new utterance.
void SlidingWindowAsrManager::reset() {
    const std::lock_guard lock(mutex_);
    // A window still decoding belongs to the old utterance: whatever it
    // finds is dropped.
    utterance_ += 1;
    volatileTranscript_.clear();
    volatileIsConfirmed_ = false;
    confirmedTranscript_.clear();
    processedChunks_ = 0;
    failedWindowCount_ = 0;
    lastWindowError_.reset();
    startTime_ = std::chrono::system_clock::now();
    // The buffer and its two absolute positions go back together; clearing only one would make the
    // positions point at the wrong samples.
    sampleBuffer_.clear();
    bufferStartIndex_ = 0;
    nextWindowCenterStart_ = 0;
    if (asrManager_) {
        decoderState_ = TdtDecoderState::make(asrManager_->decoderLayerCount());
    }
    segmentIndex_ = 0;
    lastProcessedFrame_ = 0;
    accumulatedTokens_.clear();
    logger_.info("SlidingWindowAsrManager reset for source: " +
                 SlidingWindowAsrError::sourceName(audioSource_));
}

void SlidingWindowAsrManager::cancel() {
    // The stop comes first, so the worker never mistakes the closed input
    // for a normal end and decodes the rest.
    {
        const std::lock_guard lock(mutex_);
        stopSource_.request_stop();
        if (updates_) {
            updates_->finish();
        }
    }
    input_.finish();
    logger_.info("SlidingWindowAsrManager cancelled");
    joinWorker();
}

void SlidingWindowAsrManager::cleanup() {
    cancel();
    std::shared_ptr<AsrManager> recognizer;
    {
        const std::lock_guard lock(mutex_);
        // Taking the pointer out under the lock makes later starts fail with notInitialized until
        // models are loaded again, while the recognizer's own cleanup runs without blocking
        // readers.
        recognizer = std::exchange(asrManager_, nullptr);
    }
    if (recognizer) {
        recognizer->cleanup();
    }
    logger_.info("SlidingWindowAsrManager resources cleaned up");
}

void SlidingWindowAsrManager::joinWorker() {
    const std::lock_guard workerLock(workerMutex_);
    // The worker never joins itself (a caller inside it would deadlock).
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) {
        worker_.join();
    }
}

// Takes one buffer at a time until the input ends or a stop is requested. A buffer that fails to
// convert is logged and skipped, and the loop goes on; an exception from the window processing is
// not caught here, so it ends the worker and reaches finish().
void SlidingWindowAsrManager::runRecognition(const std::stop_token& stopToken) {
    logger_.info("Recognition task started, waiting for audio...");
    while (!stopToken.stop_requested()) {
        const std::optional<AudioPCMBuffer> buffer = input_.next();
        // The stop is tested again because it may have been requested while next() was waiting.
        if (!buffer || stopToken.stop_requested()) {
            break;
        }
        std::vector<float> samples;
        try {
            samples = audioConverter_.resampleBuffer(*buffer);
        } catch (const CancellationError&) {
            return;
        } catch (...) {
            // After a stop, a conversion error counts as part of the shutdown and is neither
            // logged nor recovered from.
            if (stopToken.stop_requested()) {
                return;
            }
            const SlidingWindowAsrError error =
                SlidingWindowAsrError::audioBufferProcessingFailed(std::current_exception());
            logger_.error(std::string("Audio buffer processing error: ") + error.what());
            attemptErrorRecovery(std::make_exception_ptr(error));
            continue;
        }
        appendSamplesAndProcess(std::move(samples), stopToken);
    }
    // Reached after a stop as well as after a normal end, which is why the token is passed along.
    flushRemaining(stopToken);
    logger_.info("Recognition task completed");
}

} // namespace kestrune
