/*
 * Pins four of the default configuration's audio and latent sizes as literal numbers, so a changed
 * default fails here; constexpr also requires defaults() to work at compile time.
 */
#include "Kestrune/TTS/Supertonic3/Supertonic3Config.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(Supertonic3ConfigTests, DefaultsAreTheModelsLayout) {
    constexpr Supertonic3Config defaults = Supertonic3Config::defaults();
    EXPECT_EQ(defaults.ae.sampleRate, 44100);
    EXPECT_EQ(defaults.ae.baseChunkSize, 512);
    EXPECT_EQ(defaults.ttl.chunkCompressFactor, 6);
    EXPECT_EQ(defaults.ttl.latentDim, 24);
}

} // namespace
} // namespace kestrune
