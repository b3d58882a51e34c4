/*
 * Makes an audio file ready for upload as its plan says: refuse it, pass it through unchanged, or
 * convert it to a small AAC file in the temporary directory. prepare() decides and moves a
 * conversion to a worker thread; convert() names the output and removes it on failure;
 * performConversion() streams blocks from the decoder to the encoder. Failures are reported as
 * PreparationError where a step translates them, and a stop request is checked before the work and
 * before each block.
 */
#include "DantrelCloudAudioPreparer.h"

#include "VelmoraCore/Platform/Audio/FFmpegAacFileWriter.h"
#include "VelmoraCore/Platform/Audio/FFmpegAudioDecoder.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"

#include <QDateTime>
#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUuid>

#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(preparerLog, "com.dantrel.DantrelCloudAudioPreparer")

// Frames decoded and encoded per step: the most audio held at once.
constexpr qint64 blockFrames = 8192;

// At 32,000 bits per second the audio takes 4,000 bytes a second, so an hour is about 14.4 MB
// before container overhead. A value outside the enumeration gives none, which performConversion
// reports as couldNotCreateOutputFormat.
std::optional<FFmpegAacFileWriter::Format> encoderSettings(HostedCloudAudioFormat format) {
    switch (format) {
    case HostedCloudAudioFormat::aac16kMono:
        return FFmpegAacFileWriter::Format{
            .sampleRate = 16'000, .channelCount = 1, .bitRate = 32'000};
    }
    return std::nullopt;
}

void cleanupFile(const std::filesystem::path& path) {
    // The error_code overload reports failure without throwing, so the exception being handled in
    // convert() is not replaced. A file that was never created is no error either.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Runs a step of the conversion, reporting a platform failure as
// conversionFailed with its description.
template <typename Step>
auto asConversionFailure(Step&& step) {
    try {
        // Returning the call's result directly works for steps that return nothing as well as for
        // the one that returns the writer. Exceptions other than PlatformError pass through
        // unchanged.
        return std::forward<Step>(step)();
    } catch (const PlatformError& error) {
        throw DantrelCloudAudioPreparer::PreparationError::conversionFailed(error.description());
    }
}

} // namespace

// The base class is initialised first, so describe() reads detail before the last initialiser
// moves it away.
DantrelCloudAudioPreparer::PreparationError::PreparationError(Case errorCase, QString detail)
    : std::runtime_error(describe(errorCase, detail).toStdString())
    , case_(errorCase)
    , detail_(std::move(detail)) {}

DantrelCloudAudioPreparer::PreparationError
DantrelCloudAudioPreparer::PreparationError::rejected(const QString& reason) {
    return {Case::rejected, reason};
}

DantrelCloudAudioPreparer::PreparationError
DantrelCloudAudioPreparer::PreparationError::conversionFailed(const QString& detail) {
    return {Case::conversionFailed, detail};
}

DantrelCloudAudioPreparer::PreparationError
DantrelCloudAudioPreparer::PreparationError::noAudioTrack() {
    return {Case::noAudioTrack, {}};
}

DantrelCloudAudioPreparer::PreparationError
DantrelCloudAudioPreparer::PreparationError::couldNotCreateOutputFormat() {
    return {Case::couldNotCreateOutputFormat, {}};
}

QString DantrelCloudAudioPreparer::PreparationError::message() const {
    return describe(case_, detail_);
}

