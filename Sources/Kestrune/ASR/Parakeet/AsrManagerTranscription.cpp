/*
 * Turns audio into an ASRResult, whether it arrives as a file, a PCM buffer or a vector of
 * samples. Buffers and most files are resampled into memory and join the vector overload, while a
 * file whose estimated length passes the streaming threshold is converted to a sample file on disk
 * instead. Audio longer than one model window goes through ChunkProcessor inside a progress
 * session, and shorter in-memory audio is padded and run through the model once. The size test
 * that opens a session and the one that picks chunking for in-memory audio share windowSamples and
 * must stay in step.
 */
#include "AsrManager.h"
#include "Chunking/ChunkProcessor.h"
#include "Kestrune/Shared/ASRConstants.h"
#include "Kestrune/Shared/Audio/ArrayAudioSampleSource.h"
#include "Kestrune/Shared/Audio/AudioSourceFactory.h"
#include "Kestrune/Shared/Audio/FFmpegAudioDecoder.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t windowSamples = ASRConstants::maxModelSamples;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The product is cut towards zero, so 4800.7 would give 4800. Callers reject counts strictly below
// the result, so audio of exactly this length is accepted.
std::int64_t minimumSamples(std::int64_t sampleRate) {
    return static_cast<std::int64_t>(ASRConstants::minimumAudioDurationSeconds *
                                     double(sampleRate));
}

// True for an empty string as well as for one holding only whitespace or newlines, such as " \n".
bool isBlank(const std::string& text) {
    return UnicodeText::trimmed(text, UnicodeText::isWhitespaceOrNewline).empty();
}

// The resampled length of a file, or nothing when its rate cannot give one.
std::optional<std::int64_t> estimatedSampleCount(double targetRate, int fileRate,
                                                 std::int64_t frames) {
    if (fileRate <= 0) {
        return std::nullopt;
    }
    // Rounds up so that a partial last sample still counts: 48001 frames at 48000 Hz with a 16000
    // Hz target give 16000.33, hence 16001.
    const double estimate = std::ceil(targetRate / double(fileRate) * double(frames));
    // Casting a double outside the range of int64 is undefined, so it is ruled out first. The
    // upper test uses >= because 2^63 itself does not fit, while -2^63 does.
    if (!std::isfinite(estimate) || estimate >= 0x1p63 || estimate < -0x1p63) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(estimate);
}

// Removes the disk-backed source's temporary file on every way out.
class TemporarySampleFile {
public:
    // Keeps only a reference, so the source must outlive this object. Copying is deleted because
    // each copy would run the cleanup again.
    explicit TemporarySampleFile(const DiskBackedAudioSampleSource& source) : source_(source) {}
    ~TemporarySampleFile() { source_.cleanup(); }
    TemporarySampleFile(const TemporarySampleFile&) = delete;
    TemporarySampleFile& operator=(const TemporarySampleFile&) = delete;

private:
    const DiskBackedAudioSampleSource& source_;
};

} // namespace

// Runs the work directly when it fits one window, so its errors reach the caller without touching
// the emitter. Longer work gets a session that ends through finishSession or failSession.
ASRResult AsrManager::withProgressSession(std::int64_t sampleCount,
                                          const std::function<ASRResult()>& transcription) {
    if (sampleCount <= windowSamples) {
        return transcription();
    }
    progressEmitter_->ensureSession();
    try {
        ASRResult result = transcription();
        // Still inside the try, so an exception thrown while finishing also goes to failSession
        // before it is passed on.
        progressEmitter_->finishSession();
        return result;
    } catch (...) {
        progressEmitter_->failSession(std::current_exception());
        // Rethrows the same exception, so callers see the original type, including a cancellation.
        throw;
    }
}

