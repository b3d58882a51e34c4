/*
 * Checks how WAV headers are read and how a header that disagrees with its file is repaired. Files
 * come either from the real writers or from the byte builders le16, le32, format, chunk and riff,
 * which nest to form any layout, including broken ones. A test reads the header, compares the
 * declared frames with the held ones, passes that same header to repair, and reads the file again
 * to see that disk and returned header agree.
 */
#include "Support/WavFileWriter.h"
#include "VelmoraCore/Audio/Files/WavFileHeader.h"
#include "VelmoraCore/Platform/Audio/SoundFileWriter.h"
#include "VelmoraCoreTests/Audio/Files/RecordingAnalysis.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace velmora {
namespace {
namespace wavFileHeaderTests {

namespace fs = std::filesystem;

// Values climb from 0 to 0.999 and start over every 1000 samples, counted across channels. A
// shorter ramp is the beginning of a longer one, so ramp(498) is what must remain of a cut
// ramp(500), and lost or shifted samples show up.
std::vector<float> ramp(qint64 frames, int channels = 1) {
    std::vector<float> samples(std::size_t(frames * channels));
    for (std::size_t index = 0; index < samples.size(); ++index) {
        samples[index] = float(index % 1000) / 1000.0F;
    }
    return samples;
}

std::string bytesOf(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Lowest byte first, whatever the machine's own order: 12345 is 0x3039 and becomes the bytes 39 30
// 00 00.
std::string le32(quint32 value) {
    return {char(value & 0xFFU), char((value >> 8U) & 0xFFU), char((value >> 16U) & 0xFFU),
            char((value >> 24U) & 0xFFU)};
}

std::string le16(quint16 value) {
    return {char(value & 0xFFU), char((value >> 8U) & 0xFFU)};
}

std::string chunk(const std::string& identifier, const std::string& body,
                  std::optional<quint32> declared = std::nullopt) {
    // declared replaces only the size field, never the body, which lets a test claim more bytes
    // than follow. No pad byte is added after an odd body; the caller appends it.
    return identifier + le32(declared.value_or(quint32(body.size()))) + body;
}

// A plain "fmt " body: 16 bytes.
std::string format(quint16 tag, quint16 channels, quint32 rate, quint16 bytesPerFrame,
                   quint16 bits) {
    // The byte rate is computed in 32 bits and wraps for huge rates: 0x80000000 times 4 is written
    // as 0.
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * bytesPerFrame) +
           le16(bytesPerFrame) + le16(bits);
}

std::string riff(const std::string& chunks) {
    // The size counts everything after itself, so the 4 bytes of "WAVE" are included: with no
    // chunks it is 4 in a file of 12 bytes.
    return "RIFF" + le32(quint32(chunks.size() + 4)) + "WAVE" + chunks;
}

class WavFileHeaderTest : public testing::Test {
protected:
    fs::path path(const std::string& name) const {
        return fs::path(folder_.path().toStdString()) / name;
    }
    // A dictation take as the disk holds it while the writer is still open
    // (so also after its program was killed): written, copied, not closed.
    fs::path openTakeCopy(const std::string& name, qint64 frames,
                          std::optional<double> headerInterval) const {
        const fs::path live = path(name + ".live");
        SoundFileWriter writer(live, 16000, 1, headerInterval);
        writer.write(ramp(frames));
        // The copy has to be made while writer is in scope. Its destructor closes the live file,
        // whose header may then change, but the copy keeps the earlier state.
        fs::copy_file(live, path(name));
        return path(name);
    }

