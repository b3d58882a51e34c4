#include "SoundFileWriter.h"

#include "VelmoraCore/Platform/Audio/SoundFileLibrary.h"
#include "VelmoraCore/Support/PlatformError.h"

namespace velmora {
namespace {

[[noreturn]] void throwSoundFileError(SNDFILE* file) {
    const int code = SoundFileLibrary::system().error(file);
    throw PlatformError(QStringLiteral("libsndfile"),
                        code == SF_ERR_NO_ERROR ? SF_ERR_SYSTEM : code,
                        QString::fromUtf8(SoundFileLibrary::system().strerror(file)));
}

} // namespace

SoundFileWriter::SoundFileWriter(const std::filesystem::path& path, int sampleRate,
                                 int channelCount)
    : sampleRate_(sampleRate), channelCount_(channelCount) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channelCount;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    file_ = SoundFileLibrary::system().open(path.c_str(), SFM_WRITE, &info);
    if (file_ == nullptr) {
        throwSoundFileError(nullptr);
    }
}

SoundFileWriter::~SoundFileWriter() {
    SoundFileLibrary::system().close(file_);
}

void SoundFileWriter::write(std::span<const float> samples) {
    const auto frames = static_cast<sf_count_t>(samples.size() / std::size_t(channelCount_));
    if (SoundFileLibrary::system().writefFloat(file_, samples.data(), frames) != frames) {
        throwSoundFileError(file_);
    }
}

void SoundFileWriter::updateHeader() {
    SoundFileLibrary::system().command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
}

} // namespace velmora
