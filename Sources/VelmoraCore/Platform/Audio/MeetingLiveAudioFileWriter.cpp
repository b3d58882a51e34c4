/*
 * Streams interleaved float buffers into one sound file that is opened lazily. append() rejects
 * partial frames, lets the first non-empty buffer set the file and both formats through
 * preparePipeline(), and compares each non-empty buffer with that source format before writing.
 * close() drops all three and sets a flag that turns later append() calls into no-ops.
 */
#include "MeetingLiveAudioFileWriter.h"

#include "VelmoraCore/Platform/Audio/SoundFileWriter.h"
#include "VelmoraCore/Platform/Pulse/PulseMeetingLiveCaptureError.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

constexpr double fallbackSampleRate = 48000;
constexpr std::uint32_t maximumChannelCount = 2;

} // namespace

MeetingLiveAudioFileWriter::MeetingLiveAudioFileWriter(std::filesystem::path destination)
    : destination_(std::move(destination)) {}

// Defined here, where SoundFileWriter is a complete type, because unique_ptr cannot delete an
// incomplete one.
MeetingLiveAudioFileWriter::~MeetingLiveAudioFileWriter() = default;

MeetingLiveAudioFormat
MeetingLiveAudioFileWriter::fileFormat(const MeetingLiveAudioFormat& source) {
    return {
        .sampleRate = source.sampleRate > 0 ? source.sampleRate : fallbackSampleRate,
        .channelCount =
            source.channelCount == 0 ? 1 : std::min(source.channelCount, maximumChannelCount),
    };
}

void MeetingLiveAudioFileWriter::append(const MeetingLiveAudioBuffer& buffer) {
    if (closed_) {
        return;
    }
    const std::size_t samplesPerFrame = buffer.samplesPerFrame();
    // Five samples at two channels leave a remainder of 1 and throw before a file is created.
    if (buffer.interleavedSamples.size() % samplesPerFrame != 0) {
        throw PulseMeetingLiveCaptureError::invalidAudioSample();
    }
    const std::size_t frames = buffer.frameCount();
    if (frames == 0) {
        return;
    }
    if (!sourceFormat_) {
        preparePipeline(buffer.format);
    }
    if (buffer.format != *sourceFormat_) {
        throw PulseMeetingLiveCaptureError::failedToNormalizeAudio(
            PulseMeetingLiveCaptureError::formatChangedDetail());
    }

    const std::size_t outputChannels = outputFormat_->channelCount;
    // A source reporting no channels has 1 on both sides, so it is written directly like mono and
    // stereo.
    if (outputChannels == samplesPerFrame) {
        file_->write(buffer.interleavedSamples);
    } else {
        // Past two channels only the first two are kept.
        narrowed_.resize(frames * outputChannels);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            // With six channels, frame 2 copies samples 12 and 13 to positions 4 and 5.
            std::copy_n(buffer.interleavedSamples.begin() + std::ptrdiff_t(frame * samplesPerFrame),
                        outputChannels, narrowed_.begin() + std::ptrdiff_t(frame * outputChannels));
        }
        file_->write(narrowed_);
    }
}

void MeetingLiveAudioFileWriter::preparePipeline(const MeetingLiveAudioFormat& source) {
    const MeetingLiveAudioFormat output = fileFormat(source);
    // The file comes first: if its constructor throws, sourceFormat_ stays empty and the next
    // buffer tries again.
    file_ = std::make_unique<SoundFileWriter>(destination_, int(std::lround(output.sampleRate)),
                                              int(output.channelCount),
                                              SoundFileWriter::liveHeaderInterval);
    sourceFormat_ = source;
    outputFormat_ = output;
}

void MeetingLiveAudioFileWriter::close() {
    file_.reset();
    sourceFormat_.reset();
    outputFormat_.reset();
    closed_ = true;
}

} // namespace velmora