    // Removed with its contents when the fixture is destroyed, so each test starts with an empty
    // folder.
    QTemporaryDir folder_;
};

TEST_F(WavFileHeaderTest, ReadsTheFormatAndLengthOfWrittenFiles) {
    const fs::path floats = path("floats.wav");
    {
        // The enclosing block ends the writer's life, so the file is closed and its header
        // complete before it is read.
        SoundFileWriter writer(floats, 44100, 2);
        writer.write(ramp(1000, 2));
    }
    const fs::path integers = path("integers.wav");
    dantrel::test::writeWavFile(integers, {.sampleRate = 8000,
                                           .channelCount = 1,
                                           .samples = ramp(300),
                                           .sampleFormat = dantrel::test::WavSampleFormat::pcm16});

    const std::optional<WavFileHeader> floatHeader = WavFileHeader::read(floats);
    ASSERT_TRUE(floatHeader);
    EXPECT_EQ(floatHeader->formatTag, 3);
    EXPECT_EQ(floatHeader->channelCount, 2);
    EXPECT_EQ(floatHeader->sampleRate, 44100);
    EXPECT_EQ(floatHeader->bitsPerSample, 32);
    // Two channels of 4 bytes each.
    EXPECT_EQ(floatHeader->bytesPerFrame, 8);
    EXPECT_EQ(floatHeader->declaredFrames(), 1000);
    EXPECT_EQ(floatHeader->heldFrames(), 1000);
    EXPECT_FALSE(floatHeader->needsRepair());

    const std::optional<WavFileHeader> integerHeader = WavFileHeader::read(integers);
    ASSERT_TRUE(integerHeader);
    EXPECT_EQ(integerHeader->formatTag, 1);
    EXPECT_EQ(integerHeader->bitsPerSample, 16);
    EXPECT_DOUBLE_EQ(integerHeader->heldSeconds(), 300.0 / 8000.0);
    EXPECT_FALSE(integerHeader->needsRepair());
}

// A take killed before the writer first brought its header up to date
// declares no audio at all (libsndfile reads on to the end of such a file, a
// reader that trusts the header reads nothing); repaired, its header declares
// every frame.
TEST_F(WavFileHeaderTest, AHeaderThatDeclaresNoAudioIsRepairedToTheFilesData) {
    // Without a header interval the header is not brought up to date during writing, so the copy
    // declares 0 frames beside 12345 held ones.
    const fs::path take = openTakeCopy("take.wav", 12345, std::nullopt);

    const std::optional<WavFileHeader> header = WavFileHeader::read(take);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->declaredFrames(), 0);
    EXPECT_EQ(header->heldFrames(), 12345);
    ASSERT_TRUE(header->needsRepair());

    const WavFileHeader repaired = WavFileHeader::repair(take, *header);
    EXPECT_EQ(repaired.declaredFrames(), 12345);
    EXPECT_EQ(WavFileHeader::read(take), repaired);
    EXPECT_FALSE(repaired.needsRepair());
    EXPECT_EQ(test::readRecording(take).samples, ramp(12345));
    // The sizes beside the data's: the whole file and the frame count.
    const std::string bytes = bytesOf(take);
    // The RIFF size at offset 4 leaves out its own 4 bytes and the 4 of the identifier before it,
    // hence the 8.
    EXPECT_EQ(bytes.substr(4, 4), le32(quint32(bytes.size() - 8)));
    ASSERT_TRUE(repaired.factFrameCountOffset);
    EXPECT_EQ(bytes.substr(std::size_t(*repaired.factFrameCountOffset), 4), le32(12345));
}

TEST_F(WavFileHeaderTest, AFileCutShortOrMidFrameIsRepairedToItsWholeFrames) {
    const fs::path take = path("cut.wav");
    {
        SoundFileWriter writer(take, 16000);
        writer.write(ramp(500));
    }
    // 500 mono float frames take 2000 bytes. Taking away 6 leaves 1994, which is 498 whole frames
    // and 2 bytes of the next.
    fs::resize_file(take, fs::file_size(take) - 6);

    const std::optional<WavFileHeader> header = WavFileHeader::read(take);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->declaredFrames(), 500);
    EXPECT_EQ(header->heldFrames(), 498);
    ASSERT_TRUE(header->needsRepair());
    const WavFileHeader repaired = WavFileHeader::repair(take, *header);
    // Repair also cuts off the 2 leftover bytes, so the file ends exactly on a frame.
    EXPECT_EQ(fs::file_size(take), std::uintmax_t(repaired.dataOffset + 498 * 4));
    EXPECT_EQ(test::readRecording(take).samples, ramp(498));
}

TEST_F(WavFileHeaderTest, AFileChangedSinceItWasReadIsNotRepaired) {
    const fs::path take = openTakeCopy("take.wav", 100, std::nullopt);
    const std::optional<WavFileHeader> header = WavFileHeader::read(take);
    ASSERT_TRUE(header);
    // The 4 added bytes make up one whole frame, so the file still ends on a frame boundary and
    // only its changed length can give the change away. repair must throw rather than write sizes
    // worked out for the old length.
    std::ofstream(take, std::ios::binary | std::ios::app) << "more";
    EXPECT_THROW(WavFileHeader::repair(take, *header), std::exception);
}

