/*
 * Validates an audio file, then loads its first channel into one buffer allocated up front from
 * the reader's frame count. Validation runs before the file is opened for reading, so an empty or
 * too short file costs no allocation. Mono files are read straight into the result, while others
 * pass through a fixed-size interleaved block. The buffer is finally cut to the frames really
 * read.
 */
#include "TranscriptionAudioSampleReader.h"

#include "VelmoraCore/Audio/Files/TranscriptionAudioValidationError.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidator.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Platform/Audio/SoundFileReader.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace velmora::TranscriptionAudioSampleReader {

namespace {

// Frames read per call when only the first of several channels is kept.
constexpr qint64 interleavedBlockFrames = 65'536;

void requireTranscribableLength(const TranscriptionAudioMetadata& metadata) {
    // Tested before the duration, so a file without frames is reported as empty and not as too
    // short.
    if (metadata.frameCount <= 0) {
        throw TranscriptionAudioValidationError::noFrames();
    }
    const double minimum = TranscriptionAudioValidator::minimumDurationForTranscription;
    // Written as a negated comparison so that a NaN duration is refused too.
    if (!(metadata.durationSeconds >= minimum)) {
        throw TranscriptionAudioValidationError::tooShort(minimum);
    }
}

std::vector<float> allocateSamples(qint64 frameCount) {
    try {
        return std::vector<float>(static_cast<std::size_t>(frameCount));
    } catch (const std::bad_alloc&) {
        throw TranscriptionError::transcriptionFailed(
            QStringLiteral("Could not allocate audio buffer"));
    } catch (const std::length_error&) {
        throw TranscriptionError::transcriptionFailed(
            QStringLiteral("Could not allocate audio buffer"));
    }
}

// Reads every frame into samples (sized to the expected frame count) and
// returns how many the file held.
qint64 readFirstChannel(SoundFileReader& reader, std::vector<float>& samples) {
    const auto capacity = static_cast<qint64>(samples.size());
    if (reader.channelCount() == 1) {
        qint64 filled = 0;
        while (filled < capacity) {
            // A read may return fewer frames than asked for, so reading goes on behind what is
            // filled until the buffer is full or a read gives 0.
            const qint64 read = reader.readFrames(samples.data() + filled, capacity - filled);
            if (read == 0) {
                break;
            }
            filled += read;
        }
        return filled;
    }

    const int channels = reader.channelCount();
    std::vector<float> block(static_cast<std::size_t>(interleavedBlockFrames * channels));
    qint64 filled = 0;
    while (filled < capacity) {
        // The last block is capped so the copy below stays inside samples: 100,000 frames are read
        // as 65,536 and then 34,464.
        const qint64 wanted = std::min(interleavedBlockFrames, capacity - filled);
        const qint64 read = reader.readFrames(block.data(), wanted);
        if (read == 0) {
            break;
        }
        for (qint64 frame = 0; frame < read; ++frame) {
            samples[static_cast<std::size_t>(filled + frame)] =
                block[static_cast<std::size_t>(frame * channels)];
        }
        filled += read;
    }
    return filled;
}

} // namespace

TranscriptionAudioSampleBuffer readMonoSamples(const std::filesystem::path& path) {
    try {
        requireTranscribableLength(TranscriptionAudioValidator::inspect(path));
    } catch (const TranscriptionAudioValidationError& error) {
        throw TranscriptionError::transcriptionFailed(error.message());
    }

    SoundFileReader reader(path);
    std::vector<float> samples = allocateSamples(reader.frameCount());
    const qint64 filled = readFirstChannel(reader, samples);
    // Drops the zero-filled tail left when the file ends before its announced frame count.
    samples.resize(static_cast<std::size_t>(filled));
    return {.samples = std::move(samples), .sampleRate = static_cast<double>(reader.sampleRate())};
}

} // namespace velmora::TranscriptionAudioSampleReader
