/*
 * Carries captured audio from the input tap to the recording file and the streaming callback. The
 * tap handler meters a block, checks it for silence, reduces it to one channel and queues a copy;
 * the write queue then resamples, writes and streams it. The generation number travels with each
 * block and is compared again at several steps, since a capture can end while its blocks are in
 * flight. The writer must be prepared on the write queue before blocks are accepted, and
 * resetFailureState lets a new capture report failures again.
 */
#include "AudioCaptureSignalPath.h"

#include "VelmoraCore/Audio/Capture/AudioChannelProjectionError.h"
#include "VelmoraCore/Audio/Capture/AudioChannelProjector.h"
#include "VelmoraCore/Audio/Files/AudioSampleRateConverter.h"
#include "VelmoraCore/Platform/Audio/SoundFileWriter.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/SerialDispatchQueue.h"

#include <QLoggingCategory>

#include <cmath>
#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(captureLog, "com.dantrel.AudioCapture")

QString describeFormat(double sampleRate) {
    return QStringLiteral("<32-bit float, %1 Hz, 1 channel>").arg(sampleRate);
}

} // namespace

const QString AudioCaptureSignalPath::conversionFailedMessage =
    QStringLiteral("Audio format conversion failed. Recording cannot capture audio.");
const QString AudioCaptureSignalPath::writeFailedRepeatedlyMessage =
    QStringLiteral("Audio file write failed repeatedly. Recording stopped.");

AudioCaptureSignalPath::AudioCaptureSignalPath(LevelCallback onLevelUpdate,
                                               FailureReporter reportFailure,
                                               std::shared_ptr<SerialDispatchQueue> writeQueue,
                                               ContinuousClock& clock)
    : onLevelUpdate_(std::move(onLevelUpdate))
    , reportFailure_(std::move(reportFailure))
    , writeQueue_(std::move(writeQueue))
    , clock_(clock) {}

AudioCaptureSignalPath::~AudioCaptureSignalPath() = default;

void AudioCaptureSignalPath::publishLevel(float level, const std::vector<float>& levels,
                                          quint64 generation) const {
    if (onLevelUpdate_) {
        onLevelUpdate_(level, levels, generation);
    }
}

void AudioCaptureSignalPath::reportCaptureFailure(const QString& message, quint64 generation) {
    // The generation is compared first, so a late failure from an old capture does not use up the
    // current capture's single report.
    if (generation != meterState_.generation() || !claimFailureReport()) {
        return;
    }
    if (reportFailure_) {
        reportFailure_(message, generation);
    }
}

bool AudioCaptureSignalPath::claimFailureReport() {
    // Reads and sets the flag in one locked step, so when the tap and the write queue fail
    // together just one of them gets true.
    return hasReportedCaptureFailure_.withLock(
        [](bool& reported) { return !std::exchange(reported, true); });
}

void AudioCaptureSignalPath::resetFailureState() {
    writeState_.set(WriteState{});
    hasReportedCaptureFailure_.set(false);
}

AudioInputEngine::TapHandler AudioCaptureSignalPath::makeTapHandler(quint64 generation,
                                                                    AudioChannelPolicy policy) {
    // A strong reference here would let the handler keep the path alive; locking the weak one
    // holds it just for the duration of a buffer.
    return [path = weak_from_this(), generation, policy](const AudioPCMBuffer& buffer) {
        if (const std::shared_ptr<AudioCaptureSignalPath> strong = path.lock()) {
            strong->processTapBuffer(buffer, generation, policy);
        }
    };
}

