/*
 * Turns an audio or video file into a mono WAV file in the temporary directory.
 * convertToWhisperFormat moves the work to a worker thread, where convertSynchronously probes the
 * duration, picks an output name and tries the audio-file reader first. That path pulls blocks
 * through a PlanarBlock, reduces them to one channel, converts the rate and appends to the writer.
 * When it fails for the plain mono mix, the movie path can repeat the work under the same name; a
 * chosen channel has no second path. Both paths end by comparing the written duration with the
 * probed one.
 */
#include "AudioFileConverter.h"

#include "Kestrune/Shared/Audio/ChannelAverage.h"
#include "VelmoraCore/Audio/Capture/AudioChannelProjector.h"
#include "VelmoraCore/Audio/Files/AudioConversionError.h"
#include "VelmoraCore/Audio/Files/AudioFileReader.h"
#include "VelmoraCore/Audio/Files/AudioSampleRateConverter.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidator.h"
#include "VelmoraCore/Contracts/Audio/AudioChannelPolicy.h"
#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"
#include "VelmoraCore/Platform/Audio/FFmpegAudioDecoder.h"
#include "VelmoraCore/Platform/Audio/SoundFileWriter.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/RedactedLogValue.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"

#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(converterLog, "com.dantrel.AudioFileConverter")

// Frames the audio-file path reads, projects and converts at a time.
constexpr qint64 blockFrames = 4'096;
// A file must be longer than the first value and shorter than the second, which is 120 minutes.
constexpr double minimumDurationSeconds = 0.1;
constexpr double maximumDurationSeconds = 7'200.0;