// Chooses between memory and disk from the file's reported rate and frame count, before any full
// conversion. With streaming off, the file is not probed and goes straight to memory.
ASRResult AsrManager::transcribe(const std::filesystem::path& audioFile,
                                 TdtDecoderState& decoderState, std::optional<Language> language,
                                 const std::stop_token& stopToken) {
    CancellationError::throwIfStopRequested(stopToken);
    if (config_.streamingEnabled) {
        std::optional<std::int64_t> estimate;
        {
            // Opened just for the rate and frame count. The inner scope destroys the decoder
            // before the file is opened again for conversion.
            const FFmpegAudioDecoder file(audioFile);
            estimate = estimatedSampleCount(double(config_.sampleRate), file.sampleRate(),
                                            file.frameCount());
        }
        if (!estimate) {
            throw ASRError::fileAccessFailed(
                audioFile, std::make_exception_ptr(
                               std::runtime_error("The file reports no audio sample rate")));
        }
        // Strictly greater, so an estimate equal to the threshold stays in memory.
        if (*estimate > config_.streamingThreshold) {
            return transcribeDiskBacked(audioFile, decoderState, language, stopToken);
        }
    }
    std::vector<float> samples = audioConverter_.resampleAudioFile(audioFile);
    return transcribe(std::move(samples), decoderState, language, stopToken);
}

ASRResult AsrManager::transcribe(std::vector<float> samples, TdtDecoderState& decoderState,
                                 std::optional<Language> language,
                                 const std::stop_token& stopToken) {
    // Read before the lambda runs, since the lambda moves the samples away. Capturing by reference
    // is fine because withProgressSession calls it before returning and does not store it.
    const auto sampleCount = std::int64_t(samples.size());
    return withProgressSession(sampleCount, [&] {
        return transcribeWithState(std::move(samples), decoderState, language, stopToken);
    });
}

ASRResult AsrManager::transcribe(const AudioPCMBuffer& buffer, TdtDecoderState& decoderState,
                                 std::optional<Language> language,
                                 const std::stop_token& stopToken) {
    std::vector<float> samples = audioConverter_.resampleBuffer(buffer);
    return transcribe(std::move(samples), decoderState, language, stopToken);
}

// The decoder state is left unnamed because the chunk processor is not given one; the caller's
// state stays as it was. A file sent here is chunked even when it is no longer than one window, in
// which case no progress session is opened.
ASRResult AsrManager::transcribeDiskBacked(const std::filesystem::path& audioFile,
                                           TdtDecoderState& /*decoderState*/,
                                           std::optional<Language> language,
                                           const std::stop_token& stopToken) {
    if (!isAvailable()) {
        throw ASRError(ASRError::Case::notInitialized);
    }
    CancellationError::throwIfStopRequested(stopToken);
    // Started before the conversion to disk, so the start time given to the processor takes in
    // that work. The in-memory path starts its clock after resampling.
    const Clock::time_point startTime = Clock::now();
    const auto source = std::make_shared<const DiskBackedAudioSampleSource>(
        AudioSourceFactory().makeDiskBackedSource(audioFile, int(config_.sampleRate)).source);
    // Declared after source, so it is destroyed first and its reference is still valid. It covers
    // the exits that the cleanup inside the lambda does not reach, such as the too-short error
    // below. On the usual path cleanup therefore runs twice and must tolerate the repeat.
    const TemporarySampleFile removal(*source);

    // Uses the real converted length; the caller's estimate served only to choose this route.
    const std::int64_t sampleCount = source->sampleCount();
    if (sampleCount < minimumSamples(config_.sampleRate)) {
        throw ASRError(ASRError::Case::invalidAudioData);
    }
    return withProgressSession(sampleCount, [&] {
        // The sample file goes before the session closes, whatever the outcome.
        try {
            const ChunkProcessor processor(source, sampleCount);
            ASRResult result =
                processor.process(*this, startTime, progressHandler(), language, stopToken);
            source->cleanup();
            return result;
        } catch (...) {
            source->cleanup();
            throw;
        }
    });
}

