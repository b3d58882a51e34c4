/*
 * Checks that feature values and the providers built on them pass multi-arrays along by sharing
 * memory, not by copying elements. An array is wrapped in an MLFeatureValue, placed in a provider
 * under a name, and looked up again. The tests then compare data pointers, since equal contents
 * would not reveal a copy. The two zero-copy providers take a value from one model's outputs and
 * offer it under the input name of the next.
 */
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/ZeroCopyDiarizerFeatureProvider.h"
#include "Kestrune/ML/ZeroCopyFeatureProvider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrune::ml {
namespace {

using testing::ElementsAre;

constexpr auto float32 = MLMultiArrayDataType::float32;

// Gives null both for an absent value and for one that holds no array, so a failed lookup shows up
// as a pointer mismatch instead of dereferencing an empty optional.
const std::byte* memoryOf(const std::optional<MLFeatureValue>& value) {
    return value && value->multiArrayValue() != nullptr ? value->multiArrayValue()->dataPointer()
                                                        : nullptr;
}

TEST(MLFeatureValue, HoldsOneKindOfValue) {
    const MLMultiArray array({2}, float32);
    const MLFeatureValue integer(std::int64_t{42});
    const MLFeatureValue number(0.5);
    const MLFeatureValue text(std::string("hello"));
    const MLFeatureValue multiArray(array);

    EXPECT_EQ(integer.type(), MLFeatureType::int64);
    EXPECT_EQ(integer.int64Value(), 42);
    EXPECT_EQ(integer.multiArrayValue(), nullptr);
    EXPECT_EQ(number.type(), MLFeatureType::float64);
    EXPECT_EQ(number.doubleValue(), 0.5);
    // An accessor for another kind does not throw: it returns 0 here, as the integer above returns
    // null for its array.
    EXPECT_EQ(number.int64Value(), 0);
    EXPECT_EQ(text.type(), MLFeatureType::string);
    EXPECT_EQ(text.stringValue(), "hello");
    EXPECT_EQ(multiArray.type(), MLFeatureType::multiArray);
    ASSERT_NE(multiArray.multiArrayValue(), nullptr);
    // Wrapping the array copies the handle, not the elements, so a write through either one is
    // seen by both.
    EXPECT_EQ(multiArray.multiArrayValue()->dataPointer(), array.dataPointer());
    EXPECT_EQ(multiArray.stringValue(), "");
}

TEST(MLDictionaryFeatureProvider, ListsItsNamesAndHandsOutItsValues) {
    const MLMultiArray audio({4}, float32);
    const MLDictionaryFeatureProvider provider(
        {{"audio", MLFeatureValue(audio)}, {"length", MLFeatureValue(std::int64_t{4})}});

    EXPECT_THAT(provider.featureNames(), ElementsAre("audio", "length"));
    EXPECT_EQ(memoryOf(provider.featureValue("audio")), audio.dataPointer());
    EXPECT_EQ(provider.featureValue("length")->int64Value(), 4);
    // An unknown name is an ordinary result that callers must test for, not an exception.
    EXPECT_EQ(provider.featureValue("missing"), std::nullopt);
}

TEST(ZeroCopyFeatureProvider, ChainsAnOutputIntoTheNextInputWithoutCopying) {
    const MLMultiArray encoded({1, 1024}, float32);
    const MLDictionaryFeatureProvider outputs(
        {{"encoder_output", MLFeatureValue(encoded)}, {"length", MLFeatureValue(std::int64_t{1})}});

    // The value found as "encoder_output" is offered again as "encoder_input". The other output,
    // "length", is not carried over.
    const std::optional<ZeroCopyFeatureProvider> chained =
        ZeroCopyFeatureProvider::chain(outputs, "encoder_output", "encoder_input");

    ASSERT_TRUE(chained.has_value());
    EXPECT_THAT(chained->featureNames(), ElementsAre("encoder_input"));
    EXPECT_EQ(memoryOf(chained->featureValue("encoder_input")), encoded.dataPointer());
    // Without the named output there is nothing to chain, so no provider comes back at all.
    EXPECT_EQ(ZeroCopyFeatureProvider::chain(outputs, "missing", "encoder_input"), std::nullopt);
}

TEST(ZeroCopyDiarizerFeatureProvider, ChainsIntoTheAdditionalFeatures) {
    const MLMultiArray embeddings({1, 256}, float32);
    // Same shape and type as the embeddings, so the data pointer is what tells the two arrays
    // apart below.
    const MLMultiArray stale({1, 256}, float32);
    const MLMultiArray mask({1, 3}, float32);
    const MLDictionaryFeatureProvider outputs({{"embeddings", MLFeatureValue(embeddings)}});

    // The additional features already hold an "input". The chained output must replace it, or the
    // model would run on the stale array.
    const std::optional<ZeroCopyDiarizerFeatureProvider> chained =
        ZeroCopyDiarizerFeatureProvider::chain(
            outputs, "embeddings", "input",
            {{"input", MLFeatureValue(stale)}, {"mask", MLFeatureValue(mask)}});

    ASSERT_TRUE(chained.has_value());
    EXPECT_THAT(chained->featureNames(), ElementsAre("input", "mask"));
    EXPECT_EQ(memoryOf(chained->featureValue("input")), embeddings.dataPointer());
    EXPECT_EQ(memoryOf(chained->featureValue("mask")), mask.dataPointer());
    EXPECT_EQ(ZeroCopyDiarizerFeatureProvider::chain(outputs, "missing", "input", {}),
              std::nullopt);
}

TEST(ZeroCopyDiarizerFeatureProvider, BatchesPairWaveformsWithMasks) {
    // Three waveforms meet two masks: pairs are formed by index and stop at the shorter list, so
    // the third waveform is left out.
    const std::vector<MLMultiArray> waveforms{MLMultiArray({160000}, float32),
                                              MLMultiArray({160000}, float32),
                                              MLMultiArray({160000}, float32)};
    const std::vector<MLMultiArray> masks{MLMultiArray({3, 589}, float32),
                                          MLMultiArray({3, 589}, float32)};

    const std::vector<ZeroCopyDiarizerFeatureProvider> batch =
        ZeroCopyDiarizerFeatureProvider::batchProvider(waveforms, masks);

    // This has to be fatal, because the loop indexes both source lists by the batch's size and a
    // third entry would read past the masks.
    ASSERT_EQ(batch.size(), 2u);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        // ElementsAre compares order too: the names come back alphabetically, "mask" before
        // "waveform".
        EXPECT_THAT(batch[i].featureNames(), ElementsAre("mask", "waveform"));
        EXPECT_EQ(memoryOf(batch[i].featureValue("waveform")), waveforms[i].dataPointer());
        EXPECT_EQ(memoryOf(batch[i].featureValue("mask")), masks[i].dataPointer());
    }
    EXPECT_TRUE(ZeroCopyDiarizerFeatureProvider::batchProvider({}, masks).empty());
}

} // namespace
} // namespace kestrune::ml
