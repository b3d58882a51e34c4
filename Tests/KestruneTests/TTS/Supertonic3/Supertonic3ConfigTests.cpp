/*
 * Checks how the four numbers of the Supertonic-3 configuration are read from JSON, written back
 * and defaulted. One test pins the built-in values, one decodes a document with values unlike the
 * defaults and round-trips it, and one feeds in broken documents. Nothing is shared between the
 * tests, so they can run in any order.
 */
#include "Kestrune/TTS/Supertonic3/Supertonic3Config.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kestrune {
namespace {

TEST(Supertonic3ConfigTests, DefaultsAreTheModelsLayout) {
    // Being constexpr, this line also requires defaults() to stay usable at compile time.
    constexpr Supertonic3Config defaults = Supertonic3Config::defaults();
    EXPECT_EQ(defaults.ae.sampleRate, 44100);
    EXPECT_EQ(defaults.ae.baseChunkSize, 512);
    EXPECT_EQ(defaults.ttl.chunkCompressFactor, 6);
    EXPECT_EQ(defaults.ttl.latentDim, 24);
}

TEST(Supertonic3ConfigTests, DecodesTheFourValuesAndIgnoresOtherKeys) {
    const Supertonic3Config config = Supertonic3Config::decode(R"({
        "tts_version": "v3",
        "ae": {"sample_rate": 24000, "base_chunk_size": 256, "encoder": {"depth": 4}},
        "ttl": {"chunk_compress_factor": 4, "latent_dim": 32, "heads": 8},
        "dp": {"layers": 2}
    })");
    // The initialiser is positional: sample rate, base chunk size, compress factor, latent
    // dimension. Reordering the struct's fields would change what is compared here.
    EXPECT_EQ(config, (Supertonic3Config{{24000, 256}, {4, 32}}));
    EXPECT_EQ(Supertonic3Config::decode(config.encoded()), config);
}

TEST(Supertonic3ConfigTests, RefusesAConfigurationMissingOrMistypingAnyValue) {
    const std::string full = R"("ae": {"sample_rate": 44100, "base_chunk_size": 512})";
    const std::string ttl = R"("ttl": {"chunk_compress_factor": 6, "latent_dim": 24})";
    // Each entry has one defect, such as an absent key, a string, a fraction, zero, a negative
    // number, 2^32, an array in place of an object, or truncated JSON.
    const char* const cases[] = {
        R"({"ae": {"sample_rate": 44100, "base_chunk_size": 512}, "ttl": {"chunk_compress_factor": 6}})",
        R"({"ttl": {"chunk_compress_factor": 6, "latent_dim": 24}})",
        R"({"ae": {"sample_rate": "44100", "base_chunk_size": 512}, "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}})",
        R"({"ae": {"sample_rate": 44100.5, "base_chunk_size": 512}, "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}})",
        R"({"ae": {"sample_rate": 44100, "base_chunk_size": 0}, "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}})",
        R"({"ae": {"sample_rate": 44100, "base_chunk_size": 512}, "ttl": {"chunk_compress_factor": -6, "latent_dim": 24}})",
        R"({"ae": {"sample_rate": 4294967296, "base_chunk_size": 512}, "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}})",
        R"({"ae": [44100, 512], "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}})",
        R"([1, 2, 3])",
        R"({"ae": )",
    };
    for (const char* json : cases) {
        EXPECT_THROW(Supertonic3Config::decode(json), std::runtime_error) << json;
    }
    // The control case: the same values with nothing broken must decode, so the refusals above
    // come from the defects.
    EXPECT_NO_THROW(Supertonic3Config::decode("{" + full + ", " + ttl + "}"));
}

} // namespace
} // namespace kestrune
