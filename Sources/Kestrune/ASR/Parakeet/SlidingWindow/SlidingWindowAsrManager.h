#pragma once

#include "Kestrune/ASR/ASRResult.h"
#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtDecoderState.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/ContextBiasingConstants.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/Rescorer/VocabularyRescorer.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcModels.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/SlidingWindowAsrConfig.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/SlidingWindowAsrError.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/SlidingWindowTranscriptionUpdate.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Audio/AudioPCMBuffer.h"
#include "Kestrune/Shared/Audio/AudioSource.h"
#include "Kestrune/Shared/Concurrency/Channel.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {

class AsrManager;

// Turns a live stream of audio buffers from one source into text while the
// audio arrives: overlapping windows of at most 15 s go through the Parakeet
// batch recognizer, confirmed text grows behind the newest, still volatile
// window, and one update is reported per decoded window. Optionally boosts a
// custom vocabulary with a CTC keyword spotter and rescorer.
//
// Thread-safe. streamAudio() only feeds an unbounded queue and may be called
// from any thread (an audio callback, say). A worker thread started by
// startStreaming() consumes the queue and decodes windows one after another;
// the state sits behind a short lock that is never held across a model
// call, so transcripts, reset() and transcriptionUpdates() stay responsive
// while a window decodes. The worker is joined by cancel(), cleanup(),
// finish() and the destructor.
class SlidingWindowAsrManager {
public:
    explicit SlidingWindowAsrManager(SlidingWindowAsrConfig config = {});
    ~SlidingWindowAsrManager();
    SlidingWindowAsrManager(const SlidingWindowAsrManager&) = delete;
    SlidingWindowAsrManager& operator=(const SlidingWindowAsrManager&) = delete;

    const SlidingWindowAsrConfig& config() const { return config_; }

    // Downloads (when missing) and loads the v3 set with the 8-bit encoder
    // from `to` or the default folder, then loadModels(models).
    void loadModels(const std::optional<std::filesystem::path>& to,
                    const DownloadProgressHandler& progressHandler = {});
    // A new batch recognizer over the given set replaces any earlier one.
    void loadModels(const AsrModels& models);

    // Validates the configuration, then (with a batch recognizer) starts the
    // worker with a fresh decoder state. Throws SlidingWindowAsrError for an
    // invalid configuration and ASRError(notInitialized) without models.
    void startStreaming(AudioSource source);

    // Queues a buffer of any format; dropped silently once the input closed.
    void streamAudio(const AudioPCMBuffer& buffer);

    // A new stream of updates; an earlier stream ends for its reader. Only
    // the newest stream receives updates.
    Channel<SlidingWindowTranscriptionUpdate> transcriptionUpdates();

    std::string volatileTranscript() const;
    std::string confirmedTranscript() const;
    AudioSource source() const;
    // Windows decoded successfully, and those that failed.
    std::int64_t processedChunks() const;
    std::int64_t failedWindowCount() const;

    // Closes the input, waits for the worker to decode what is queued and
    // flush the rest, and returns the final text. Throws the last window
    // error when every window failed.
    std::string finish();
    // Clears the transcript state for a new utterance; the worker, the
    // recognizer and the vocabulary stay. A window still decoding is
    // dropped: it moves no schedule, reports no update and leaves the new
    // utterance's text alone.
    void reset();
    // Closes the input, stops the worker (windows still running end as
    // cancelled and count as nothing), ends the update stream and joins.
    void cancel();
    // cancel(), then releases the batch recognizer.
    void cleanup();

    // Keyword spotting and rescoring of confirmed windows towards the
    // vocabulary. A failure to load the CTC tokenizer is thrown; the
    // vocabulary, spotter and size thresholds stay stored, the rescorer
    // keeps its earlier value.
    void
    configureVocabularyBoosting(const CustomVocabularyContext& vocabulary,
                                const CtcModels& ctcModels,
                                std::optional<VocabularyRescorer::Config> config = std::nullopt);

private:
    // A run of samples cut from the buffer, with its absolute start and
    // the utterance it was cut from.
    struct Window {
        std::vector<float> samples;
        std::int64_t startSample = 0;
        bool isLastChunk = false;
        std::uint64_t utterance = 0;
    };

    // What one successful decoding gives back.
    struct DecodedWindow {
        ASRResult result;
        std::vector<std::int64_t> tokenIds;
    };

    // The boosting fields, copied for one window.
    struct Boosting {
        CtcKeywordSpotter spotter;
        VocabularyRescorer rescorer;
        CustomVocabularyContext vocabulary;
        std::optional<ContextBiasingConstants::VocabSizeConfig> sizeConfig;
    };

