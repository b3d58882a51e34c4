#include "AudioSourceFactory.h"

#include "AudioFormat.h"
#include "AudioSampleRateConverter.h"
#include "AudioSourceError.h"
#include "ChannelAverage.h"
#include "FFmpegAudioDecoder.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/FloatText.h"
#include "PlatformError.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace kestrune {
namespace {

// Input frames converted at a time.
constexpr std::int64_t blockFrames = 16384;
// The smallest output room of one conversion call.
constexpr std::int64_t minimumOutputFrames = 1024;

[[noreturn]] void throwErrno(int code) {
    throw PlatformError("POSIX", code, std::strerror(code));
}

// The writing side of the temporary file; closed on every way out, where a
// failure to close no longer matters.
class WriteHandle {
public:
    explicit WriteHandle(int descriptor) : descriptor_(descriptor) {}
    ~WriteHandle() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    WriteHandle(const WriteHandle&) = delete;
    WriteHandle& operator=(const WriteHandle&) = delete;

    int descriptor() const { return descriptor_; }

    void synchronizeAndClose() {
        if (::fsync(descriptor_) != 0) {
            throwErrno(errno);
        }
        const int descriptor = descriptor_;
        descriptor_ = -1;
        if (::close(descriptor) != 0) {
            throwErrno(errno);
        }
    }

private:
    int descriptor_;
};

void writeAll(int descriptor, const float* samples, std::size_t count) {
    const auto* bytes = reinterpret_cast<const char*>(samples);
    std::size_t remaining = count * sizeof(float);
    while (remaining > 0) {
        const ssize_t written = ::write(descriptor, bytes, remaining);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno(errno);
        }
        bytes += written;
        remaining -= std::size_t(written);
    }
}

// A random (version 4) UUID in its upper-case text form.
std::string randomUUID() {
    std::array<unsigned char, 16> bytes{};
    // Sixteen bytes from the kernel's generator come whole once it is seeded.
    ssize_t received = 0;
    do {
        received = getrandom(bytes.data(), bytes.size(), 0);
    } while (received < 0 && errno == EINTR);
    if (received != static_cast<ssize_t>(bytes.size())) {
        throw PlatformError("getrandom", errno, "No random bytes for a file name");
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text += '-';
        }
        std::array<char, 3> digits{};
        std::snprintf(digits.data(), digits.size(), "%02X", unsigned(bytes[index]));
        text += digits.data();
    }
    return text;
}

} // namespace

AudioSourceFactory::AudioSourceFactory()
    : logger_(std::string(LoggerCategories::audioSourceFactory)) {}

std::filesystem::path AudioSourceFactory::makeTemporaryURL() const {
    return std::filesystem::temp_directory_path() / ("kestrune-streaming-" + randomUUID() + ".raw");
}