void cleanupFile(const std::filesystem::path& file) {
    // The error_code overload does not throw for filesystem errors, and a missing file is no
    // error, so cleanup can run twice and does not replace the exception being handled.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

QString lastPathComponent(const std::filesystem::path& file) {
    return QString::fromStdString(file.filename().string());
}

template <typename Vector>
void resizeOrFail(Vector& vector, std::size_t size, const QString& failureText) {
    // bad_alloc means the memory is not there, length_error that the size exceeds what the vector
    // can ever hold; both become the same conversion error.
    try {
        vector.resize(size);
    } catch (const std::bad_alloc&) {
        throw AudioConversionError::conversionFailed(failureText);
    } catch (const std::length_error&) {
        throw AudioConversionError::conversionFailed(failureText);
    }
}

// One block of frames per channel, read from a decoder.
class PlanarBlock {
public:
    PlanarBlock(int channelCount, const QString& allocationFailureText) {
        // All channels share one allocation, channel c starting at c * 4096, so stereo takes 8192
        // floats with the second channel at 4096. The pointers refer into samples_, which must not
        // be resized afterwards. A negative count gives an empty block.
        resizeOrFail(samples_, std::size_t(std::max(channelCount, 0)) * blockFrames,
                     allocationFailureText);
        for (int channel = 0; channel < channelCount; ++channel) {
            pointers_.push_back(samples_.data() + channel * blockFrames);
        }
        channels_.assign(pointers_.begin(), pointers_.end());
    }

    std::span<float* const> channels() const { return pointers_; }
    const float* channel(int index) const { return pointers_[std::size_t(index)]; }
    int channelCount() const { return int(pointers_.size()); }

    // The first frames frames as a buffer of their own.
    AudioPCMBuffer toBuffer(double sampleRate, qint64 frames) const {
        AudioPCMBuffer buffer(sampleRate, channelCount(), frames);
        for (int index = 0; index < channelCount(); ++index) {
            // Copied out, since the next read overwrites the block; frames may be fewer than
            // blockFrames.
            std::copy_n(channel(index), frames, buffer.mutableChannel(index).begin());
        }
        return buffer;
    }

    // The mean of the channels over the first frames frames.
    std::span<const float> mixedToMono(qint64 frames) {
        // A single channel is returned in place without copying, otherwise the span views mono_.
        // Treat it as valid just until the next read or the next call here.
        if (channelCount() == 1) {
            return {channel(0), std::size_t(frames)};
        }
        mono_.resize(std::size_t(frames));
        kestrune::ChannelAverage::average(channels_, std::size_t(frames), mono_.data());
        return mono_;
    }

private:
    std::vector<float> samples_;
    std::vector<float*> pointers_;
    std::vector<const float*> channels_;
    std::vector<float> mono_;
};

std::unique_ptr<AudioSampleRateConverter> makeConverter(double inputSampleRate) {
    auto converter =
        AudioSampleRateConverter::make(inputSampleRate, AudioFileConverter::outputSampleRate);
    if (!converter) {
        throw AudioConversionError::conversionFailed(
            AudioFileConverter::converterCreationFailedText);
    }
    return converter;
}

// Converts one block and appends the result to the file.
void convertAndWrite(AudioSampleRateConverter& converter, std::span<const float> input,
                     std::vector<float>& output, SoundFileWriter& writer) {
    // Makes room for the capacity the converter asks for; just the first produced samples get
    // written.
    resizeOrFail(output, std::size_t(converter.outputCapacity(qsizetype(input.size()))),
                 AudioFileConverter::outputBufferAllocationFailedText);
    qsizetype produced = 0;
    try {
        produced = converter.convert(input, output);
    } catch (const PlatformError& error) {
        // A PlatformError becomes conversionFailed here, the case that lets a mono mix move on to
        // the movie path.
        throw AudioConversionError::conversionFailed(error.description());
    }
    if (produced > 0) {
        writer.write(std::span<const float>(output.data(), std::size_t(produced)));
    }
}

std::optional<AudioChannelPolicy> channelPolicy(TranscriptionAudioChannelSelection selection) {
    switch (selection) {
    case TranscriptionAudioChannelSelection::standardMonoMix:
        // No policy means a plain average of all channels, which takes the writeMonoMix branch.
        return std::nullopt;
    case TranscriptionAudioChannelSelection::left:
        return AudioChannelPolicy::specificChannel(1);
    case TranscriptionAudioChannelSelection::right:
        // Channels count from 1 here. For a one-channel file makeMonoBuffer then throws
        // channelUnavailable(2) at the first block.
        return AudioChannelPolicy::specificChannel(2);
    case TranscriptionAudioChannelSelection::dominantActiveChannel:
        return AudioChannelPolicy::automaticActiveChannel();
    }
    Q_UNREACHABLE();
    return std::nullopt;
}

void writeMonoMix(AudioFileReader& reader, SoundFileWriter& writer,
                  const std::stop_token& stopToken) {
    PlanarBlock block(reader.channelCount(), AudioFileConverter::inputBufferAllocationFailedText);
    const std::unique_ptr<AudioSampleRateConverter> converter = makeConverter(reader.sampleRate());
    std::vector<float> output;
    for (;;) {
        // Checked once per block, so a stop request waits for at most one block of 4096 frames,
        // about 93 ms of audio at 44.1 kHz.
        CancellationError::throwIfStopRequested(stopToken);
        const qint64 frames = reader.read(block.channels(), blockFrames);
        if (frames == 0) {
            break;
        }
        convertAndWrite(*converter, block.mixedToMono(frames), output, writer);
    }
}

// Every block is projected to one channel on its own, so the dominant
// channel is chosen afresh for each.
void writeProjectedChannel(AudioFileReader& reader, SoundFileWriter& writer,
                           const AudioChannelPolicy& policy, const std::stop_token& stopToken) {
    PlanarBlock block(reader.channelCount(), AudioFileConverter::inputBufferAllocationFailedText);
    // Created from the first projected block and kept for the rest, so a file that yields no
    // frames never needs one.
    std::unique_ptr<AudioSampleRateConverter> converter;
    std::vector<float> output;
    for (;;) {
        CancellationError::throwIfStopRequested(stopToken);
        const qint64 frames = reader.read(block.channels(), blockFrames);
        if (frames == 0) {
            break;
        }
        const AudioPCMBuffer mono = AudioChannelProjector::makeMonoBuffer(
            block.toBuffer(reader.sampleRate(), frames), policy);
        if (!converter) {
            converter = makeConverter(mono.sampleRate());
        }
        output.clear();
        convertAndWrite(*converter, mono.channel(0), output, writer);
    }
}

void validateConvertedAudioDuration(const std::filesystem::path& file, double expectedSeconds) {
    if (!std::isfinite(expectedSeconds) || expectedSeconds <= 0.0) {
        return;
    }
    const double measured = TranscriptionAudioValidator::inspect(file).durationSeconds;
    // Five percent, but at least one second: 10 s allows 1 s either way, 600 s allows 30 s.
    const double tolerance = std::max(expectedSeconds * 0.05, 1.0);
    // Negated so that a not-a-number difference counts as a mismatch.
    if (!(std::fabs(measured - expectedSeconds) <= tolerance)) {
        cleanupFile(file);
        throw AudioConversionError::conversionFailed(
            QString::asprintf("Converted audio duration mismatch: expected %.1fs, got %.1fs",
                              expectedSeconds, measured));
    }
}

// The primary path: the audio-file reader, block by block.
void convertWithAudioFileReader(const std::filesystem::path& input,
                                const std::filesystem::path& output,
                                TranscriptionAudioChannelSelection selection,
                                double expectedSeconds, const std::stop_token& stopToken) {
    AudioFileReader reader(input);
    {
        // The inner scope destroys the writer before validation opens the same file.
        SoundFileWriter writer(output, AudioFileConverter::outputSampleRate);
        if (const std::optional<AudioChannelPolicy> policy = channelPolicy(selection)) {
            writeProjectedChannel(reader, writer, *policy, stopToken);
        } else {
            writeMonoMix(reader, writer, stopToken);
        }
    }
    // A mismatch throws conversionFailed, so for a mono mix a truncated result leads to a second
    // attempt through the movie path.
    validateConvertedAudioDuration(output, expectedSeconds);
    qCInfo(converterLog).noquote() << "Conversion complete:" << lastPathComponent(output);
}

// Decodes the whole stream, mixed to mono and converted, into the writer;
// false when decoding failed part way.
bool writeDecodedMix(FFmpegAudioDecoder& decoder, AudioSampleRateConverter& converter,
                     PlanarBlock& block, SoundFileWriter& writer,
                     const std::stop_token& stopToken) {
    std::vector<float> converted;
    for (;;) {
        CancellationError::throwIfStopRequested(stopToken);
        qsizetype produced = 0;
        // The try covers reading, mixing and converting but not writing: a PlatformError from
        // these steps returns false, while cancellation and write errors reach the caller as
        // exceptions.
        try {
            const qint64 frames = decoder.read(block.channels(), blockFrames);
            if (frames == 0) {
                return true;
            }
            const std::span<const float> mono = block.mixedToMono(frames);
            converted.resize(std::size_t(converter.outputCapacity(qsizetype(mono.size()))));
            produced = converter.convert(mono, converted);
        } catch (const PlatformError&) {
            return false;
        }
        if (produced > 0) {
            writer.write(std::span<const float>(converted.data(), std::size_t(produced)));
        }
    }
}

// The movie path: any container with an audio stream, decoded and mixed
// to 16 kHz mono. A decoding failure ends reading and fails the conversion
// as incomplete.
std::filesystem::path convertWithMovieReader(const std::filesystem::path& input,
                                             const std::filesystem::path& output,
                                             double expectedSeconds,
                                             const std::stop_token& stopToken) {
    FFmpegAudioDecoder decoder(input);
    // Tested before the output is opened, so this failure leaves no file behind.
    if (!decoder.hasAudioStream()) {
        throw AudioConversionError::noAudioTrack();
    }
    try {
        decoder.startDecoding();
    } catch (const PlatformError& error) {
        // An empty description would leave the message ending after its colon, so a fixed text
        // fills in.
        throw AudioConversionError::conversionFailed(error.description().isEmpty()
                                                         ? AudioFileConverter::unknownErrorText
                                                         : error.description());
    }
    const std::unique_ptr<AudioSampleRateConverter> converter =
        AudioSampleRateConverter::make(decoder.sampleRate(), AudioFileConverter::outputSampleRate);
    if (!converter) {
        throw AudioConversionError::conversionFailed(AudioFileConverter::unknownErrorText);
    }

    PlanarBlock block(decoder.channelCount(), AudioFileConverter::unknownErrorText);
    bool completed = false;
    try {
        // Declared inside the try so that the writer is gone before the handler removes its file.
        SoundFileWriter writer(output, AudioFileConverter::outputSampleRate);
        completed = writeDecodedMix(decoder, *converter, block, writer, stopToken);
    } catch (...) {
        // The handler takes every exception, cancellation included, because the caller runs this
        // path outside its own try and would not remove the partial file.
        cleanupFile(output);
        throw;
    }
    // Reading stopped on an error, so what was written is a truncated mix and is discarded.
    if (!completed) {
        cleanupFile(output);
        throw AudioConversionError::conversionFailed(AudioFileConverter::movieReaderIncompleteText);
    }
    validateConvertedAudioDuration(output, expectedSeconds);
    qCInfo(converterLog).noquote()
        << "Conversion via asset reader complete:" << lastPathComponent(output);
    return output;
}

} // namespace

