/*
 * Reads the header of a WAVE file, compares the sizes it declares with the bytes the file holds,
 * and rewrites them in place when they disagree. read walks the chunks up to the data and records
 * format and offsets; the frame counts and needsRepair are computed from those values without
 * touching the file. repair relies on the same values, so it must get a header read from that
 * file, and it refuses when the length has changed since.
 */
#include "WavFileHeader.h"

#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/Process/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <span>

namespace velmora {
namespace {

// A file of more chunks before its data is taken for no recording.
constexpr int maximumChunksBeforeData = 4096;
constexpr qint64 chunkHeaderBytes = 8;
constexpr qint64 formatBytes = 16;
// An extensible format's chunk: the basic format, the extension's size and
// fields, then the sub-format's identifier, whose first two bytes are the tag.
constexpr qint64 extensibleFormatBytes = 40;
// Counted from the start of the chunk's body: 16 basic bytes, 2 for the extension's size, 2 for
// the valid bits and 4 for the channel mask.
constexpr qint64 subFormatTagOffset = 24;
constexpr quint16 extensibleFormatTag = 0xFFFE;
// Size fields are 32 bits wide, so anything larger is declared as this value.
constexpr qint64 largestChunkSize = std::numeric_limits<quint32>::max();
constexpr qint64 riffSizeOffset = 4;

PlatformError posixError(int code) {
    return PlatformError(QStringLiteral("NSPOSIXErrorDomain"), code,
                         QString::fromLocal8Bit(std::strerror(code)));
}

FileDescriptor openRegularFile(const std::filesystem::path& file, int access) {
    // Neither a link nor a pipe standing where the file should is waited on.
    return FileDescriptor(::open(file.c_str(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
}

// The length of an open regular file; none for anything else.
std::optional<qint64> regularFileLength(int descriptor) {
    struct stat status {};
    // Asks the open descriptor rather than the path, so the answer belongs to the very file that
    // is then read or written.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return qint64(status.st_size);
}

// Exactly bytes.size() bytes at offset, or false.
bool readAt(int descriptor, qint64 offset, std::span<unsigned char> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pread may deliver less than asked, so the loop continues after what has arrived; 0 means
        // the file ended early.
        const ssize_t got = ::pread(descriptor, bytes.data() + done, bytes.size() - done,
                                    off_t(offset + qint64(done)));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += std::size_t(got);
    }
    return true;
}

// Stores value as four little-endian bytes, capped at the largest the field can hold: 1,000
// (0x3E8) becomes E8 03 00 00.
void writeSizeAt(int descriptor, qint64 offset, qint64 value) {
    const auto size = quint32(std::min(value, largestChunkSize));
    const std::array<unsigned char, 4> bytes{
        static_cast<unsigned char>(size & 0xFFU),
        static_cast<unsigned char>((size >> 8U) & 0xFFU),
        static_cast<unsigned char>((size >> 16U) & 0xFFU),
        static_cast<unsigned char>((size >> 24U) & 0xFFU),
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(descriptor, bytes.data() + done, bytes.size() - done,
                                     off_t(offset + qint64(done)));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A pwrite that returns 0 sets no errno, so EIO is reported instead.
            throw posixError(put < 0 ? errno : EIO);
        }
        done += std::size_t(put);
    }
}

quint16 littleEndian16(const unsigned char* bytes) {
    return quint16(bytes[0] | (bytes[1] << 8U));
}

// Each byte is widened to 32 bits before its shift; as a plain int, a top byte of 0x80 or more
// would run into the sign bit.
quint32 littleEndian32(const unsigned char* bytes) {
    return quint32(bytes[0]) | (quint32(bytes[1]) << 8U) | (quint32(bytes[2]) << 16U) |
           (quint32(bytes[3]) << 24U);
}

bool hasIdentifier(const unsigned char* bytes, const char (&identifier)[5]) {
    return std::memcmp(bytes, identifier, 4) == 0;
}

// The "fmt " chunk whose body begins at offset, of size bytes; false for a
// format no frame can be read in.
bool readFormat(int descriptor, qint64 offset, qint64 size, WavFileHeader& header) {
    std::array<unsigned char, extensibleFormatBytes> body{};
    // Reads 16 to 40 bytes, depending on the chunk's size; what a shorter chunk lacks stays zero
    // in body.
    if (size < formatBytes ||
        !readAt(descriptor, offset,
                std::span(body).first(std::size_t(std::min(size, extensibleFormatBytes))))) {
        return false;
    }
    header.formatTag = littleEndian16(body.data());
    if (header.formatTag == extensibleFormatTag && size >= extensibleFormatBytes) {
        header.formatTag = littleEndian16(body.data() + subFormatTagOffset);
    }
    header.channelCount = littleEndian16(body.data() + 2);
    const quint32 rate = littleEndian32(body.data() + 4);
    // A rate too large for int becomes 0, which the final check rejects.
    header.sampleRate = rate > quint32(std::numeric_limits<int>::max()) ? 0 : int(rate);
    header.bytesPerFrame = littleEndian16(body.data() + 12);
    header.bitsPerSample = littleEndian16(body.data() + 14);
    return header.channelCount > 0 && header.sampleRate > 0 && header.bytesPerFrame > 0;
}

} // namespace

// Counts whole frames from the data's start to the end of the file, whatever the header declares:
// 1,003 bytes at 4 per frame give 250.
qint64 WavFileHeader::heldFrames() const {
    return bytesPerFrame > 0 ? std::max<qint64>(0, fileBytes - dataOffset) / bytesPerFrame : 0;
}

qint64 WavFileHeader::declaredFrames() const {
    return bytesPerFrame > 0 ? declaredDataBytes / bytesPerFrame : 0;
}

// True when the declared size is off or a partial frame trails. With data at 44, 4 bytes per frame
// and a file of 1,047 bytes, 1,000 bytes are whole frames, so the file should end at 1,044 and
// needs repair even if 1,000 is declared.
bool WavFileHeader::needsRepair() const {
    const qint64 heldBytes = heldFrames() * bytesPerFrame;
    return declaredDataBytes != std::min(heldBytes, largestChunkSize) ||
           fileBytes != dataOffset + heldBytes;
}

std::optional<WavFileHeader> WavFileHeader::read(const std::filesystem::path& file) {
    const FileDescriptor descriptor = openRegularFile(file, O_RDONLY);
    if (!descriptor.isOpen()) {
        return std::nullopt;
    }
    const std::optional<qint64> length = regularFileLength(descriptor.get());
    std::array<unsigned char, 12> riff{};
    if (!length || !readAt(descriptor.get(), 0, riff) || !hasIdentifier(riff.data(), "RIFF") ||
        !hasIdentifier(riff.data() + 8, "WAVE")) {
        return std::nullopt;
    }
    WavFileHeader header;
    header.fileBytes = *length;
    bool hasFormat = false;
    qint64 offset = qint64(riff.size());
    for (int chunk = 0; chunk < maximumChunksBeforeData; ++chunk) {
        std::array<unsigned char, chunkHeaderBytes> head{};
        if (offset > header.fileBytes - chunkHeaderBytes ||
            !readAt(descriptor.get(), offset, head)) {
            return std::nullopt;
        }
        // Held in 64 bits, so adding a size near 4 GiB to the offset cannot overflow.
        const qint64 size = littleEndian32(head.data() + 4);
        const qint64 body = offset + chunkHeaderBytes;
        // The declared size is taken as it stands, even beyond the end of the file, because
        // needsRepair exists to notice that.
        if (hasIdentifier(head.data(), "data")) {
            // Without a format seen earlier there is no frame size to count with.
            if (!hasFormat) {
                return std::nullopt;
            }
            header.dataOffset = body;
            header.declaredDataBytes = size;
            return header;
        }
        // Every other chunk lies whole before the data.
        if (size > header.fileBytes - body) {
            return std::nullopt;
        }
        if (hasIdentifier(head.data(), "fmt ")) {
            hasFormat = readFormat(descriptor.get(), body, size, header);
            if (!hasFormat) {
                return std::nullopt;
            }
        } else if (hasIdentifier(head.data(), "fact") && size >= 4) {
            header.factFrameCountOffset = body;
        }
        // A chunk of an odd size is followed by a pad byte.
        offset = body + size + (size & 1);
    }
    return std::nullopt;
}

WavFileHeader WavFileHeader::repair(const std::filesystem::path& file,
                                    const WavFileHeader& header) {
    const FileDescriptor descriptor = openRegularFile(file, O_RDWR);
    if (!descriptor.isOpen()) {
        throw posixError(errno);
    }
    // A length that differs, or a file that is no longer regular, means the header is out of date.
    // The offset bounds keep the size field, 4 bytes before the data, inside the file.
    if (regularFileLength(descriptor.get()) != header.fileBytes || header.bytesPerFrame <= 0 ||
        header.dataOffset < chunkHeaderBytes || header.dataOffset > header.fileBytes) {
        throw posixError(ESTALE);
    }
    WavFileHeader repaired = header;
    const qint64 heldBytes = header.heldFrames() * header.bytesPerFrame;
    repaired.fileBytes = header.dataOffset + heldBytes;
    repaired.declaredDataBytes = std::min(heldBytes, largestChunkSize);
    // heldFrames rounds down, so the length can only shrink, by less than one frame.
    if (repaired.fileBytes < header.fileBytes &&
        ::ftruncate(descriptor.get(), off_t(repaired.fileBytes)) != 0) {
        throw posixError(errno);
    }
    // The RIFF size leaves out its own 8-byte chunk header: a file of 1,044 bytes declares 1,036.
    writeSizeAt(descriptor.get(), riffSizeOffset, repaired.fileBytes - chunkHeaderBytes);
    // The data chunk's size is the last 4 bytes of its header, directly before the body.
    writeSizeAt(descriptor.get(), header.dataOffset - 4, repaired.declaredDataBytes);
    // The fact chunk counts frames, not bytes, and is updated only if read found one.
    if (header.factFrameCountOffset) {
        writeSizeAt(descriptor.get(), *header.factFrameCountOffset, header.heldFrames());
    }
    // Describes the file as it now stands, so needsRepair is false for it.
    return repaired;
}

} // namespace velmora
