/*
 * Samples go from memory to a WAVE file of 32-bit floats through one libsndfile handle, opened in
 * the constructor and closed in the destructor. Failures to open or to write become PlatformError.
 */
#include "SoundFileWriter.h"

#include "VelmoraCore/Support/PlatformError.h"

#include <sndfile.h>

namespace velmora {
namespace {

// A null handle makes libsndfile report the last failed open. A short write may leave no error
// code, so SF_ERR_SYSTEM stands in and the exception never carries the success code.
[[noreturn]] void throwSoundFileError(SNDFILE* file) {
    const int code = sf_error(file);
    throw PlatformError(QStringLiteral("libsndfile"),
                        code == SF_ERR_NO_ERROR ? SF_ERR_SYSTEM : code,
                        QString::fromUtf8(sf_strerror(file)));
}

} // namespace

SoundFileWriter::SoundFileWriter(const std::filesystem::path& path, int sampleRate,
                                 int channelCount)
    : sampleRate_(sampleRate), channelCount_(channelCount) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channelCount;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file_ == nullptr) {
        throwSoundFileError(nullptr);
    }
}

SoundFileWriter::~SoundFileWriter() {
    sf_close(file_);
}

void SoundFileWriter::write(std::span<const float> samples) {
    // libsndfile counts frames here, not samples: 2048 samples in two channels are 1024 frames.
    const auto frames = static_cast<sf_count_t>(samples.size() / std::size_t(channelCount_));
    if (sf_writef_float(file_, samples.data(), frames) != frames) {
        throwSoundFileError(file_);
    }
}

// Rewrites the header in the open file, so that it declares the frames written so far.
void SoundFileWriter::updateHeader() {
    sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
}

} // namespace velmora
