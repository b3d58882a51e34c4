#pragma once

#include <QtGlobal>

#include <filesystem>
#include <optional>

namespace velmora {

// What the header of a RIFF/WAVE file declares, read next to what the file
// really holds, so that a recording whose writer died can be judged and its
// header made true again. Nothing in the file is trusted: every size is
// checked against the file's length, no byte past its end is read, and a
// file whose chunks make no sense reads as none.
struct WavFileHeader {
    // The "fmt " chunk: the format tag (1 integer PCM, 3 IEEE float; an
    // extensible file's sub-format), channels, frames per second, bits per
    // sample and bytes per frame.
    quint16 formatTag = 0;
    int channelCount = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int bytesPerFrame = 0;
    // Where the "data" chunk's samples begin and how many bytes it declares.
    qint64 dataOffset = 0;
    qint64 declaredDataBytes = 0;
    // Where the frame count of a "fact" chunk lies, when there is one.
    std::optional<qint64> factFrameCountOffset;
    // The file's length in bytes.
    qint64 fileBytes = 0;

    // The whole frames the file holds from the start of the data to its end.
    // The data chunk is taken to be the file's last, as a recording's is.
    qint64 heldFrames() const;
    // The whole frames the header declares.
    qint64 declaredFrames() const;
    double heldSeconds() const { return double(heldFrames()) / sampleRate; }
    double declaredSeconds() const { return double(declaredFrames()) / sampleRate; }
    // The header declares other than the whole frames the file holds: too
    // few (a writer that died before it last updated the header, or before
    // it ever did), too many (a file cut short), or a part of a frame.
    bool needsRepair() const;

    // The header of a regular file (a link is not followed); none when it
    // cannot be read or is no RIFF/WAVE file with a format chunk before its
    // data chunk.
    static std::optional<WavFileHeader> read(const std::filesystem::path& file);

    // Makes the header of the file read as `header` true: it then declares
    // the whole frames the file holds (in the RIFF, data and fact sizes), and
    // a part of a frame at the end is cut off. Returns the header as it now
    // reads. Throws PlatformError when the file cannot be written, and when
    // it no longer has the length it had when read.
    static WavFileHeader repair(const std::filesystem::path& file, const WavFileHeader& header);

    bool operator==(const WavFileHeader&) const = default;
};

} // namespace velmora