const QString AudioFileConverter::converterCreationFailedText =
    QStringLiteral("Could not create audio converter");
const QString AudioFileConverter::inputBufferAllocationFailedText =
    QStringLiteral("Could not allocate input audio buffer");
const QString AudioFileConverter::outputBufferAllocationFailedText =
    QStringLiteral("Could not allocate output audio buffer");
const QString AudioFileConverter::channelSpecificReprocessingUnavailableText =
    QStringLiteral("Channel-specific reprocessing is unavailable for this file format.");
const QString AudioFileConverter::movieReaderIncompleteText =
    QStringLiteral("Asset reader did not complete");
const QString AudioFileConverter::unknownErrorText = QStringLiteral("Unknown error");

const AudioFileConverter& AudioFileConverter::shared() {
    return RootInstance<const AudioFileConverter>::installed("AudioFileConverter");
}

const QSet<QString>& AudioFileConverter::supportedExtensions() {
    // Lower case and without a dot, and QString lookup is case-sensitive, so a suffix such as MP3
    // has to be lowered first. convertSynchronously does not consult the set; it looks for an
    // audio stream instead.
    static const QSet<QString> extensions{
        QStringLiteral("wav"),  QStringLiteral("mp3"),  QStringLiteral("m4a"),
        QStringLiteral("aac"),  QStringLiteral("flac"), QStringLiteral("ogg"),
        QStringLiteral("opus"), QStringLiteral("wma"),  QStringLiteral("caf"),
        QStringLiteral("aiff"), QStringLiteral("aif"),  QStringLiteral("mp4"),
        QStringLiteral("mov"),  QStringLiteral("m4v"),  QStringLiteral("avi"),
        QStringLiteral("mkv"),  QStringLiteral("webm"),
    };
    return extensions;
}

