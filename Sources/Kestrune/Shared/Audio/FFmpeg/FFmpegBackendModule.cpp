// The module's entry point and the back end it hands out.

#include "FFmpegAacEncodingSession.h"
#include "FFmpegDecodingSession.h"
#include "FFmpegFailureSupport.h"
#include "FFmpegResamplingSession.h"

extern "C" {
#include <libavutil/log.h>
}

#include <array>
#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string_view>

namespace kestrune::ffmpeg {
namespace {

// Atomic because setLogHandler may replace it while FFmpeg logs from another thread.
std::atomic<FFmpegLogHandler> logHandler{nullptr};

// FFmpeg writes its own diagnostics (damaged packets, guessed durations) to
// standard error unless told otherwise; they go to the handler instead.
void forwardLogMessage(void* context, int level, const char* format, va_list arguments) {
    // Loaded once, so the null test and the call below see the same handler even if it is replaced
    // in between.
    const FFmpegLogHandler handler = logHandler.load();
    if (handler == nullptr) {
        av_log_default_callback(context, level, format, arguments);
        return;
    }
    // Larger levels are less severe in FFmpeg, so this keeps warnings and errors and drops
    // information and debug output.
    if (level > AV_LOG_WARNING) {
        return;
    }
    // Longer messages are cut to 1023 characters and the terminating zero.
    std::array<char, 1024> line{};
    int printPrefix = 1;
    av_log_format_line2(context, level, format, arguments, line.data(), int(line.size()),
                        &printPrefix);
    std::string_view text(line.data());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    const std::string trimmed(text);
    // The text lives only for the duration of this call, so a handler that wants to keep it must
    // copy it.
    handler(trimmed.c_str());
}

// The callback is one setting for the whole process, so it is installed once however many sessions
// are opened.
void routeFFmpegLogging() {
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(forwardLogMessage); });
}

// Holds no data of its own; the handler lives in the namespace variable above.
class ModuleBackend final : public FFmpegBackend {
public:
    void setLogHandler(FFmpegLogHandler handler) noexcept override { logHandler.store(handler); }

    FFmpegStatus openDecoding(const std::filesystem::path& path,
                              std::unique_ptr<FFmpegDecoding>& decoding) noexcept override {
        return guarded("FFmpeg", [&] {
            // Comes before the session is made, because opening and probing a file already
            // produces messages.
            routeFFmpegLogging();
            decoding = std::make_unique<FFmpegDecodingSession>(path);
        });
    }

    std::unique_ptr<FFmpegResampling> makeResampling(int inputSampleRate, int outputSampleRate,
                                                     bool best) noexcept override {
        try {
            return FFmpegResamplingSession::make(inputSampleRate, outputSampleRate, best);
        } catch (...) {
            // Only the session's own allocation can throw: no converter.
            return nullptr;
        }
    }

    FFmpegStatus openAacEncoding(const std::filesystem::path& path, const FFmpegAacFormat& output,
                                 int inputChannelCount, int inputSampleRate,
                                 std::unique_ptr<FFmpegAacEncoding>& encoding) noexcept override {
        return guarded("FFmpeg", [&] {
            // Assigned only once the constructor has succeeded, so a failure leaves the caller's
            // pointer as it was.
            encoding = std::make_unique<FFmpegAacEncodingSession>(path, output, inputChannelCount,
                                                                  inputSampleRate);
        });
    }
};

} // namespace
} // namespace kestrune::ffmpeg

// C linkage gives the function an unmangled name that can be looked up at run time. The version is
// compared first because calls go through the virtual table of FFmpegBackend, whose layout both
// sides must share.
extern "C" kestrune::FFmpegBackend* kestrune_ffmpeg_backend(std::uint32_t interfaceVersion) {
    if (interfaceVersion != kestrune::ffmpegBackendInterfaceVersion) {
        return nullptr;
    }
    // Made on the first matching call and shared by all later ones. The module keeps ownership, so
    // callers must not delete it.
    static kestrune::ffmpeg::ModuleBackend backend;
    return &backend;
}
