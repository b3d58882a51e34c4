/*
 * Measures a finished audio file and rejects one that is empty or too short. inspect asks the file
 * system for the size before it opens the audio, so a missing file surfaces as a POSIX error;
 * validateForTranscription then judges that result alone.
 */
#include "TranscriptionAudioValidator.h"

#include "VelmoraCore/Audio/Files/TranscriptionAudioValidationError.h"
#include "VelmoraCore/Platform/Audio/SoundFileReader.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace velmora::TranscriptionAudioValidator {

namespace {

qint64 fileSizeBytes(const std::filesystem::path& path) {
    struct stat attributes {};
    if (::stat(path.c_str(), &attributes) != 0) {
        // Kept at once, since a later call may overwrite errno.
        const int code = errno;
        throw PlatformError(QStringLiteral("POSIX"), code, QString::fromUtf8(std::strerror(code)));
    }
    // Anything but a regular file, such as a directory, counts as 0 bytes.
    return S_ISREG(attributes.st_mode) ? static_cast<qint64>(attributes.st_size) : 0;
}

} // namespace

TranscriptionAudioMetadata inspect(const std::filesystem::path& path) {
    const qint64 size = fileSizeBytes(path);
    const SoundFileReader reader(path);
    const auto rate = static_cast<double>(reader.sampleRate());
    return {
        .fileSizeBytes = size,
        .frameCount = reader.frameCount(),
        .sampleRate = rate,
        .durationSeconds = rate > 0.0 ? static_cast<double>(reader.frameCount()) / rate : 0.0,
    };
}

TranscriptionAudioMetadata validateForTranscription(const std::filesystem::path& path,
                                                    double minimumDuration) {
    const TranscriptionAudioMetadata metadata = inspect(path);
    // Checked first, because an empty file would otherwise be reported as too short.
    if (metadata.frameCount < 1) {
        throw TranscriptionAudioValidationError::noFrames();
    }
    // Negated so that a NaN fails too. With a minimum of 0.1, 1,600 frames at 16,000 Hz pass and
    // 1,599 do not.
    if (!(minimumDuration <= metadata.durationSeconds)) {
        throw TranscriptionAudioValidationError::tooShort(minimumDuration);
    }
    return metadata;
}

} // namespace velmora::TranscriptionAudioValidator
