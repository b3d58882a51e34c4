#include "SoundFileWriter.h"

#include "VelmoraCore/Platform/Audio/SoundFileLibrary.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace velmora {
namespace {

[[noreturn]] void throwSoundFileError(SNDFILE* file) {
    const int code = SoundFileLibrary::system().error(file);
    throw PlatformError(QStringLiteral("libsndfile"),
                        code == SF_ERR_NO_ERROR ? SF_ERR_SYSTEM : code,
                        QString::fromUtf8(SoundFileLibrary::system().strerror(file)));
}

// An flock taken without waiting: 0, or the error that refused it
// (EWOULDBLOCK while another holder has it).
int lockWithoutWaiting(int descriptor, int operation) {
    while (::flock(descriptor, operation | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

} // namespace

SoundFileWriter::SoundFileWriter(const std::filesystem::path& path, int sampleRate,
                                 int channelCount, std::optional<double> headerInterval)
    : path_(path)
    , descriptor_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644))
    , sampleRate_(sampleRate)
    , channelCount_(channelCount)
    , headerIntervalFrames_(headerInterval && *headerInterval > 0
                                ? std::max<qint64>(1, std::llround(*headerInterval * sampleRate))
                                : 0) {
    if (!descriptor_.isOpen()) {
        throw PlatformError(QStringLiteral("libsndfile"), SF_ERR_SYSTEM,
                            QString::fromLocal8Bit(std::strerror(errno)));
    }
    // Nobody else should hold a fresh file; if someone does, the audio still
    // matters more than the lock.
    [[maybe_unused]] const int refused = lockWithoutWaiting(descriptor_.get(), LOCK_EX);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channelCount;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    file_ =
        SoundFileLibrary::system().openDescriptor(descriptor_.get(), SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        throwSoundFileError(nullptr);
    }
}

SoundFileWriter::~SoundFileWriter() {
    SoundFileLibrary::system().close(file_);
}

void SoundFileWriter::write(std::span<const float> samples) {
    const auto frames = static_cast<sf_count_t>(samples.size() / std::size_t(channelCount_));
    const std::lock_guard lock(mutex_);
    if (SoundFileLibrary::system().writefFloat(file_, samples.data(), frames) != frames) {
        throwSoundFileError(file_);
    }
    if (headerIntervalFrames_ == 0) {
        return;
    }
    framesSinceHeaderUpdate_ += frames;
    if (framesSinceHeaderUpdate_ >= headerIntervalFrames_) {
        SoundFileLibrary::system().command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        framesSinceHeaderUpdate_ = 0;
    }
}

void SoundFileWriter::updateHeader() {
    const std::lock_guard lock(mutex_);
    SoundFileLibrary::system().command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    framesSinceHeaderUpdate_ = 0;
}

bool SoundFileWriter::isBeingWritten(const std::filesystem::path& path) {
    // Without waiting on a pipe that stands where the file should.
    const FileDescriptor probe(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!probe.isOpen()) {
        return false;
    }
    // A shared lock is refused only while a writer holds its exclusive one;
    // closing the probe gives it back at once.
    return lockWithoutWaiting(probe.get(), LOCK_SH) == EWOULDBLOCK;
}

} // namespace velmora
