/*
 * Checks greedy CTC decoding: take the best id per frame, collapse repeats, drop the blank and
 * join the pieces into text. Frames are built from a list of wanted ids, and many cases run both
 * as nested vectors and as a multi-array, which must agree. ctcGreedyIds is checked for the bare
 * ids and for its frame limit.
 */
#include "Kestrune/ASR/Parakeet/SlidingWindow/CTC/CtcGreedyDecoder.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrune {
namespace {
namespace ctcGreedyDecoderTests {

// Ids 0, 3 and 4 have no piece, which lets the tests put a token without text in a frame.
const ParakeetVocabulary vocabulary{{1, "\u2581a"}, {2, "b"}, {5, "\u2581go"}};

// A frame whose largest entry is at `best`, among six.
std::vector<float> peakAt(std::size_t best) {
    std::vector<float> frame(6, -5.0f);
    frame[best] = -0.1f;
    return frame;
}

CtcFrames peaks(const std::vector<std::size_t>& ids) {
    CtcFrames frames;
    for (const std::size_t id : ids) {
        frames.push_back(peakAt(id));
    }
    return frames;
}

// Lays the frames out as 1 by frames by width. Each frame needs at least width entries, because
// the inner loop reads them unchecked.
ml::MLMultiArray asMultiArray(const CtcFrames& frames, std::int64_t width,
                              ml::MLMultiArrayDataType type = ml::MLMultiArrayDataType::float32) {
    ml::MLMultiArray array({1, static_cast<std::int64_t>(frames.size()), width}, type);
    for (std::size_t t = 0; t < frames.size(); ++t) {
        for (std::int64_t v = 0; v < width; ++v) {
            array.setValue(static_cast<std::int64_t>(t) * width + v,
                           frames[t][static_cast<std::size_t>(v)]);
        }
    }
    return array;
}

TEST(CtcGreedyDecoderTests, RepeatsCollapseUnlessABlankSeparatesThem) {
    struct Case {
        std::vector<std::size_t> bestIds;
        std::string text;
    };
    // In 5, 5, 0, 5 the first two collapse and the blank lets the last one count again. In 3, 1
    // the id 3 has no piece and adds nothing to the text.
    const std::vector<Case> cases{
        {{5, 5, 0, 5}, "go go"}, {{5, 5, 5}, "go"}, {{0, 1, 2, 2, 0, 0}, "ab"},
        {{3, 1}, "a"},           {{}, ""},
    };
    for (const Case& c : cases) {
        const CtcFrames frames = peaks(c.bestIds);
        EXPECT_EQ(ctcGreedyDecode(frames, vocabulary, 0), c.text);
        EXPECT_EQ(ctcGreedyDecode(asMultiArray(frames, 6), vocabulary, 0), c.text);
    }
}

TEST(CtcGreedyDecoderTests, TiesTakeTheFirstIdAndEmptyFramesRepeat) {
    // The tie between ids 1 and 2 goes to 1. The best ids are then 1, none, 0, 1, and the blank in
    // the third frame separates the two words.
    CtcFrames frames{{-1.0f, -0.5f, -0.5f}, {}, {-0.5f, -1.0f, -2.0f}, {-1.0f, -0.5f, -0.5f}};
    EXPECT_EQ(ctcGreedyDecode(frames, vocabulary, 0), "a a");
    // With the blank gone, two empty frames lie between the equal ids. They do not separate them,
    // so one word remains.
    frames[2] = {};
    EXPECT_EQ(ctcGreedyDecode(frames, vocabulary, 0), "a");
}

TEST(CtcGreedyDecoderTests, TheMultiArrayFormReadsHopelessFramesAsIdZero) {
    constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
    const CtcFrames frames{peakAt(1), std::vector<float>(6, minusInfinity), peakAt(1)};
    EXPECT_EQ(ctcGreedyDecode(asMultiArray(frames, 6), vocabulary, 0), "a a");
    // Id 0 is no longer the blank here and has no piece either. It adds no text but still breaks
    // the repeat, so the result stays the same.
    EXPECT_EQ(ctcGreedyDecode(asMultiArray(frames, 6), vocabulary, 3), "a a");

    const ml::MLMultiArray empty({1, 3, 0}, ml::MLMultiArrayDataType::float32);
    EXPECT_EQ(ctcGreedyDecode(empty, vocabulary, 0), "");
    // An array without the leading dimension gives an empty text, not an error.
    const ml::MLMultiArray flat({3, 6}, ml::MLMultiArrayDataType::float32);
    EXPECT_EQ(ctcGreedyDecode(flat, vocabulary, 0), "");
}

TEST(CtcGreedyDecoderTests, GreedyIdsStopAtTheFrameLimitInEitherElementType) {
    struct Case {
        std::vector<std::size_t> bestIds;
        std::int64_t frameLimit;
        std::vector<std::int64_t> ids;
    };
    // With a limit of 4 just 0, 5, 5, 0 is read, which leaves one 5. A limit beyond the frame
    // count reads the frames there are, and 0 reads none.
    const std::vector<Case> cases{
        {{0, 5, 5, 0, 5, 2, 2}, 7, {5, 5, 2}},
        {{0, 5, 5, 0, 5, 2, 2}, 4, {5}},
        {{1, 2}, 100, {1, 2}},
        {{1, 2}, 0, {}},
    };
    for (const Case& c : cases) {
        // The peak of -0.1 against -5.0 survives the rounding to float16, so both element types
        // must give the same ids.
        for (const auto type :
             {ml::MLMultiArrayDataType::float32, ml::MLMultiArrayDataType::float16}) {
            const ml::MLMultiArray logits = asMultiArray(peaks(c.bestIds), 6, type);
            EXPECT_EQ(ctcGreedyIds(logits, 0, c.frameLimit), c.ids)
                << c.frameLimit << " frames, " << ml::toRawValue(type);
        }
    }
}

} // namespace ctcGreedyDecoderTests
} // namespace
} // namespace kestrune
