/*
 * Checks the loop that turns encoder frames into tokens with a prediction network and a joint
 * model. decode takes a frame range and an offset that is added to the reported frames, and it
 * carries the last token and network state into the next call. The checks centre on that carried
 * state: it has to survive a split range, stay untouched by a failure, and return to its start on
 * reset.
 */
#include "Kestrune/ASR/Parakeet/Unified/UnifiedRnntDecoder.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "UnifiedTestModels.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

using Emission = UnifiedRnntDecoder::Emission;
using test::UnifiedTestModels;

// An encoder output [1, 1, count] whose frame t holds t, laid out with a
// padded time stride so the strides must be followed.
ml::MLMultiArray encoderOutput(std::int64_t count) {
    const std::int64_t stride = 2;
    // Memory from new[] needs the array deleter. The trailing parentheses zero the bytes, so the
    // padding reads as 0.
    auto memory = std::shared_ptr<std::byte>(new std::byte[count * stride * sizeof(float)](),
                                             std::default_delete<std::byte[]>());
    // Strides count elements, not bytes. For count 3 the memory reads 0 0 1 0 2 0, so a reader
    // that ignores the stride takes frame 1 for 0.
    ml::MLMultiArray array(memory, count * stride * sizeof(float), {1, 1, count},
                           ml::MLMultiArrayDataType::float32,
                           {count * stride, count * stride, stride});
    for (std::int64_t t = 0; t < count; ++t) {
        array.setValue(t, static_cast<double>(t));
    }
    return array;
}

// The configuration is passed by value, so a test may change its own copy afterwards.
UnifiedRnntDecoder decoderFor(const UnifiedTestModels& models, UnifiedConfig config) {
    return UnifiedRnntDecoder(models.decoder(), models.jointDecision(), config);
}

TEST(UnifiedRnntDecoderTests, EmitsTokensWithGlobalFramesAndCarriedState) {
    const UnifiedTestModels models = UnifiedTestModels::with([](auto& o) {
        o.tokensAt = [](std::int64_t frame) {
            return static_cast<int>(frame % 3);
        };
    });
    UnifiedRnntDecoder decoder = decoderFor(models, UnifiedTestModels::config());
    // The end is exclusive: frames 1 to 5 are decoded and reported as 101 to 105. Ids come from
    // the local frame, so frame 2 gives 8 and 9, while frame 3 gives no token.
    const std::vector<Emission> emissions = decoder.decode(encoderOutput(6), 1, 6, 100);
    // The probability counts the tokens the prediction network consumed
    // before the current decoder output: none for the first emission.
    const std::vector<Emission> expected{{4, 101, 0.0F},    {8, 102, 0.001F},  {9, 102, 0.002F},
                                         {16, 104, 0.003F}, {20, 105, 0.004F}, {21, 105, 0.005F}};
    EXPECT_EQ(emissions, expected);
    // 21 is emitted but not yet fed to the network; the next decode has to begin with it. The
    // state of 6 below counts the start token and 4, 8, 9, 16 and 20.
    EXPECT_EQ(decoder.lastToken(), 21);
    // The stored state is the one before the last token was consumed.
    EXPECT_EQ(decoder.hState().value(0), 6.0);
}

TEST(UnifiedRnntDecoderTests, SplitRangeGivesTheSameEmissions) {
    const UnifiedTestModels models = UnifiedTestModels::with([](auto& o) {
        o.tokensAt = [](std::int64_t frame) {
            return static_cast<int>(frame % 3);
        };
    });
    UnifiedRnntDecoder whole = decoderFor(models, UnifiedTestModels::config());
    UnifiedRnntDecoder split = decoderFor(models, UnifiedTestModels::config());
    const ml::MLMultiArray encoded = encoderOutput(12);
    const std::vector<Emission> once = whole.decode(encoded, 0, 12, 0);
    // The first call ends with token 16 from frame 4 still to be fed. The second call must feed it
    // before frame 5, or its probabilities would differ from those of the whole run.
    std::vector<Emission> parts = split.decode(encoded, 0, 5, 0);
    const std::vector<Emission> rest = split.decode(encoded, 5, 12, 0);
    parts.insert(parts.end(), rest.begin(), rest.end());
    EXPECT_EQ(parts, once);
    EXPECT_EQ(split.lastToken(), whole.lastToken());
}