// Checks availability and minimum length before starting the clock, then picks chunks or a single
// window. Only the single window uses the caller's decoder state.
ASRResult AsrManager::transcribeWithState(std::vector<float> samples, TdtDecoderState& decoderState,
                                          std::optional<Language> language,
                                          const std::stop_token& stopToken) {
    if (!isAvailable()) {
        throw ASRError(ASRError::Case::notInitialized);
    }
    const auto sampleCount = std::int64_t(samples.size());
    if (sampleCount < minimumSamples(config_.sampleRate)) {
        throw ASRError(ASRError::Case::invalidAudioData);
    }
    const Clock::time_point startTime = Clock::now();
    // The exact complement of the test in withProgressSession, so in-memory audio that is chunked
    // has a session open when it comes through transcribe.
    if (sampleCount > windowSamples) {
        const ChunkProcessor processor(
            std::make_shared<const ArrayAudioSampleSource>(std::move(samples)), sampleCount);
        return processor.process(*this, startTime, progressHandler(), language, stopToken);
    }
    return transcribeOneWindow(std::move(samples), decoderState, language, startTime, stopToken);
}

ASRResult AsrManager::transcribeOneWindow(std::vector<float> samples, TdtDecoderState& decoderState,
                                          std::optional<Language> language,
                                          Clock::time_point startTime,
                                          const std::stop_token& stopToken) {
    // Taken before the vector is emptied and the audio padded, so the reported duration reflects
    // the samples passed in and not the full window.
    const auto sampleCount = std::int64_t(samples.size());
    FrameAlignedAudio aligned = frameAlignedAudio(samples, true);
    samples = {};
    // The inference input has a fixed size, so the rest is filled with silence. The aligned length
    // travels separately in the call below, which keeps the padding distinguishable from audio.
    aligned.samples.resize(std::size_t(windowSamples), 0.0F);

    const InferenceResult inference = executeMLInferenceWithTimings(
        std::move(aligned.samples), aligned.frameAlignedLength, std::nullopt, decoderState, 0, true,
        0, language, std::nullopt, std::nullopt, stopToken);
    // Measured before the tokens become text, so that step is not part of the processing time.
    const double processingTime = secondsSince(startTime);

    const TdtHypothesis& hypothesis = inference.hypothesis;
    // Copied into vectors of 64-bit values because assembleResult takes spans of that type. They
    // are named locals so that the spans stay valid through the call.
    const std::vector<std::int64_t> tokenIds(hypothesis.ySequence.begin(),
                                             hypothesis.ySequence.end());
    const std::vector<std::int64_t> durations(hypothesis.tokenDurations.begin(),
                                              hypothesis.tokenDurations.end());
    return assembleResult(tokenIds, hypothesis.timestamps, hypothesis.tokenConfidences, durations,
                          double(sampleCount) / double(config_.sampleRate), processingTime);
}

// Builds the result from parallel token arrays; the spans are read only during the call.
ASRResult AsrManager::assembleResult(std::span<const std::int64_t> tokenIds,
                                     std::span<const std::int64_t> timestamps,
                                     std::span<const float> confidences,
                                     std::span<const std::int64_t> durations, double duration,
                                     double processingTime) const {
    // Holding the shared pointer keeps one post-processor alive for all three steps, so text,
    // timings and confidence come from the same object.
    const std::shared_ptr<const TokenPostProcessor> tokens = tokenPostProcessor();
    ASRResult result;
    result.text = tokens->convertTokensToText(tokenIds);
    result.duration = duration;
    result.processingTime = processingTime;
    result.tokenTimings = tokens->createTokenTimings(tokenIds, timestamps, confidences, durations);
    // Needs result.text to be set already, because blank text is one of the inputs to the
    // confidence.
    result.confidence = tokens->calculateConfidence(std::int64_t(tokenIds.size()),
                                                    isBlank(result.text), confidences);
    return result;
}

} // namespace kestrune
