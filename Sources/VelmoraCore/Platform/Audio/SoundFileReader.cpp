/*
 * Opens a sound file through the run-time libsndfile table, copies its length and format once, and
 * then reads frames in sequence from the handle.
 */
#include "SoundFileReader.h"

#include "VelmoraCore/Platform/Audio/SoundFileLibrary.h"
#include "VelmoraCore/Support/PlatformError.h"

namespace velmora {

namespace {

const QString soundFileErrorDomain = QStringLiteral("libsndfile");

[[noreturn]] void throwSoundFileError(SNDFILE* file) {
    throw PlatformError(soundFileErrorDomain, SoundFileLibrary::system().error(file),
                        QString::fromUtf8(SoundFileLibrary::system().strerror(file)));
}

} // namespace

SoundFileReader::SoundFileReader(const std::filesystem::path& path) {
    SF_INFO info{};
    file_ = SoundFileLibrary::system().open(path.c_str(), SFM_READ, &info);
    if (file_ == nullptr) {
        // A failed open leaves no handle; libsndfile reports that error for a null one.
        throwSoundFileError(nullptr);
    }
    frameCount_ = static_cast<qint64>(info.frames);
    channelCount_ = info.channels;
    sampleRate_ = info.samplerate;
}

SoundFileReader::~SoundFileReader() {
    SoundFileLibrary::system().close(file_);
}

qint64 SoundFileReader::readFrames(float* frames, qint64 frameCapacity) {
    const sf_count_t read = SoundFileLibrary::system().readfFloat(
        file_, frames, static_cast<sf_count_t>(frameCapacity));
    // A short read is normal at the end of the file, so the error state decides: 300 of 1024
    // frames without an error returns 300.
    if (read < frameCapacity && SoundFileLibrary::system().error(file_) != SF_ERR_NO_ERROR) {
        throwSoundFileError(file_);
    }
    return static_cast<qint64>(read);
}

} // namespace velmora
