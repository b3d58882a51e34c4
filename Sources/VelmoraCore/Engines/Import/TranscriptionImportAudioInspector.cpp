/*
 * Scans an audio file block by block and turns the samples into per-channel levels, silence and
 * clipping ratios, and warnings. inspect moves the work to a worker thread and there calls
 * inspectSynchronously, which opens the reader, runs scan over it and passes the results to
 * warnings. Within scan, each channel has its own accumulator, while one per-frame array of
 * loudest magnitudes is shared by the channels to judge whole frames.
 */
#include "TranscriptionImportAudioInspector.h"

#include "VelmoraCore/Audio/Capture/AudioChannelProjector.h"
#include "VelmoraCore/Audio/Files/AudioFileReader.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace velmora::TranscriptionImportAudioInspector {

namespace {

// Frames read per block.
constexpr qint64 scanBlockFrames = 16'384;

struct ChannelAccumulator {
    // Running sum of the squared samples.
    double sumSquares = 0.0;
    // Largest absolute sample.
    float peak = 0.0F;
    // Samples seen.
    qint64 frameCount = 0;

    // Adds one block of one channel. Besides its own totals it raises loudestPerFrame where this
    // channel is louder, so after every channel of the block has been added the array holds the
    // maximum across channels. loudestPerFrame must be at least as long as samples.
    void add(std::span<const float> samples, std::span<float> loudestPerFrame) {
        for (std::size_t index = 0; index < samples.size(); ++index) {
            const float sample = samples[index];
            sumSquares += double(sample * sample);
            const float magnitude = std::fabs(sample);
            peak = std::max(peak, magnitude);
            loudestPerFrame[index] = std::max(loudestPerFrame[index], magnitude);
        }
        frameCount += qint64(samples.size());
    }

