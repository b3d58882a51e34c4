/*
 * Checks how KokoroAneArrays builds int32, float16 and float32 arrays from vectors or from other
 * arrays, and how readFloats turns them back into plain floats. The tests cover element counts
 * against shapes, conversion between the element types, and sources whose strides do not match a
 * packed layout. Results are compared exactly, without a tolerance, so the inputs are values whose
 * rounding is known.
 */
#include "Kestrune/ML/Memory/Float16.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "Kestrune/TTS/KokoroAne/Pipeline/KokoroAneArrays.h"
#include "TTS/KokoroAne/KokoroAneTestAssets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace kestrune {
namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// `value` in one element's memory, seen as `count` elements through a
// stride of 0.
template <typename Element>
MLMultiArray broadcast(Element value, MLMultiArrayDataType type, std::int64_t count) {
    // Memory from new[] needs the array deleter, which the shared pointer carries along with it.
    std::shared_ptr<std::byte> memory(new std::byte[sizeof(Element)],
                                      std::default_delete<std::byte[]>());
    std::memcpy(memory.get(), &value, sizeof(Element));
    // The array claims `count` elements but owns the bytes of one. With strides {0, 0} every index
    // lands on that element, while code that assumed packed data would run past the allocation.
    return MLMultiArray(memory, sizeof(Element), {1, count}, type, {0, 0});
}

TEST(KokoroAneArraysTests, ValuesOfAnotherCountThanTheShapeAreRefused) {
    const std::vector<std::int32_t> two{1, 2};
    const std::vector<float> three{1.0F, 2.0F, 3.0F};
    // The shape {1, 3} asks for 3 elements and the vector holds 2; both numbers appear in the
    // message.
    EXPECT_EQ(test::kokoroFailure(
                  [&] {
                      KokoroAneArrays::int32Array({1, 3}, two);
                  },
                  KokoroAneError::Case::inputProcessingFailed),
              "KokoroAne input processing failed: array of 3 elements built from 2 values");
    test::kokoroFailure(
        [&] {
            KokoroAneArrays::float16Array({2, 2}, three);
        },
        KokoroAneError::Case::inputProcessingFailed);
    test::kokoroFailure([&] { KokoroAneArrays::float32Array({}, three); },
                        KokoroAneError::Case::inputProcessingFailed);
    // A copy never reads past a source that holds fewer elements.
    const MLMultiArray source = KokoroAneArrays::float32Array({1, 3}, three);
    test::kokoroFailure(
        [&] {
            KokoroAneArrays::float16Array({1, 4}, source);
        },
        KokoroAneError::Case::inputProcessingFailed);
    test::kokoroFailure(
        [&] {
            KokoroAneArrays::float32Array({1, 2}, source);
        },
        KokoroAneError::Case::inputProcessingFailed);

    // An empty shape holds one element; an extent of 0 none.
    const std::vector<float> one{7.0F};
    const std::vector<float> none;
    // The product of no extents is 1, so {} takes exactly one value, while {1, 0} multiplies out
    // to 0.
    EXPECT_EQ(KokoroAneArrays::readFloats(KokoroAneArrays::float32Array({}, one)), one);
    const MLMultiArray noFloats = KokoroAneArrays::float32Array({1, 0}, none);
    EXPECT_TRUE(KokoroAneArrays::readFloats(noFloats).empty());
    // Only the counts have to agree, not the shapes: {0} accepts a source of shape {1, 0}.
    EXPECT_EQ(KokoroAneArrays::float32Array({0}, noFloats).count(), 0);
    EXPECT_EQ(KokoroAneArrays::int32Array({0}, std::vector<std::int32_t>()).count(), 0);
}

TEST(KokoroAneArraysTests, CopiesConvertBetweenTheThreeElementTypes) {
    // 0.5 and -2 are exact in half precision and 65504 is its largest finite value; only 0.1 has
    // to be rounded.
    const std::vector<float> values{0.5F, -2.0F, 65504.0F, 0.1F};
    const MLMultiArray half = KokoroAneArrays::float16Array({1, 4}, values);
    ASSERT_EQ(half.dataType(), MLMultiArrayDataType::float16);
    // The expected 0.1 makes the same trip through half precision, because the nearest half is
    // about 0.09998 and would not equal 0.1F.
    const std::vector<float> rounded{0.5F, -2.0F, 65504.0F,
                                     ml::float16Value(ml::float16Bits(0.1F))};
    EXPECT_EQ(KokoroAneArrays::readFloats(half), rounded);

    // Widening loses nothing, and going from {1, 4} to {2, 2} keeps the element order, so the same
    // list is expected.
    const MLMultiArray single = KokoroAneArrays::float32Array({2, 2}, half);
    EXPECT_EQ(single.dataType(), MLMultiArrayDataType::float32);
    EXPECT_EQ(single.shape(), (std::vector<std::int64_t>{2, 2}));
    EXPECT_EQ(KokoroAneArrays::readFloats(single), rounded);
    // These values are already exact halves, so rounding them a second time changes nothing.
    EXPECT_EQ(KokoroAneArrays::readFloats(KokoroAneArrays::float16Array({4}, single)), rounded);

    const std::vector<std::int32_t> ids{3, -1, 7};
    const MLMultiArray integers = KokoroAneArrays::int32Array({1, 3}, ids);
    EXPECT_EQ(KokoroAneArrays::readFloats(integers), (std::vector<float>{3.0F, -1.0F, 7.0F}));
    // Integers this small are exact in half precision, so the path through float16 returns them
    // unchanged.
    EXPECT_EQ(KokoroAneArrays::readFloats(KokoroAneArrays::float16Array({3}, integers)),
              (std::vector<float>{3.0F, -1.0F, 7.0F}));
}

TEST(KokoroAneArraysTests, ABroadcastSourceIsReadThroughItsStridesNotPastItsMemory) {
    const MLMultiArray single = broadcast(2.5F, MLMultiArrayDataType::float32, 64);
    // The element stored here is the bit pattern of the half, not a float. -0.25, like 2.5 above,
    // is exact in both float types, so no rounding enters the comparisons.
    const MLMultiArray half = broadcast(ml::float16Bits(-0.25F), MLMultiArrayDataType::float16, 64);
    EXPECT_EQ(KokoroAneArrays::readFloats(single), std::vector<float>(64, 2.5F));
    EXPECT_EQ(KokoroAneArrays::readFloats(half), std::vector<float>(64, -0.25F));
    EXPECT_EQ(KokoroAneArrays::readFloats(KokoroAneArrays::float16Array({1, 64}, single)),
              std::vector<float>(64, 2.5F));
    // Source and target types match here, yet a block copy would not do: 64 packed floats take 256
    // bytes and the source owns 4.
    EXPECT_EQ(KokoroAneArrays::readFloats(KokoroAneArrays::float32Array({1, 64}, single)),
              std::vector<float>(64, 2.5F));
    EXPECT_EQ(KokoroAneArrays::readFloats(KokoroAneArrays::float32Array({1, 64}, half)),
              std::vector<float>(64, -0.25F));
}

} // namespace
} // namespace kestrune