void AudioCaptureSignalPath::processTapBuffer(const AudioPCMBuffer& buffer, quint64 generation,
                                              const AudioChannelPolicy& policy) {
    if (!isCapturing()) {
        // What the input captured before its stop still belongs in the file.
        if (isFinishing(generation)) {
            queueForWriting(buffer, generation, policy);
        }
        return;
    }
    const float level = AudioChannelProjector::captureLevel(buffer);
    const std::optional<std::vector<float>> levels = meterState_.record(level, generation);
    // The capture ended or was replaced after the handler was made, so the block is neither
    // metered nor queued.
    if (!levels) {
        return;
    }
    publishLevel(level, *levels, generation);
    if (const SilenceSettings settings = silenceSettings(); settings.enabled) {
        checkSilence(level, generation, settings);
    }
    queueForWriting(buffer, generation, policy);
}

void AudioCaptureSignalPath::queueForWriting(const AudioPCMBuffer& buffer, quint64 generation,
                                             const AudioChannelPolicy& policy) {
    AudioPCMBuffer mono;
    try {
        mono = AudioChannelProjector::makeMonoBuffer(buffer, policy);
    } catch (const AudioChannelProjectionError& error) {
        qCCritical(captureLog).noquote()
            << QStringLiteral("Audio channel projection failed: %1").arg(error.message());
        reportCaptureFailure(error.message(), generation);
        return;
    }
    // Checked before channel(0) is read, and it keeps empty blocks off the queue.
    if (mono.channelCount() == 0 || mono.frameLength() == 0) {
        return;
    }
    const std::span<const float> channel = mono.channel(0);
    // The samples are copied because the queued work runs after this function, and its local mono
    // buffer, are gone.
    std::vector<float> samples(channel.begin(), channel.end());
    writeQueue_->async([path = weak_from_this(), samples = std::move(samples),
                        rate = mono.sampleRate(), generation] {
        if (const std::shared_ptr<AudioCaptureSignalPath> strong = path.lock()) {
            strong->writeCapturedSamples(samples, rate, generation);
        }
    });
}

void AudioCaptureSignalPath::checkSilence(float level, quint64 generation,
                                          const SilenceSettings& settings) {
    const std::optional<bool> silent = meterState_.updateSilence(
        level, settings.threshold, ContinuousClock::durationFromSeconds(settings.durationSeconds),
        clock_.now(), generation);
    // The generation is read again because the capture may have ended since updateSilence released
    // its lock; the callback should not fire for a finished take.
    if (!silent.value_or(false) || generation != meterState_.generation()) {
        return;
    }
    if (const GenerationCallback callback = silenceCallback()) {
        callback(generation);
    }
}

// Clearing the finishing generation also makes blocks of the stopped capture that are still queued
// fail the check in writeCapturedSamples.
void AudioCaptureSignalPath::resetWriter() {
    finishingGeneration_.set(std::nullopt);
    audioFile_.set(nullptr);
    hasRecordingOutput_ = false;
    recordingConverter_.reset();
}

// The output flag is set even for a null file: blocks are then still converted and streamed, and
// writeToFile skips the writing. Dropping the old converter keeps samples it buffered out of the
// new take.
void AudioCaptureSignalPath::prepareWriter(std::unique_ptr<SoundFileWriter> file) {
    audioFile_.set(std::move(file));
    hasRecordingOutput_ = true;
    recordingConverter_.reset();
}

void AudioCaptureSignalPath::updateRecordingHeader() const {
    // The local shared pointer keeps the writer alive through the header update even if the write
    // queue resets audioFile_ meanwhile.
    if (const std::shared_ptr<SoundFileWriter> file = audioFile_.get()) {
        file->updateHeader();
    }
}

std::optional<std::filesystem::path> AudioCaptureSignalPath::recordingFile() const {
    if (const std::shared_ptr<SoundFileWriter> file = audioFile_.get()) {
        return file->path();
    }
    return std::nullopt;
}

