/*
 * Opens the FFmpeg module and shares one back end among its users. requireFFmpegBackend goes
 * through sharedFFmpegBackend to openFFmpegBackend, which installs the log handler before
 * returning the back end, and rethrows a LoadableModuleError as a PlatformError in the caller's
 * domain.
 */
#include "FFmpegBackendLoader.h"

#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Modules/LoadableModule.h"
#include "PlatformError.h"

#include <cerrno>
#include <mutex>

namespace kestrune {
namespace {

const LoadableModule& ffmpegModule() {
    static const LoadableModule module{"The FFmpeg back end", KESTRUNE_FFMPEG_MODULE_NAME,
                                       "KESTRUNE_FFMPEG_MODULE", ffmpegBackendEntryPointName};
    return module;
}

// Everything is caught here because an exception leaving a noexcept function would terminate the
// process.
void logFFmpegLine(const char* line) noexcept {
    try {
        static const AppLogger logger("FFmpeg");
        logger.debug(line);
    } catch (...) {
        // A diagnostic that cannot be logged is dropped.
    }
}

} // namespace

std::vector<std::filesystem::path> ffmpegModuleSearchPaths() {
    return ffmpegModule().searchPaths();
}

FFmpegBackend& openFFmpegBackend(const std::vector<std::filesystem::path>& candidates) {
    FFmpegBackend& backend =
        ffmpegModule().open<FFmpegBackend>(candidates, ffmpegBackendInterfaceVersion);
    backend.setLogHandler(logFFmpegLine);
    return backend;
}

FFmpegBackend& sharedFFmpegBackend() {
    static std::mutex mutex;
    static FFmpegBackend* backend = nullptr;
    // Held during the whole opening, so threads racing on the first call open the module once. The
    // pointer is set only after opening succeeds, which is what lets a later call retry.
    const std::lock_guard lock(mutex);
    if (backend == nullptr) {
        backend = &openFFmpegBackend(ffmpegModuleSearchPaths());
    }
    return *backend;
}

FFmpegBackend& requireFFmpegBackend(const std::string& domain) {
    try {
        return sharedFFmpegBackend();
    } catch (const LoadableModuleError& error) {
        throw PlatformError(domain, -ELIBACC, error.what());
    }
}

void throwIfFailed(const FFmpegStatus& status) {
    if (status) {
        throw PlatformError(status->domain, status->code, status->description);
    }
}

} // namespace kestrune
