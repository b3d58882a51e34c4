/*
 * Checks how PocketTtsMimiKeys finds a decoder's audio output and pairs its state inputs with
 * outputs, going by names and shapes alone. The descriptions are built in memory, so no model is
 * loaded.
 */
#include "Kestrune/TTS/PocketTTS/PocketTtsMimiKeys.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrune {
namespace {
namespace pocketTtsMimiKeysTests {

using Keys = PocketTtsMimiKeys;
using Shape = std::vector<std::int64_t>;
using Features = std::vector<std::pair<std::string, Shape>>;

// The audio output is recognized by this shape, not by its name; the tests call it "audio" or
// "pcm".
const Shape audio{1, 1, 1920};

ml::MLModelDescription decoder(const Features& inputs, const Features& outputs) {
    ml::MLModelDescription description;
    for (const auto& [name, shape] : inputs) {
        description.inputs.push_back({name, ml::MLMultiArrayDataType::float32, shape});
    }
    for (const auto& [name, shape] : outputs) {
        description.outputs.push_back({name, ml::MLMultiArrayDataType::float32, shape});
    }
    return description;
}

std::string failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const Keys::DiscoveryError& error) {
        return error.what();
    }
    return "no error";
}

TEST(PocketTtsMimiKeysTests, SameNameOutputsFirstThenEqualShapesByTrailingNumber) {
    // A shared name wins even when shapes differ: attn0_cache pairs with itself despite {2, 4}
    // against {9}. The other two states share {1, 8, 2} and take the matching outputs by number, 3
    // before 12. The input list does not set that order, as conv0_prev is listed first but gets
    // out_12.
    const Keys keys = Keys::discover(decoder({{"latent", {1, 32}},
                                              {"conv0_prev", {1, 8, 2}},
                                              {"upsample_partial", {1, 8, 2}},
                                              {"attn0_cache", {2, 4}},
                                              {"extra_state", {3}}},
                                             {{"out_12", {1, 8, 2}},
                                              {"attn0_cache", {9}},
                                              {"audio", audio},
                                              {"out_3", {1, 8, 2}},
                                              {"out_7", {3}}}));

    EXPECT_EQ(keys.audioOutput, "audio");
    EXPECT_EQ(keys.stateMapping, (std::vector<Keys::StatePair>{{"upsample_partial", "out_3"},
                                                               {"attn0_cache", "attn0_cache"},
                                                               {"conv0_prev", "out_12"}}));
    // Shapes come from the inputs, hence {2, 4} for attn0_cache. The input extra_state has a shape
    // here but no pair above, although out_7 matches it, and latent appears in neither.
    EXPECT_EQ(keys.stateShapes, (std::map<std::string, Shape>{{"conv0_prev", {1, 8, 2}},
                                                              {"upsample_partial", {1, 8, 2}},
                                                              {"attn0_cache", {2, 4}},
                                                              {"extra_state", {3}}}));
}

TEST(PocketTtsMimiKeysTests, ADecoderWithoutStateHasEmptyMappings) {
    // Two outputs have the audio shape. The first one listed, pcm, is taken and the second is no
    // error.
    const Keys keys =
        Keys::discover(decoder({{"latent", {1, 32}}}, {{"pcm", audio}, {"x", audio}}));
    EXPECT_EQ(keys.audioOutput, "pcm");
    EXPECT_TRUE(keys.stateMapping.empty());
    EXPECT_TRUE(keys.stateShapes.empty());
}

TEST(PocketTtsMimiKeysTests, MissingOutputsAreReported) {
    // The state could be paired by name, so the lack of an audio output is all that can fail.
    EXPECT_EQ(failure([] {
                  Keys::discover(decoder({{"conv0_prev", {1, 2}}}, {{"conv0_prev", {1, 2}}}));
              }),
              "PocketTTS Mimi decoder is missing a [1, 1, 1920] audio output");
    // An output serves one state only: conv0_prev takes out_1, which leaves nothing of shape [1,
    // 2] for conv0_first.
    EXPECT_EQ(failure([] {
                  Keys::discover(decoder({{"conv0_prev", {1, 2}}, {"conv0_first", {1, 2}}},
                                         {{"audio", audio}, {"out_1", {1, 2}}}));
              }),
              "PocketTTS Mimi decoder: no output of shape [1, 2] for state input 'conv0_first'");
}

} // namespace pocketTtsMimiKeysTests
} // namespace
} // namespace kestrune
