#pragma once

// How the module's code reports failures: inside the module an FFmpegFailure
// is thrown; at the boundary every call catches it and returns it as data.

#include "Kestrune/Shared/Audio/FFmpegBackend.h"

#include <utility>

namespace kestrune::ffmpeg {

// The failure of an FFmpeg call that returned `code`, with FFmpeg's text.
FFmpegFailure failure(const char* domain, int code);

[[noreturn]] void fail(const char* domain, int code);

// FFmpeg's code for running out of memory.
int outOfMemoryCode() noexcept;

// Runs work, returning what it threw as a status. Anything else it throws
// can only be the standard library running out of memory: FFmpeg's ENOMEM
// in `domain`.
template <typename Work>
FFmpegStatus guarded(const char* domain, Work&& work) noexcept {
    try {
        std::forward<Work>(work)();
        return std::nullopt;
    } catch (const FFmpegFailure& thrown) {
        return thrown;
    } catch (...) {
        try {
            return failure(domain, outOfMemoryCode());
        } catch (...) {
            return FFmpegFailure{};
        }
    }
}

} // namespace kestrune::ffmpeg
