/*
 * Checks the LSTM state that the TDT decoder carries between calls: two arrays of shape layers × 1
 * × 640 plus an optional last token, predictor output and time jump. The tests compare data
 * pointers as well as values, because whether an array is shared, kept or replaced is part of what
 * callers rely on.
 */
#include "Kestrune/ASR/Parakeet/Decoder/TdtDecoderState.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/Memory/ANEMemoryError.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// Reads through value(), so it compares elements by index rather than raw memory. An array without
// elements counts as zero.
bool allZero(const MLMultiArray& array) {
    for (std::int64_t index = 0; index < array.count(); ++index) {
        if (array.value(index) != 0) {
            return false;
        }
    }
    return true;
}

TEST(TdtDecoderStateTests, MakeGivesZeroedArraysAndNoCarriedValues) {
    const TdtDecoderState state = TdtDecoderState::make(2);
    EXPECT_EQ(state.hiddenState.shape(), (std::vector<std::int64_t>{2, 1, 640}));
    EXPECT_EQ(state.cellState.shape(), (std::vector<std::int64_t>{2, 1, 640}));
    EXPECT_EQ(state.hiddenState.dataType(), MLMultiArrayDataType::float32);
    EXPECT_TRUE(allZero(state.hiddenState));
    EXPECT_TRUE(allZero(state.cellState));
    EXPECT_NE(state.hiddenState.dataPointer(), state.cellState.dataPointer());
    EXPECT_FALSE(state.lastToken);
    EXPECT_FALSE(state.predictorOutput);
    EXPECT_FALSE(state.timeJump);
}

// 2^50 layers of 640 floats come to about 2.9e18 bytes, which still fits a signed 64-bit size, so
// the size itself does not overflow.
TEST(TdtDecoderStateTests, AllocationFailureReachesTheCaller) {
    // An extent no memory can hold: the caller gets the allocation error
    // and can fail the transcription with it.
    EXPECT_THROW(TdtDecoderState::make(std::int64_t{1} << 50), ml::ANEMemoryUtils::ANEMemoryError);
}

TEST(TdtDecoderStateTests, CopiesShareArraysAndResetKeepsThem) {
    TdtDecoderState state = TdtDecoderState::make(1);
    // Copying the state copies handles to the same memory: the write to element 5 below is visible
    // through the copy, and so is the later reset.
    const TdtDecoderState copy = state;
    state.hiddenState.setValue(5, 2.5);
    // Element 639 is the last one, so reset() has to clear the array to its end.
    state.cellState.setValue(639, -1);
    EXPECT_EQ(copy.hiddenState.value(5), 2.5);

    state.lastToken = 7;
    state.timeJump = -3;
    state.predictorOutput = MLMultiArray({1, 1, 640}, MLMultiArrayDataType::float32);
    const std::byte* hiddenMemory = state.hiddenState.dataPointer();
    state.reset();
    EXPECT_EQ(state.hiddenState.dataPointer(), hiddenMemory);
    EXPECT_TRUE(allZero(copy.hiddenState));
    EXPECT_TRUE(allZero(copy.cellState));
    EXPECT_FALSE(state.lastToken);
    EXPECT_FALSE(state.predictorOutput);
    EXPECT_FALSE(state.timeJump);
}

TEST(TdtDecoderStateTests, UpdateTakesOnlyTheArraysPresent) {
    TdtDecoderState state = TdtDecoderState::make(1);
    const MLMultiArray cell = state.cellState;
    const MLMultiArray newHidden({1, 1, 640}, MLMultiArrayDataType::float32);
    // c_out is present but holds an integer instead of an array, so the cell state must keep its
    // old memory while h_out replaces the hidden state.
    const ml::MLDictionaryFeatureProvider output({{"h_out", ml::MLFeatureValue(newHidden)},
                                                  {"c_out", ml::MLFeatureValue(std::int64_t{3})},
                                                  {"decoder", ml::MLFeatureValue(newHidden)}});
    state.update(output);
    EXPECT_EQ(state.hiddenState.dataPointer(), newHidden.dataPointer());
    EXPECT_EQ(state.cellState.dataPointer(), cell.dataPointer());
}

} // namespace
} // namespace kestrune
