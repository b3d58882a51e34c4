/*
 * Holds the in-memory and the file-backed sample source to the same copying rules by running both
 * through one table of ranges. Destinations are filled with a marker value beforehand, so the
 * tests see what was written and also what was left alone. The remaining tests cover what belongs
 * to the file: empty, odd-sized and missing files, and a cleanup that deletes the file while
 * existing copies stay readable.
 */
#include "Kestrune/Shared/Audio/ArrayAudioSampleSource.h"
#include "Kestrune/Shared/Audio/DiskBackedAudioSampleSource.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace audioSampleSourceTests {

// Ramps hold values from 0 up, so a -7 in a destination can only be an element that was not
// written.
constexpr float untouched = -7.0F;

std::vector<float> ramp(int count) {
    std::vector<float> samples(static_cast<std::size_t>(count));
    // Each value equals its index, so a copy from a wrong offset shows in the values.
    std::iota(samples.begin(), samples.end(), 0.0F);
    return samples;
}

// A raw little-endian float file holding samples, mapped as a source.
DiskBackedAudioSampleSource diskSource(const std::vector<float>& samples) {
    const std::filesystem::path file = test::makeTemporaryFolder("source") / "samples.raw";
    // The stream is a temporary that is flushed and closed at the end of this statement. With a
    // named stream the data could still be in its buffer when the file is mapped below.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()),
               std::streamsize(samples.size() * sizeof(float)));
    return DiskBackedAudioSampleSource(file);
}

TEST(AudioSampleSourceTest, BothSourcesCopyTheSameRanges) {
    struct Case {
        std::string name;
        std::int64_t offset;
        std::int64_t count;
        // The whole destination of ten, so writes beyond the copied range are caught too.
        std::vector<float> expected;
    };
    // A range is cut at the end of the source: from 17, three of the ten requested samples exist.
    // A negative offset is moved to 0 without shortening the count, so -5 with 10 still gives ten
    // samples, not five.
    const std::vector<Case> cases = {
        {"inside",
         4,
         3,
         {4, 5, 6, untouched, untouched, untouched, untouched, untouched, untouched, untouched}},
        {"negative offset reads from 0", -5, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"count 0", 2, 0, std::vector<float>(10, untouched)},
        {"negative count", 2, -4, std::vector<float>(10, untouched)},
        {"offset at the end", 20, 10, std::vector<float>(10, untouched)},
        {"offset past the end", 25, 10, std::vector<float>(10, untouched)},
        {"three before the end",
         17,
         10,
         {17, 18, 19, untouched, untouched, untouched, untouched, untouched, untouched, untouched}},
    };
    const ArrayAudioSampleSource array(ramp(20));
    const DiskBackedAudioSampleSource disk = diskSource(ramp(20));
    ASSERT_EQ(disk.sampleCount(), 20);
    for (const AudioSampleSource* source : std::vector<const AudioSampleSource*>{&array, &disk}) {
        for (const Case& item : cases) {
            // A fresh destination for each case, so nothing written by an earlier one can pass for
            // a result.
            std::vector<float> destination(10, untouched);
            source->copySamples(destination.data(), item.offset, item.count);
            EXPECT_EQ(destination, item.expected) << item.name;
        }
    }
    disk.cleanup();
}

TEST(AudioSampleSourceTest, EmptySourcesCopyNothing) {
    const ArrayAudioSampleSource array({});
    // A file of 0 bytes must open as a source of 0 samples rather than fail.
    const DiskBackedAudioSampleSource disk = diskSource({});
    for (const AudioSampleSource* source : std::vector<const AudioSampleSource*>{&array, &disk}) {
        EXPECT_EQ(source->sampleCount(), 0);
        std::vector<float> destination(4, untouched);
        source->copySamples(destination.data(), 0, 4);
        EXPECT_EQ(destination, std::vector<float>(4, untouched));
    }
    disk.cleanup();
}

TEST(AudioSampleSourceTest, ATrailingPartialSampleIsNotCounted) {
    const std::filesystem::path file = test::makeTemporaryFolder("partial") / "samples.raw";
    // The length is passed explicitly because the data begins with zero bytes, which would end a C
    // string. Six bytes are one whole float and two bytes over, so 6 / 4 gives one sample.
    std::ofstream(file, std::ios::binary).write("\0\0\x80\x3f\x01\x02", 6);
    const DiskBackedAudioSampleSource source(file);
    EXPECT_EQ(source.sampleCount(), 1);
    float sample = 0;
    source.copySamples(&sample, 0, 1);
    EXPECT_EQ(sample, 1.0F);
    source.cleanup();
}

TEST(AudioSampleSourceTest, CleanupRemovesTheFileOnceAndCopiesStillRead) {
    const DiskBackedAudioSampleSource source = diskSource(ramp(8));
    const DiskBackedAudioSampleSource copy = source;
    source.cleanup();
    EXPECT_FALSE(std::filesystem::exists(source.fileURL()));
    // The file is gone by now, so a second cleanup through the copy has to do nothing.
    copy.cleanup();
    std::vector<float> destination(8);
    // The copy was made before the deletion and still reads its samples, so reading does not
    // depend on the path.
    copy.copySamples(destination.data(), 0, 8);
    EXPECT_EQ(destination, ramp(8));
}

TEST(AudioSampleSourceTest, AMissingFileCannotBeMapped) {
    // The folder exists and just the file is missing; the constructor itself throws, so no
    // half-made source is left to clean up.
    EXPECT_THROW(DiskBackedAudioSampleSource(test::makeTemporaryFolder("missing") / "none.raw"),
                 PlatformError);
}

} // namespace audioSampleSourceTests
} // namespace
} // namespace kestrune