    AudioChannelActivity activity(qint64 index) const {
        // RMS is the root of the mean square over the whole file, not an average of block levels,
        // so a short last block carries no extra weight. A channel without frames gets 0 instead
        // of a division by zero.
        const float rms = frameCount > 0 ? float(std::sqrt(sumSquares / double(frameCount))) : 0.0F;
        return {
            .index = index,
            .rms = rms,
            .peak = peak,
            .isActive = rms > AudioChannelProjector::activityThreshold,
            .isClipping = peak >= AudioChannelProjector::clippingThreshold,
        };
    }
};

struct ScanResult {
    QList<AudioChannelActivity> channels;
    double silenceRatio = 0.0;
    double clippingRatio = 0.0;
};

// The planar block buffer of the scan; empty when it cannot be made.
std::vector<float> makeBlockBuffer(int channelCount) {
    try {
        // One run of scanBlockFrames per channel, so two channels need 32,768 floats. Running out
        // of memory becomes an empty buffer, which scan answers with an empty result.
        return std::vector<float>(std::size_t(channelCount) * scanBlockFrames);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// Reads from the reader's current position and moves it to the end. Without channels or a buffer
// it returns no channel entries and zero ratios, which then means not measured.
ScanResult scan(AudioFileReader& reader, int channelCount, const std::stop_token& stopToken) {
    if (channelCount < 1) {
        return {};
    }
    std::vector<float> samples = makeBlockBuffer(channelCount);
    if (samples.empty()) {
        return {};
    }
    std::vector<float*> channels;
    for (int channel = 0; channel < channelCount; ++channel) {
        // Channel 0 starts at offset 0, channel 1 at 16,384. The pointers stay valid because
        // samples is never resized afterwards.
        channels.push_back(samples.data() + channel * scanBlockFrames);
    }
    std::vector<ChannelAccumulator> accumulators(static_cast<std::size_t>(channelCount));
    std::vector<float> loudestPerFrame(scanBlockFrames);
    qint64 scannedFrames = 0;
    qint64 silentFrames = 0;
    qint64 clippedFrames = 0;

    while (reader.framePosition() < reader.length()) {
        // Checked once per block, so a stop request takes effect before the next read, not in the
        // middle of a block.
        CancellationError::throwIfStopRequested(stopToken);
        // Capped at the block size so that a read cannot run past a channel's part of the buffer.
        // With full reads, 40,000 frames come as 16,384, 16,384 and 7,232.
        const qint64 wanted = std::min(reader.length() - reader.framePosition(), scanBlockFrames);
        const qint64 frames = reader.read(channels, wanted);
        // Ends the scan when the reader gives nothing before its stated length; otherwise the loop
        // would never advance.
        if (frames == 0) {
            break;
        }
        scannedFrames += frames;
        const std::span<float> loudest(loudestPerFrame.data(), std::size_t(frames));
        // The maxima of the previous block must be cleared, or old loud samples would hide silence
        // in this one.
        std::fill(loudest.begin(), loudest.end(), 0.0F);
        for (int channel = 0; channel < channelCount; ++channel) {
            accumulators[std::size_t(channel)].add(
                {channels[std::size_t(channel)], std::size_t(frames)}, loudest);
        }
        // Runs after all channels were added. A frame with magnitudes 0.0005 and 0.2 counts as not
        // silent, since its loudest sample decides.
        for (const float magnitude : loudest) {
            silentFrames += magnitude < silenceThreshold ? 1 : 0;
            clippedFrames += magnitude >= AudioChannelProjector::clippingThreshold ? 1 : 0;
        }
    }

    ScanResult result;
    for (int channel = 0; channel < channelCount; ++channel) {
        result.channels.append(accumulators[std::size_t(channel)].activity(channel + 1));
    }
    // At least 1, so a file without frames gives ratios of 0 instead of NaN.
    const auto divisor = double(std::max<qint64>(scannedFrames, 1));
    result.silenceRatio = double(silentFrames) / divisor;
    result.clippingRatio = double(clippedFrames) / divisor;
    return result;
}

} // namespace

QCoro::Task<TranscriptionImportAudioDiagnostics> inspect(std::filesystem::path url,
                                                         std::stop_token stopToken) {
    // Captures copies of the path and the token, so the worker does not depend on the caller's
    // objects.
    auto inspection = [url, stopToken] {
        return inspectSynchronously(url, stopToken);
    };
    TranscriptionImportAudioDiagnostics diagnostics =
        co_await runOnWorkerThread(std::move(inspection));
    co_return diagnostics;
}

TranscriptionImportAudioDiagnostics inspectSynchronously(const std::filesystem::path& url,
                                                         const std::stop_token& stopToken) {
    AudioFileReader reader(url);
    const double sampleRate = reader.sampleRate();
    const int channelCount = reader.channelCount();
    const ScanResult result = scan(reader, channelCount, stopToken);
    // The duration comes from the reader's length, not from the frames scanned, so a scan that
    // ended early does not shorten it.
    return {
        .durationSeconds = sampleRate > 0.0 ? double(reader.length()) / sampleRate : 0.0,
        .channelCount = channelCount,
        .sampleRate = sampleRate,
        .warnings =
            warnings(channelCount, result.channels, result.silenceRatio, result.clippingRatio),
        .channelDiagnostics = result.channels,
        .silenceRatio = result.silenceRatio,
        .clippingRatio = result.clippingRatio,
    };
}

QList<TranscriptionImportAudioWarning> warnings(qint64 channelCount,
                                                const QList<AudioChannelActivity>& channels,
                                                double silenceRatio, double clippingRatio) {
    using Warning = TranscriptionImportAudioWarning;
    QList<Warning> raised;
    QList<float> activeLevels;
    float loudestLevel = 0.0F;
    bool anyChannelClips = false;
    for (const AudioChannelActivity& channel : channels) {
        if (channel.isActive) {
            activeLevels.append(channel.rms);
        }
        loudestLevel = std::max(loudestLevel, channel.rms);
        anyChannelClips = anyChannelClips || channel.isClipping;
    }

    if (channelCount > 1) {
        raised.append(Warning::stereoSourceWillBeMixedToMono);
        // Needs at least one active channel: a stereo file that is silent throughout does not
        // raise this warning.
        if (!activeLevels.isEmpty() && activeLevels.size() < channelCount) {
            raised.append(Warning::silentChannelDetected);
        }
    }
    if (activeLevels.size() > 1) {
        const auto [quiet, loud] = std::minmax_element(activeLevels.begin(), activeLevels.end());
        // Active levels of 0.02 and 0.1 give 0.2 and raise the warning; 0.03 and 0.1 give 0.3 and
        // do not.
        if (*loud > 0.0F && *quiet / *loud < imbalanceRatio) {
            raised.append(Warning::channelImbalanceDetected);
        }
    }
    if (silenceRatio >= 0.25) {
        raised.append(Warning::longSilenceDetected);
    }
    if (clippingRatio >= 0.01 || anyChannelClips) {
        raised.append(Warning::clippingDetected);
    }
    // The lower bound keeps a silent file from being reported as merely quiet.
    if (loudestLevel > AudioChannelProjector::activityThreshold &&
        loudestLevel < lowVolumeThreshold) {
        raised.append(Warning::lowVolumeDetected);
    }
    return raised;
}

} // namespace velmora::TranscriptionImportAudioInspector
