#pragma once

#include "MeetingLiveAudioBuffer.h"
#include "MeetingLiveAudioFormat.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class SoundFileWriter;

// Writes one track of a live meeting to a 32-bit float WAVE file whose
// format is fixed by the first non-empty buffer: the source's rate (48 kHz
// when it reports none) and its channel count capped at two (one when it
// reports none). No file is made until that buffer arrives. The header is
// brought up to date every quarter of a second of audio, so the file stays
// readable, short of its last moments, when the program is killed.
//
// Not thread-safe: the capture backend appends under its lock.
class MeetingLiveAudioFileWriter {
public:
    explicit MeetingLiveAudioFileWriter(std::filesystem::path destination);
    ~MeetingLiveAudioFileWriter();
    MeetingLiveAudioFileWriter(const MeetingLiveAudioFileWriter&) = delete;
    MeetingLiveAudioFileWriter& operator=(const MeetingLiveAudioFileWriter&) = delete;

    // Empty buffers are ignored, even the first. Throws
    // PulseMeetingLiveCaptureError for a buffer of another format than the
    // first or a partial frame, and the file's PlatformError when it cannot
    // be made or written. Does nothing once closed.
    void append(const MeetingLiveAudioBuffer& buffer);
    // Completes and closes the file; the writer never opens it again.
    void close();

    const std::filesystem::path& destination() const { return destination_; }
    // The file's format, once it exists.
    const std::optional<MeetingLiveAudioFormat>& outputFormat() const { return outputFormat_; }

    // The format a source's first buffer fixes for the file.
    static MeetingLiveAudioFormat fileFormat(const MeetingLiveAudioFormat& source);

private:
    void preparePipeline(const MeetingLiveAudioFormat& source);

    std::filesystem::path destination_;
    std::unique_ptr<SoundFileWriter> file_;
    std::optional<MeetingLiveAudioFormat> sourceFormat_;
    std::optional<MeetingLiveAudioFormat> outputFormat_;
    // Frames dropped to two channels, kept between buffers to spare an
    // allocation each time.
    std::vector<float> narrowed_;
    bool closed_ = false;
};

} // namespace velmora