    // Worker.
    void runRecognition(const std::stop_token& stopToken);
    void appendSamplesAndProcess(std::vector<float> samples, const std::stop_token& stopToken);
    void flushRemaining(const std::stop_token& stopToken);
    // The window [c - L, end) of the buffer, or nothing when it is not all
    // there; the lock must be held.
    std::optional<Window> cutWindow(std::int64_t centerStart, std::int64_t end,
                                    bool isLastChunk) const;
    // Moves the schedule on past `window` and drops the samples no later
    // window needs, unless a reset began a new utterance meanwhile; the lock
    // must be held.
    void advanceSchedule(const Window& window, std::int64_t nextCenterStart);
    // Whether `window` still belongs to the current utterance, so what it
    // decoded may change the state; the lock must be held.
    bool isCurrent(const Window& window) const { return window.utterance == utterance_; }
    void processWindow(const Window& window, const std::stop_token& stopToken);
    std::optional<DecodedWindow> decodeWindow(const Window& window,
                                              const std::stop_token& stopToken);
    void recordWindowFailure(const Window& window, const std::exception_ptr& error);
    void confirmAndReport(DecodedWindow decoded, const Window& window);
    // The lock must be held.
    void updateTranscriptionState(const ASRResult& result, bool shouldConfirm, double received);
    void attemptErrorRecovery(const std::exception_ptr& error);
    void resetDecoderForRecovery();
    std::optional<VocabularyRescorer::RescoreOutput>
    applyVocabularyRescoring(const Boosting& boosting, const std::string& text,
                             const std::vector<TokenTiming>& tokenTimings,
                             std::span<const float> windowSamples) const;
    // The lock must be held.
    std::optional<Boosting> boostingCopy() const;
    // Whether a vocabulary and its rescorer are configured; the lock must be
    // held.
    bool boostingConfigured() const {
        return customVocabulary_.has_value() && vocabularyRescorer_.has_value();
    }
    std::int64_t receivedEnd() const;
    void emit(const SlidingWindowTranscriptionUpdate& update);
    void joinWorker();

    static std::vector<std::int64_t> applyGlobalFrameOffset(std::vector<std::int64_t> timestamps,
                                                            std::int64_t windowStartSample);
    // The stream's token times moved back by the offset applyGlobalFrameOffset
    // gave the window, so they count from the window's first sample.
    static std::vector<TokenTiming> timingsInWindow(std::vector<TokenTiming> timings,
                                                    std::int64_t windowStartSample);

    const AppLogger logger_;
    const AudioConverter audioConverter_;
    const SlidingWindowAsrConfig config_;
    const std::int64_t chunkSamples_;
    const std::int64_t leftSamples_;
    const std::int64_t rightSamples_;
    const Channel<AudioPCMBuffer> input_;

    mutable std::mutex mutex_;
    std::optional<Channel<SlidingWindowTranscriptionUpdate>> updates_;
    std::shared_ptr<AsrManager> asrManager_;
    AudioSource audioSource_ = AudioSource::microphone;
    std::optional<TdtDecoderState> decoderState_;
    // Counts the resets: a window cut before one is decoded for nothing and
    // changes no state of the new utterance.
    std::uint64_t utterance_ = 0;
    std::int64_t segmentIndex_ = 0;
    std::int64_t lastProcessedFrame_ = 0;
    std::vector<std::int64_t> accumulatedTokens_;
    std::vector<float> sampleBuffer_;
    std::int64_t bufferStartIndex_ = 0;
    std::int64_t nextWindowCenterStart_ = 0;
    std::string volatileTranscript_;
    std::string confirmedTranscript_;
    // Whether volatileTranscript_ is the text of a confirmed window.
    bool volatileIsConfirmed_ = false;
    std::optional<std::chrono::system_clock::time_point> startTime_;
    std::int64_t processedChunks_ = 0;
    std::int64_t failedWindowCount_ = 0;
    std::optional<SlidingWindowAsrError> lastWindowError_;
    std::optional<CustomVocabularyContext> customVocabulary_;
    std::optional<CtcKeywordSpotter> ctcSpotter_;
    std::optional<VocabularyRescorer> vocabularyRescorer_;
    std::optional<ContextBiasingConstants::VocabSizeConfig> vocabSizeConfig_;

    // Guards starting and joining the worker.
    std::mutex workerMutex_;
    std::stop_source stopSource_;
    std::thread worker_;
    std::exception_ptr workerError_;
};

} // namespace kestrune
