#pragma once

// The interface between the package and its FFmpeg back end.
//
// FFmpeg (libavformat, libavcodec, libswresample) lives in a module of its
// own (libkestrune_ffmpeg.so) that the package opens with dlopen the first
// time a file is decoded, audio is resampled or an AAC file is written:
// libavformat alone brings in well over a hundred shared libraries, whose
// loading and relocation would otherwise be paid by every program that links
// the package, at start and whether or not it ever touches a media file.
// Everything in this header is plain C++ and is compiled into both sides; no
// FFmpeg type appears in it.
//
// Failures cross the boundary as data, never as exceptions (the module is
// built with hidden visibility, so an exception type thrown there would not
// be matched by a catch here): every call that can fail is noexcept and
// returns an FFmpegStatus, which the callers turn into a PlatformError.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kestrune {

// A failure inside the module, with PlatformError's domain, code and text.
struct FFmpegFailure {
    std::string domain;
    int code = 0;
    std::string description;
};

// None when the call succeeded.
using FFmpegStatus = std::optional<FFmpegFailure>;

// The first audio stream of an opened media file; see FFmpegAudioDecoder.
// Failures have the domain "FFmpeg".
class FFmpegDecoding {
public:
    FFmpegDecoding() = default;
    FFmpegDecoding(const FFmpegDecoding&) = delete;
    FFmpegDecoding& operator=(const FFmpegDecoding&) = delete;
    virtual ~FFmpegDecoding() = default;

    virtual bool hasAudioStream() const noexcept = 0;
    virtual bool hasVideoStream() const noexcept = 0;
    // NaN when the file does not tell.
    virtual double durationSeconds() const noexcept = 0;
    virtual int channelCount() const noexcept = 0;
    virtual int sampleRate() const noexcept = 0;

    virtual FFmpegStatus startDecoding() noexcept = 0;
    // Sets `written` to the number of frames decoded into `channels`.
    virtual FFmpegStatus read(std::span<float* const> channels, std::int64_t frameCapacity,
                              std::int64_t& written) noexcept = 0;
};

// A one-channel float sample-rate converter; see AudioSampleRateConverter.
// Failures have the domain "libswresample".
class FFmpegResampling {
public:
    FFmpegResampling() = default;
    FFmpegResampling(const FFmpegResampling&) = delete;
    FFmpegResampling& operator=(const FFmpegResampling&) = delete;
    virtual ~FFmpegResampling() = default;

    virtual std::ptrdiff_t outputCapacity(std::ptrdiff_t inputFrames) const noexcept = 0;
    // Set `produced` to the number of frames written into `output`.
    virtual FFmpegStatus convert(std::span<const float> input, std::span<float> output,
                                 std::ptrdiff_t& produced) noexcept = 0;
    virtual FFmpegStatus flush(std::span<float> output, std::ptrdiff_t& produced) noexcept = 0;
};

// The output of an AAC-LC file in an M4A container.
struct FFmpegAacFormat {
    int sampleRate = 16'000;
    int channelCount = 1;
    std::int64_t bitRate = 32'000;
};

// An M4A file being written; see the program's FFmpegAacFileWriter.
// Failures have the domain "FFmpeg".
class FFmpegAacEncoding {
public:
    FFmpegAacEncoding() = default;
    FFmpegAacEncoding(const FFmpegAacEncoding&) = delete;
    FFmpegAacEncoding& operator=(const FFmpegAacEncoding&) = delete;
    virtual ~FFmpegAacEncoding() = default;

    virtual FFmpegStatus append(std::span<const float* const> channels,
                                std::int64_t frameCount) noexcept = 0;
    virtual FFmpegStatus finish() noexcept = 0;
};

// Receives one line of FFmpeg's own diagnostics (warnings and errors).
using FFmpegLogHandler = void (*)(const char* line) noexcept;

// The FFmpeg back end: makes the objects above.
class FFmpegBackend {
public:
    FFmpegBackend() = default;
    FFmpegBackend(const FFmpegBackend&) = delete;
    FFmpegBackend& operator=(const FFmpegBackend&) = delete;
    virtual ~FFmpegBackend() = default;

    // Where FFmpeg's diagnostics go once a file has been opened for
    // decoding; until then, and without a handler, to standard error.
    virtual void setLogHandler(FFmpegLogHandler handler) noexcept = 0;

    // Opens a media file and reads its stream information.
    virtual FFmpegStatus openDecoding(const std::filesystem::path& path,
                                      std::unique_ptr<FFmpegDecoding>& decoding) noexcept = 0;

    // None when the rates are not ones the converter handles. `best`: the
    // SoX resampler at its very-high-quality precision, else libswresample's
    // own filter with its default settings.
    virtual std::unique_ptr<FFmpegResampling>
    makeResampling(int inputSampleRate, int outputSampleRate, bool best) noexcept = 0;

    // Creates the file and writes its header.
    virtual FFmpegStatus openAacEncoding(const std::filesystem::path& path,
                                         const FFmpegAacFormat& output, int inputChannelCount,
                                         int inputSampleRate,
                                         std::unique_ptr<FFmpegAacEncoding>& encoding) noexcept = 0;
};

// The version of this interface. The module's entry point returns null when
// asked for another one, so a module left over from an older build is
// reported instead of being called through a mismatched layout.
inline constexpr std::uint32_t ffmpegBackendInterfaceVersion = 1;

// The module's one exported symbol.
inline constexpr const char* ffmpegBackendEntryPointName = "kestrune_ffmpeg_backend";

} // namespace kestrune

// Defined in libkestrune_ffmpeg.so and reached only through dlsym: returns
// the module's back end, which lives as long as the process, or null when
// `interfaceVersion` is not the version the module was built with.
extern "C" __attribute__((visibility("default"))) kestrune::FFmpegBackend*
kestrune_ffmpeg_backend(std::uint32_t interfaceVersion);