TEST(UnifiedRnntDecoderTests, SymbolLimitAndEmptyRanges) {
    const UnifiedTestModels models = UnifiedTestModels::with([](auto& o) {
        o.tokensAt = [](std::int64_t) {
            return 100;
        };
    });
    UnifiedConfig config = UnifiedTestModels::config();
    // The test configuration allows 10 symbols per frame, so two frames give 20 tokens.
    UnifiedRnntDecoder decoder = decoderFor(models, config);
    // A joint that never answers blank stops at the limit on every frame.
    EXPECT_EQ(decoder.decode(encoderOutput(3), 0, 2, 0).size(), 20U);
    const std::int32_t last = decoder.lastToken();
    EXPECT_TRUE(decoder.decode(encoderOutput(3), 2, 2, 0).empty());
    EXPECT_EQ(decoder.lastToken(), last);

    // With a limit of 0 no token comes out, and the last token stays at its start value of 1024.
    config.maxSymbolsPerFrame = 0;
    UnifiedRnntDecoder silent = decoderFor(models, config);
    EXPECT_TRUE(silent.decode(encoderOutput(3), 0, 3, 0).empty());
    EXPECT_EQ(silent.lastToken(), 1024);
}

TEST(UnifiedRnntDecoderTests, ProbabilityIsZeroWithoutTokenProb) {
    const UnifiedTestModels models =
        UnifiedTestModels::with([](auto& o) { o.withTokenProb = false; });
    UnifiedRnntDecoder decoder = decoderFor(models, UnifiedTestModels::config());
    // With probabilities present the second emission would carry 0.001, so the 0 shows the
    // fallback.
    const std::vector<Emission> emissions = decoder.decode(encoderOutput(2), 0, 2, 0);
    EXPECT_EQ(emissions, (std::vector<Emission>{{0, 0, 0.0F}, {4, 1, 0.0F}}));
}

TEST(UnifiedRnntDecoderTests, FailuresLeaveTheStateAsItWas) {
    const UnifiedTestModels failing =
        UnifiedTestModels::with([](auto& o) { o.failingJointFrame = 3; });
    UnifiedRnntDecoder decoder = decoderFor(failing, UnifiedTestModels::config());
    ASSERT_EQ(decoder.decode(encoderOutput(5), 0, 2, 0).size(), 2U);
    const double h = decoder.hState().value(0);
    // Frame 2 yields token 8 before frame 3 throws. That progress must be dropped too, so the
    // state may only be stored once the whole range has succeeded.
    EXPECT_ANY_THROW(decoder.decode(encoderOutput(5), 2, 5, 0));
    EXPECT_EQ(decoder.lastToken(), 4);
    EXPECT_EQ(decoder.hState().value(0), h);
    // Retrying before the failing frame continues where the state was.
    EXPECT_EQ(decoder.decode(encoderOutput(5), 2, 3, 0), (std::vector<Emission>{{8, 2, 0.002F}}));

    const UnifiedTestModels noTokenId =
        UnifiedTestModels::with([](auto& o) { o.withTokenId = false; });
    UnifiedRnntDecoder broken = decoderFor(noTokenId, UnifiedTestModels::config());
    try {
        broken.decode(encoderOutput(2), 0, 2, 0);
        ADD_FAILURE() << "decoded";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        EXPECT_EQ(error.message(), "Unified joint decision missing token_id");
    }
    // The very first joint result failed, so the decoder must still look unused: start token and
    // zero state.
    EXPECT_EQ(broken.lastToken(), 1024);
    EXPECT_EQ(broken.hState().value(0), 0.0);
}

TEST(UnifiedRnntDecoderTests, ResetReturnsToZeroStates) {
    const UnifiedTestModels models;
    UnifiedRnntDecoder decoder = decoderFor(models, UnifiedTestModels::config());
    // These emissions carry the probabilities 0, 0.001 and 0.002. Without the reset the second run
    // would begin at 0.003, so the final comparison also proves that the state was cleared.
    const std::vector<Emission> first = decoder.decode(encoderOutput(3), 0, 3, 0);
    decoder.reset();
    EXPECT_EQ(decoder.lastToken(), 1024);
    EXPECT_EQ(decoder.hState().shape(), (std::vector<std::int64_t>{2, 1, 4}));
    EXPECT_EQ(decoder.decode(encoderOutput(3), 0, 3, 0), first);
}

} // namespace
} // namespace kestrune