const QStringList& AudioFileConverter::supportedUTTypes() {
    static const QStringList types{QStringLiteral("public.audio"), QStringLiteral("public.movie")};
    return types;
}

std::filesystem::path AudioFileConverter::temporaryOutputURL(const std::filesystem::path& directory,
                                                             const QDateTime& now,
                                                             const QString& uniqueID) {
    // Slashes, dots and other such characters are stripped before the cut to 12, so they cannot
    // alter the path. An ID starting 1B4E28BA-2FA1 at 1700000000999 ms gives
    // velmora_import_1700000000_1B4E28BA-2FA.wav.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    const QString identifier = QString(uniqueID).remove(unsafe).left(12);
    const qint64 seconds = now.toMSecsSinceEpoch() / 1000;
    const QString name = QStringLiteral("velmora_import_%1_%2.wav").arg(seconds).arg(identifier);
    return directory / name.toStdString();
}

QCoro::Task<std::filesystem::path>
AudioFileConverter::convertToWhisperFormat(std::filesystem::path inputURL,
                                           TranscriptionAudioChannelSelection channelSelection,
                                           std::stop_token stopToken) const {
    // The closure owns copies of the converter and the arguments, so the worker does not depend on
    // this object or the caller's data staying alive.
    auto conversion = [converter = *this, inputURL, channelSelection, stopToken] {
        return converter.convertSynchronously(inputURL, channelSelection, stopToken);
    };
    std::filesystem::path output = co_await runOnWorkerThread(std::move(conversion));
    co_return output;
}

