/*
 * Hands AAC encoding to the kestrune back end through encoding_. The constructor opens the
 * encoding, append() feeds it and finish() completes it, in that order, and failures of all three
 * leave through mapFailures().
 */
#include "FFmpegAacFileWriter.h"

#include "Kestrune/Shared/Audio/FFmpegBackendLoader.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <utility>

namespace velmora {
namespace {

// Runs one call into the package's FFmpeg back end, reporting its failures
// as the program's PlatformError with the same domain, code and text.
template <typename Call>
void mapFailures(Call&& call) {
    // Other exceptions, such as std::bad_alloc, pass through unchanged.
    try {
        std::forward<Call>(call)();
    } catch (const kestrune::PlatformError& error) {
        throw PlatformError(QString::fromStdString(error.domain()), error.code(),
                            QString::fromStdString(error.description()));
    }
}

} // namespace

FFmpegAacFileWriter::FFmpegAacFileWriter(const std::filesystem::path& path, const Format& output,
                                         int inputChannelCount, int inputSampleRate) {
    mapFailures([&] {
        const kestrune::FFmpegAacFormat format{output.sampleRate, output.channelCount,
                                               output.bitRate};
        // Failures reported as a return value become exceptions in throwIfFailed(), which
        // mapFailures() then translates. A throw here ends construction, so no append() can
        // follow.
        kestrune::throwIfFailed(kestrune::requireFFmpegBackend("FFmpeg").openAacEncoding(
            path, format, inputChannelCount, inputSampleRate, encoding_));
    });
}

// Defined here because unique_ptr needs the complete type, which the header only declares.
FFmpegAacFileWriter::~FFmpegAacFileWriter() = default;

void FFmpegAacFileWriter::append(std::span<const float* const> channels, qint64 frameCount) {
    mapFailures([&] { kestrune::throwIfFailed(encoding_->append(channels, frameCount)); });
}

void FFmpegAacFileWriter::finish() {
    mapFailures([&] { kestrune::throwIfFailed(encoding_->finish()); });
}

} // namespace velmora