TEST_F(WavFileHeaderTest, HostileFilesReadAsNoneOrWithinTheirLength) {
    const std::string floatFormat = chunk("fmt ", format(3, 1, 16000, 4, 32));
    // 5000 empty chunks of 8 bytes stand ahead of an otherwise valid format and data chunk, so
    // this file is refused only if the reader limits how far it searches.
    std::string manyChunks;
    for (int index = 0; index < 5000; ++index) {
        manyChunks += chunk("junk", "");
    }
    // An extensible format body of 40 bytes: the tag 0xFFFE says that the real format is in the
    // extension, whose last 16 bytes begin with the tag 3. The reader must report that 3, not
    // 0xFFFE.
    const std::string extensible = le16(0xFFFE) + le16(1) + le32(16000) + le32(64000) + le16(4) +
                                   le16(32) + le16(22) + le16(32) + le32(0) + le16(3) +
                                   std::string(14, '\x10');
    struct Case {
        std::string name;
        std::string bytes;
        bool reads;
    };
    // The readable cases all hold 4-byte float frames, which the checks below rely on. In the one
    // that declares too much, 10 bytes hold 2 whole frames. In the odd one, "abc" is followed by a
    // pad byte; a reader that did not skip it would look for the next identifier one byte early.
    const Case cases[] = {
        {"empty", "", false},
        {"riff only", "RIFF", false},
        {"no chunks", riff(""), false},
        {"not wave", "RIFF" + le32(4) + "AVI ", false},
        {"format too large", riff(chunk("fmt ", format(3, 1, 16000, 4, 32), 0xFFFFFFFF)), false},
        {"format too small", riff(chunk("fmt ", std::string(8, '\x01'))), false},
        {"format cut off", riff("fmt " + le32(16) + "\x03"), false},
        {"data before format", riff(chunk("data", "abcd") + floatFormat), false},
        {"no channels", riff(chunk("fmt ", format(3, 0, 16000, 4, 32)) + chunk("data", "")), false},
        {"no frame size", riff(chunk("fmt ", format(3, 1, 16000, 0, 32)) + chunk("data", "")),
         false},
        {"no rate", riff(chunk("fmt ", format(3, 1, 0, 4, 32)) + chunk("data", "")), false},
        {"rate past int", riff(chunk("fmt ", format(3, 1, 0x80000000U, 4, 32)) + chunk("data", "")),
         false},
        {"endless chunks", riff(manyChunks + floatFormat + chunk("data", "")), false},
        {"data header cut off", riff(floatFormat + "da"), false},
        {"data declares more than held",
         riff(floatFormat + chunk("data", std::string(10, '\x00'), 0xFFFFFFFF)), true},
        {"odd chunk with its pad",
         riff(chunk("LIST", "abc") + std::string(1, '\0') + floatFormat +
              chunk("data", std::string(8, 'x'))),
         true},
        {"extensible float", riff(chunk("fmt ", extensible) + chunk("data", std::string(8, 'x'))),
         true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const fs::path file = path("hostile.wav");
        put(file, entry.bytes);
        const std::optional<WavFileHeader> header = WavFileHeader::read(file);
        // Stops at the first mismatch; the trace names the case.
        ASSERT_EQ(header.has_value(), entry.reads);
        if (header) {
            EXPECT_EQ(header->formatTag, 3);
            EXPECT_EQ(header->fileBytes, qint64(entry.bytes.size()));
            // However much the data chunk declares, the held frames must end within the file.
            EXPECT_LE(header->dataOffset + header->heldFrames() * 4, header->fileBytes);
            // The last two cases already declare exactly what they hold, so repair must also
            // accept a header that needs no change.
            const WavFileHeader repaired = WavFileHeader::repair(file, *header);
            EXPECT_EQ(WavFileHeader::read(file), repaired);
            EXPECT_FALSE(repaired.needsRepair());
        }
    }
}

TEST_F(WavFileHeaderTest, OnlyRegularFilesAreRead) {
    const fs::path take = path("take.wav");
    {
        SoundFileWriter writer(take, 16000);
        writer.write(ramp(10));
    }
    const fs::path link = path("link.wav");
    // The link points to a file that reads well by its own path, so a refusal is due to the link
    // alone.
    fs::create_symlink(take, link);
    const fs::path pipe = path("pipe.wav");
    // Opening a pipe for reading normally blocks until a writer appears. None ever does here, so a
    // reader that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    EXPECT_TRUE(WavFileHeader::read(take));
    EXPECT_FALSE(WavFileHeader::read(link));
    EXPECT_FALSE(WavFileHeader::read(pipe));
    // An empty name gives the path of the folder itself, which covers directories.
    EXPECT_FALSE(WavFileHeader::read(path("")));
    EXPECT_FALSE(WavFileHeader::read(path("missing.wav")));
}

} // namespace wavFileHeaderTests
} // namespace
} // namespace velmora