std::filesystem::path
AudioFileConverter::convertSynchronously(const std::filesystem::path& inputURL,
                                         TranscriptionAudioChannelSelection channelSelection,
                                         const std::stop_token& stopToken) const {
    double durationSeconds = 0.0;
    {
        // Opened just to probe the stream and its length; the scope destroys it before the
        // conversion opens the file itself.
        const FFmpegAudioDecoder asset(inputURL);
        if (!asset.hasAudioStream()) {
            throw AudioConversionError::noAudioTrack();
        }
        durationSeconds = asset.durationSeconds();
    }
    // Written as a negation so that a not-a-number duration is refused too; exactly 0.1 s also
    // counts as too short.
    if (!(durationSeconds > minimumDurationSeconds)) {
        throw AudioConversionError::fileTooShort();
    }
    if (durationSeconds >= maximumDurationSeconds) {
        // Truncated to whole minutes: 7259 s is reported as 120.
        throw AudioConversionError::fileTooLong(qint64(durationSeconds / 60.0));
    }
    qCInfo(converterLog).noquote()
        << "Converting" << redacted << QString::asprintf("(%.1fs)", durationSeconds);

    // Both attempts use this one name, so a failed first attempt has to remove its file before the
    // second begins.
    const std::filesystem::path output =
        temporaryOutputURL(QDir::tempPath().toStdString(), QDateTime::currentDateTimeUtc(),
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const bool isMonoMix = channelSelection == TranscriptionAudioChannelSelection::standardMonoMix;
    try {
        convertWithAudioFileReader(inputURL, output, channelSelection, durationSeconds, stopToken);
        return output;
    } catch (const CancellationError&) {
        // Cancellation is handled apart from the general case below, which would otherwise answer
        // it with another attempt or a conversion error.
        cleanupFile(output);
        throw;
    } catch (const AudioConversionError& error) {
        cleanupFile(output);
        // A chosen channel gets no second attempt, as the movie path can just mix all channels.
        // Other cases, such as noAudioTrack, go straight to the caller.
        if (!isMonoMix || error.errorCase() != AudioConversionError::Case::conversionFailed) {
            throw;
        }
    } catch (const std::exception& error) {
        cleanupFile(output);
        if (!isMonoMix) {
            throw AudioConversionError::conversionFailed(
                channelSpecificReprocessingUnavailableText);
        }
        qCDebug(converterLog) << "Audio-file reader failed, trying the movie reader:"
                              << error.what();
    }
    // Reached when a mono mix failed with conversionFailed or with a standard exception that is
    // neither a cancellation nor an AudioConversionError. It runs outside the try, so its own
    // errors go to the caller unchanged.
    return convertWithMovieReader(inputURL, output, durationSeconds, stopToken);
}

} // namespace velmora
