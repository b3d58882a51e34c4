/*
 * Turns FFmpeg's integer error codes into FFmpegFailure values, with av_strerror writing the text
 * into a stack buffer that is copied into the failure's string.
 */
#include "FFmpegFailureSupport.h"

extern "C" {
#include <libavutil/error.h>
}

#include <array>
#include <cerrno>

namespace kestrune::ffmpeg {

FFmpegFailure failure(const char* domain, int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return FFmpegFailure{domain, code, text.data()};
}

void fail(const char* domain, int code) {
    throw failure(domain, code);
}

int outOfMemoryCode() noexcept {
    return AVERROR(ENOMEM);
}

} // namespace kestrune::ffmpeg
