#include "Kestrune/ASR/Parakeet/Streaming/EncoderCacheManager.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrune {
namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

bool allZero(const MLMultiArray& array) {
    for (std::int64_t index = 0; index < array.count(); ++index) {
        if (array.value(index) != 0) {
            return false;
        }
    }
    return true;
}

TEST(EncoderCacheManagerTests, InitialCachesAreZeroFilledWithTheirTypes) {
    const EncoderCacheManager::Caches caches =
        EncoderCacheManager::createInitialCaches({{17, 1, 70, 512}, {17, 1, 512, 8}, {1}});

    EXPECT_EQ(caches.channel.shape(), (std::vector<std::int64_t>{17, 1, 70, 512}));
    EXPECT_EQ(caches.channel.count(), 609280);
    EXPECT_EQ(caches.channel.dataType(), MLMultiArrayDataType::float32);
    EXPECT_EQ(caches.time.count(), 69632);
    EXPECT_EQ(caches.time.dataType(), MLMultiArrayDataType::float32);
    EXPECT_EQ(caches.len.shape(), std::vector<std::int64_t>{1});
    EXPECT_EQ(caches.len.dataType(), MLMultiArrayDataType::int32);
    EXPECT_TRUE(allZero(caches.channel));
    EXPECT_TRUE(allZero(caches.time));
    EXPECT_TRUE(allZero(caches.len));
}

TEST(EncoderCacheManagerTests, EachCallMakesNewArrays) {
    const EncoderCacheManager::CacheConfig config{{1, 2}, {1, 3}, {1}};
    EncoderCacheManager::Caches first = EncoderCacheManager::createInitialCaches(config);
    first.channel.setValue(0, 5);
    const EncoderCacheManager::Caches second = EncoderCacheManager::createInitialCaches(config);
    EXPECT_NE(first.channel.dataPointer(), second.channel.dataPointer());
    EXPECT_TRUE(allZero(second.channel));
}

TEST(EncoderCacheManagerTests, ZeroArraysOfEveryType) {
    for (const MLMultiArrayDataType type :
         {MLMultiArrayDataType::float32, MLMultiArrayDataType::int32,
          MLMultiArrayDataType::float16}) {
        const MLMultiArray array = EncoderCacheManager::createZeroArray({2, 3}, type);
        EXPECT_EQ(array.dataType(), type);
        EXPECT_EQ(array.count(), 6);
        EXPECT_TRUE(allZero(array));
    }
}

TEST(EncoderCacheManagerTests, AFailedCreationIsPassedOn) {
    EXPECT_THROW(EncoderCacheManager::createInitialCaches({{1, 2}, {1, -3}, {1}}),
                 std::invalid_argument);
}

TEST(EncoderCacheManagerTests, CachesAreFoundInAnOutputByName) {
    const MLMultiArray channel({1, 2}, MLMultiArrayDataType::float32);
    const MLMultiArray len({1}, MLMultiArrayDataType::int32);
    const ml::MLDictionaryFeatureProvider output({
        {"new_channel_cache", ml::MLFeatureValue(channel)},
        {"new_time_cache", ml::MLFeatureValue(std::int64_t{3})},
        {"new_len", ml::MLFeatureValue(len)},
    });

    const EncoderCacheManager::ExtractedCaches caches =
        EncoderCacheManager::extractCachesFromOutput(output, "new_channel_cache", "new_time_cache",
                                                     "new_len");
    ASSERT_TRUE(caches.channel);
    EXPECT_EQ(caches.channel->dataPointer(), channel.dataPointer());
    EXPECT_FALSE(caches.time) << "an integer is no multi-array";
    ASSERT_TRUE(caches.len);
    EXPECT_EQ(caches.len->dataPointer(), len.dataPointer());

    const EncoderCacheManager::ExtractedCaches missing =
        EncoderCacheManager::extractCachesFromOutput(output, "absent", "new_len", "");
    EXPECT_FALSE(missing.channel);
    EXPECT_TRUE(missing.time);
    EXPECT_FALSE(missing.len);
}

} // namespace
} // namespace kestrune