AudioSourceFactory::Result
AudioSourceFactory::makeDiskBackedSource(const std::filesystem::path& audioFile,
                                         int targetSampleRate) const {
    const auto start = std::chrono::steady_clock::now();
    std::filesystem::path temporary;
    bool createdTemporary = false;
    const auto removeTemporary = [&] {
        if (createdTemporary) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
    };
    try {
        FFmpegAudioDecoder decoder(audioFile);
        decoder.startDecoding();
        const AudioFormat inputFormat{AudioFormat::CommonFormat::float32,
                                      double(decoder.sampleRate()), decoder.channelCount(), false};
        const AudioFormat targetFormat = AudioFormat::monoFloat(double(targetSampleRate));

        temporary = makeTemporaryURL();
        const int descriptor =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            throw AudioSourceError::processingFailed("Failed to create temporary audio buffer at " +
                                                     temporary.string());
        }
        createdTemporary = true;
        WriteHandle handle(descriptor);

        const std::unique_ptr<AudioSampleRateConverter> converter =
            inputFormat.isValid()
                ? AudioSampleRateConverter::make(inputFormat.sampleRate, targetFormat.sampleRate,
                                                 AudioSampleRateConverter::Quality::best)
                : nullptr;
        if (!converter) {
            throw AudioSourceError::processingFailed("Unsupported audio format " +
                                                     inputFormat.description() +
                                                     "; failed to create converter");
        }
        logger_.debug("Streaming conversion " + FloatText::decimal(inputFormat.sampleRate) + "Hz×" +
                      std::to_string(inputFormat.channelCount) + "ch → " +
                      FloatText::decimal(targetFormat.sampleRate) + "Hz×" +
                      std::to_string(targetFormat.channelCount) + "ch");

        std::int64_t total = 0;
        try {
            total = streamConvert(decoder, *converter, handle.descriptor());
        } catch (const std::exception& error) {
            logger_.error(std::string("Streaming conversion failed before file mapping: ") +
                          error.what());
            throw;
        }
        handle.synchronizeAndClose();

        std::error_code sizeError;
        const std::uintmax_t size = std::filesystem::file_size(temporary, sizeError);
        if (!sizeError) {
            logger_.debug("Streaming audio temp file size=" + std::to_string(size) + " bytes");
        }
        logger_.debug("Streaming audio total samples=" + std::to_string(total));

        DiskBackedAudioSampleSource source(temporary);
        if (source.sampleCount() != total) {
            logger_.warning(
                "Mapped sample count mismatch (reported=" + std::to_string(source.sampleCount()) +
                ", tracked=" + std::to_string(total) + "); continuing");
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        return {std::move(source), elapsed.count()};
    } catch (const AudioSourceError&) {
        removeTemporary();
        throw;
    } catch (const std::exception& error) {
        const std::string message =
            std::string("Streaming audio source creation failed: ") + error.what();
        logger_.error(message);
        removeTemporary();
        throw AudioSourceError::processingFailed(message);
    }
}

std::int64_t AudioSourceFactory::streamConvert(FFmpegAudioDecoder& audioFile,
                                               AudioSampleRateConverter& converter,
                                               int handle) const {
    const int channels = std::max(audioFile.channelCount(), 1);
    std::vector<std::vector<float>> planes;
    std::vector<float> mono;
    try {
        planes.assign(std::size_t(channels), std::vector<float>(std::size_t(blockFrames)));
        mono.resize(std::size_t(blockFrames));
    } catch (const std::bad_alloc&) {
        throw AudioSourceError::failedToAllocateBuffer("Input", blockFrames);
    }
    const double capacity =
        std::ceil(converter.outputSampleRate() * double(blockFrames) / converter.inputSampleRate());
    if (capacity > std::numeric_limits<std::uint32_t>::max()) {
        throw AudioSourceError::failedToAllocateBuffer("Output", std::int64_t(capacity));
    }
    std::vector<float> output;
    try {
        output.resize(std::size_t(std::max({std::int64_t(capacity), minimumOutputFrames,
                                            std::int64_t(converter.outputCapacity(blockFrames))})));
    } catch (const std::bad_alloc&) {
        throw AudioSourceError::failedToAllocateBuffer("Output", std::int64_t(capacity));
    }
    std::vector<float*> writable;
    std::vector<const float*> readable;
    for (std::vector<float>& plane : planes) {
        writable.push_back(plane.data());
        readable.push_back(plane.data());
    }

    std::int64_t total = 0;
    while (true) {
        std::int64_t frames = 0;
        try {
            frames = audioFile.read(writable, blockFrames);
        } catch (const std::exception& error) {
            throw AudioSourceError::processingFailed(std::string("Failed while reading audio: ") +
                                                     error.what());
        }
        std::ptrdiff_t produced = 0;
        try {
            if (frames > 0) {
                ChannelAverage::average(readable, std::size_t(frames), mono.data());
                produced = converter.convert(std::span(mono).first(std::size_t(frames)), output);
            } else {
                produced = converter.flush(output);
            }
        } catch (const std::exception& error) {
            throw AudioSourceError::processingFailed(std::string("Audio conversion failed: ") +
                                                     error.what());
        }
        if (produced > 0) {
            writeAll(handle, output.data(), std::size_t(produced));
            total += produced;
        }
        if (frames == 0 && produced == 0) {
            return total;
        }
    }
}

} // namespace kestrune
