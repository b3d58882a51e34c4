/*
 * Checks the bytes of 16-bit WAV data built in memory from float samples. Small helpers read
 * little-endian header fields and the samples after the header back out, so most checks compare
 * numbers, and only the empty file is compared byte by byte.
 */
#include "Kestrune/Shared/Audio/AudioWAV.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace kestrune {
namespace {

std::uint32_t field32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 |
           std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
}

std::uint16_t field16(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return std::uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

std::vector<std::int16_t> pcm(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> samples;
    // Samples start after the 44-byte header. The bound asks for two whole bytes, so a trailing
    // odd byte is not read.
    for (std::size_t offset = 44; offset + 1 < bytes.size(); offset += 2) {
        samples.push_back(std::int16_t(field16(bytes, offset)));
    }
    return samples;
}

TEST(AudioWAVTest, EmptyInputIsExactlyTheHeader) {
    const std::vector<std::uint8_t> bytes = AudioWAV::data({}, 16000, true);
    const std::vector<std::uint8_t> expected = {
        'R', 'I', 'F', 'F', 36, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm', 't',
        ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x80, 0x3E, 0,   0,   0,   0x7D,
        0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
    EXPECT_EQ(bytes, expected);
}

TEST(AudioWAVTest, RatesAreWrittenAsTheirWholeParts) {
    struct Case {
        double rate;
        std::uint32_t sampleRate;
        std::uint32_t byteRate;
    };
    // The byte rate is worked out before the fraction is dropped: 22050.5 * 2 is 44101, while
    // twice the written sample rate would be 44100.
    for (const Case& item :
         {Case{24000, 24000, 48000}, Case{22050.5, 22050, 44101}, Case{16000, 16000, 32000}}) {
        const std::vector<std::uint8_t> bytes =
            AudioWAV::data(std::vector<float>{0.0F}, item.rate, false);
        EXPECT_EQ(field32(bytes, 24), item.sampleRate) << item.rate;
        EXPECT_EQ(field32(bytes, 28), item.byteRate) << item.rate;
        EXPECT_EQ(field32(bytes, 4), 38U);
        EXPECT_EQ(field32(bytes, 40), 2U);
    }
}

TEST(AudioWAVTest, SamplesAreClippedNormalizedAndTruncated) {
    struct Case {
        std::string name;
        std::vector<float> samples;
        bool normalize;
        std::vector<std::int16_t> expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Full scale is 32767 on both sides, so -1 becomes -32767. With a peak of 0.5, 0.25 turns into
    // 0.5 * 32767 = 16383.5, cut to 16383. Cutting goes toward zero, so -0.00002, about -0.66
    // after scaling, becomes 0 and not -1.
    const std::vector<Case> cases = {
        {"normalized by the peak", {0.25F, -0.5F}, true, {16383, -32767}},
        {"clipped without normalizing",
         {1.7F, -3.0F, 1.0F, -1.0F},
         false,
         {32767, -32767, 32767, -32767}},
        {"silence is not divided", {0.0F, 0.0F}, true, {0, 0}},
        {"not a number is the top value", {nan, 0.5F}, false, {32767, 16383}},
        {"truncation toward zero", {0.99999F, -0.00002F}, false, {32766, 0}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(pcm(AudioWAV::data(item.samples, 16000, item.normalize)), item.expected)
            << item.name;
    }
}

} // namespace
} // namespace kestrune