QString DantrelCloudAudioPreparer::PreparationError::describe(Case errorCase,
                                                              const QString& detail) {
    switch (errorCase) {
    case Case::rejected:
        return detail;
    case Case::conversionFailed:
        return QStringLiteral("Dantrel Cloud audio conversion failed: ") + detail;
    case Case::noAudioTrack:
        return QStringLiteral("No audio track found in the file.");
    case Case::couldNotCreateOutputFormat:
        return QStringLiteral("Could not create the Dantrel Cloud upload audio format.");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

QCoro::Task<DantrelCloudAudioPreparer::PreparedAudio>
DantrelCloudAudioPreparer::prepare(std::filesystem::path sourceURL, HostedCloudUploadPlan plan,
                                   std::stop_token stopToken) {
    switch (plan.kind()) {
    case HostedCloudUploadPlan::Kind::reject:
        throw PreparationError::rejected(plan.rejectionReason());
    case HostedCloudUploadPlan::Kind::uploadDirect:
        // The source file itself is handed on. wasConverted tells the caller that this is the
        // user's original and not a temporary copy.
        co_return PreparedAudio{
            .url = sourceURL,
            .wasConverted = false,
            .mimeType = mimeType,
            .fileName = QString::fromStdString(sourceURL.filename().string()),
        };
    case HostedCloudUploadPlan::Kind::transcodeFirst:
        break;
    }
    // Captures copies of the path and the token, so the worker thread does not depend on this
    // coroutine's own variables.
    auto conversion = [sourceURL, stopToken] {
        return convert(sourceURL, HostedCloudAudioFormat::aac16kMono, stopToken);
    };
    const std::filesystem::path output = co_await runOnWorkerThread(std::move(conversion));
    co_return PreparedAudio{
        .url = output,
        .wasConverted = true,
        .mimeType = mimeType,
        .fileName = QString::fromStdString(output.filename().string()),
    };
}

std::filesystem::path DantrelCloudAudioPreparer::outputURL(const std::filesystem::path& directory,
                                                           qint64 secondsSince1970,
                                                           const QString& uniqueID) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    // Reduces the id to characters that are plain in a file name, then to 12 of them. Hyphens
    // stay: "123e4567-e89b-12d3" becomes "123e4567-e89", and with 1000 seconds the name is
    // "dantrel_cloud_upload_1000_123e4567-e89.m4a".
    const QString token = QString(uniqueID).remove(unsafe).left(12);
    const QString name =
        QStringLiteral("dantrel_cloud_upload_%1_%2.m4a").arg(secondsSince1970).arg(token);
    return directory / name.toStdString();
}

std::filesystem::path DantrelCloudAudioPreparer::convert(const std::filesystem::path& sourceURL,
                                                         HostedCloudAudioFormat targetFormat,
                                                         const std::stop_token& stopToken) {
    // Checked before a name is chosen or a file created, so a job stopped while waiting leaves
    // nothing behind.
    CancellationError::throwIfStopRequested(stopToken);
    const std::filesystem::path output = outputURL(
        QDir::tempPath().toStdString(), QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() / 1000,
        QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Catches everything, a stop request included, so no partial file is left behind. By then
    // performConversion has unwound and its writer is destroyed, which matters on Windows, where
    // an open file often cannot be removed. After success the file stays, and its path goes to the
    // caller.
    try {
        performConversion(sourceURL, output, targetFormat, stopToken);
    } catch (...) {
        cleanupFile(output);
        throw;
    }
    qCInfo(preparerLog).noquote() << "Prepared hosted cloud upload:"
                                  << QString::fromStdString(output.filename().string());
    return output;
}

void DantrelCloudAudioPreparer::performConversion(const std::filesystem::path& sourceURL,
                                                  const std::filesystem::path& outputURL,
                                                  HostedCloudAudioFormat targetFormat,
                                                  const std::stop_token& stopToken) {
    FFmpegAudioDecoder reader(sourceURL);
    if (!reader.hasAudioStream()) {
        throw PreparationError::noAudioTrack();
    }
    const std::optional<FFmpegAacFileWriter::Format> settings = encoderSettings(targetFormat);
    if (!settings) {
        throw PreparationError::couldNotCreateOutputFormat();
    }
    // Decoding is started before the channel count and sample rate are read for the writer.
    asConversionFailure([&] { reader.startDecoding(); });
    const int channelCount = reader.channelCount();
    // The writer gets both the target settings and the source's layout, since the blocks are
    // passed to it in the source's channel count and sample rate.
    FFmpegAacFileWriter writer = asConversionFailure([&] {
        return FFmpegAacFileWriter(outputURL, *settings, channelCount, reader.sampleRate());
    });

    // One buffer per channel, reused for every block. Stereo needs 2 x 8192 floats, or 64 KiB,
    // however long the file is.
    std::vector<std::vector<float>> block(static_cast<std::size_t>(channelCount),
                                          std::vector<float>(blockFrames));
    std::vector<float*> channels;
    for (std::vector<float>& channel : block) {
        // These pointers stay valid only as long as the buffers in block are not resized.
        channels.push_back(channel.data());
    }
    const std::vector<const float*> readOnly(channels.begin(), channels.end());
    for (;;) {
        CancellationError::throwIfStopRequested(stopToken);
        const qint64 frames =
            asConversionFailure([&] { return reader.read(channels, blockFrames); });
        // Zero frames marks the end of the audio. A shorter block does not end the loop: 20,000
        // frames can arrive as 8192, 8192 and 3616, followed by 0.
        if (frames == 0) {
            break;
        }
        // Passes the number of frames just read, not the buffer size, so samples left over from an
        // earlier block are not encoded again.
        asConversionFailure([&] { writer.append(readOnly, frames); });
    }
    // Called explicitly so that an error while completing the file is reported as a failed
    // conversion and convert() removes the output.
    asConversionFailure([&] { writer.finish(); });
}

} // namespace velmora