void AudioCaptureSignalPath::writeCapturedSamples(const std::vector<float>& samples,
                                                  double inputSampleRate, quint64 generation) {
    // A block passes when its capture is current or is the stopped one still being finished. After
    // a failed converter creation, blocks are skipped until resetFailureState, so creation is not
    // retried for each one.
    if ((generation != meterState_.generation() && !isFinishing(generation)) || samples.empty() ||
        writeState_.get().converterCreationFailed || !hasRecordingOutput_) {
        return;
    }
    // Catches NaN, infinite, zero and negative rates. A fractional rate such as 44100.5 passes
    // here but is refused by make, and so ends in the missing-converter branch below.
    if (!std::isfinite(inputSampleRate) || !(inputSampleRate > 0)) {
        qCCritical(captureLog) << "Failed to create audio input buffer for writer queue";
        reportCaptureFailure(conversionFailedMessage, generation);
        return;
    }
    const std::unique_ptr<AudioSampleRateConverter>& converter = converterFor(inputSampleRate);
    if (!converter) {
        writeState_.withLock([](WriteState& state) { state.converterCreationFailed = true; });
        qCCritical(captureLog).noquote()
            << QStringLiteral("Sample-rate converter creation failed: input=%1 output=%2")
                   .arg(describeFormat(inputSampleRate), describeFormat(recordingSampleRate));
        reportCaptureFailure(conversionFailedMessage, generation);
        return;
    }
    // Room for everything the converter can give now, including what it kept
    // from earlier blocks, so nothing piles up inside it over a long capture.
    const qsizetype capacity = converter->outputCapacity(static_cast<qsizetype>(samples.size()));
    if (capacity <= 0) {
        return;
    }
    std::vector<float> output(static_cast<std::size_t>(capacity));
    try {
        // Shrinks the vector from the capacity to the samples produced: with room for 200 and 160
        // produced, 160 are written and streamed.
        output.resize(static_cast<std::size_t>(converter->convert(samples, output)));
    } catch (const PlatformError& error) {
        qCCritical(captureLog).noquote()
            << QStringLiteral("Audio conversion failed: %1").arg(error.description());
        // A failed conversion costs this block alone: it is logged, and later blocks are still
        // tried.
        return;
    }
    // The resampler may hold back a short block entirely; its samples come out with a later one.
    if (output.empty()) {
        return;
    }
    writeToFile(output, generation);

    // Blocks of a stopped capture have reached the file by now but must not reach the streaming
    // consumer.
    if (generation != meterState_.generation()) {
        return;
    }
    if (const SamplesCallback callback = streamingCallback_.get()) {
        callback(output);
    }
}

std::unique_ptr<AudioSampleRateConverter>&
AudioCaptureSignalPath::converterFor(double inputSampleRate) {
    // Keeping the converter across blocks preserves the samples it buffers, so block edges join
    // smoothly. When the input rate changes, a new one is made; a failure leaves null here for the
    // caller to test.
    if (!recordingConverter_ || recordingConverter_->inputSampleRate() != inputSampleRate) {
        recordingConverter_ = AudioSampleRateConverter::make(inputSampleRate, recordingSampleRate);
    }
    return recordingConverter_;
}

void AudioCaptureSignalPath::writeToFile(const std::vector<float>& output, quint64 generation) {
    const std::shared_ptr<SoundFileWriter> file = audioFile_.get();
    if (!file) {
        writeState_.withLock([](WriteState& state) { state.writeErrorCount = 0; });
        return;
    }
    try {
        file->write(output);
        // A success breaks the run: two failures, a success and two more failures leave the count
        // at 2, below the limit of 3.
        writeState_.withLock([](WriteState& state) { state.writeErrorCount = 0; });
    } catch (const PlatformError& error) {
        const int failures =
            writeState_.withLock([](WriteState& state) { return ++state.writeErrorCount; });
        qCCritical(captureLog).noquote()
            << QStringLiteral("Audio write failed: %1").arg(error.description());
        // Later failures satisfy this as well, but reportCaptureFailure lets just one report
        // through per capture.
        if (failures >= maxConsecutiveWriteErrors) {
            reportCaptureFailure(writeFailedRepeatedlyMessage, generation);
        }
    }
}

} // namespace velmora
