#pragma once

// Finds and opens the FFmpeg back end module (libkestrune_ffmpeg.so).

#include "FFmpegBackend.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kestrune {

// Where the module is looked for, in order: the file named by the
// KESTRUNE_FFMPEG_MODULE environment variable when it is set, the folder of
// the running program, then <program folder>/../lib/dantrel/.
std::vector<std::filesystem::path> ffmpegModuleSearchPaths();

// Opens the first of `candidates` that exists and returns its back end, whose
// diagnostics go to the package's "FFmpeg" log at debug level. Throws
// LoadableModuleError naming the places it looked when no candidate exists,
// and dlopen's reason when the module found cannot be opened or is not a
// back end of this interface version.
FFmpegBackend& openFFmpegBackend(const std::vector<std::filesystem::path>& candidates);

// The process's back end, opened from ffmpegModuleSearchPaths() on the first
// call and shared afterwards. Safe to call from any thread; a failed attempt
// is not remembered, so a later call searches again.
FFmpegBackend& sharedFFmpegBackend();

// The shared back end for a user of it whose failures have `domain`. When
// the module cannot be opened, throws PlatformError with that domain, the
// code of a missing shared library (-ELIBACC, written as FFmpeg writes
// system errors) and the loader's message.
FFmpegBackend& requireFFmpegBackend(const std::string& domain);

// Throws the failure as PlatformError; does nothing for a success.
void throwIfFailed(const FFmpegStatus& status);

} // namespace kestrune
