/*
 * Checks how audio levels become bar heights through project, blend, envelope and mirrored. Each
 * test feeds literal levels to one of these functions and hands the result to expectLevels, which
 * compares lengths first and values second. Nothing is shared between tests but the NaN constant,
 * so their order does not matter. Out-of-range and NaN input turns up in each test, because
 * results are expected to stay within 0 to 1.
 */
#include "VelmoraCore/Presentation/AudioLevelProjector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velmora {
namespace {

using Levels = std::vector<float>;

// Comparisons with NaN are false, so a clamp built on them alone would let it through; the rows
// that use it expect it to read as 0.
const float nan = std::numeric_limits<float>::quiet_NaN();

void expectLevels(const Levels& actual, const Levels& expected, const char* name) {
    // A size mismatch returns from this helper only, which keeps the loop from indexing past a
    // shorter result; the calling test goes on with its next row.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_NEAR(actual[index], expected[index], 1e-5) << name << ", bar " << index;
    }
}

TEST(AudioLevelProjectorTests, ProjectReducesAndStretchesToTheBarCount) {
    struct Case {
        const char* name;
        Levels levels;
        int targetCount;
        Levels expected;
    };
    // The expected values fit two steps. A bucket gives 0.22 of its mean plus 0.78 of its peak:
    // {0.2, 0.4} gives 0.066 + 0.312 = 0.378, and {0.6, 0.8} gives 0.778. Smoothing then takes 0.8
    // of a bar and 0.1 of each neighbour, with an edge bar standing in for its absent neighbour:
    // 0.9 * 0.378 + 0.1 * 0.778 = 0.418.
    const Case cases[] = {
        {"two buckets of two, then smoothed", {0.2f, 0.4f, 0.6f, 0.8f}, 2, {0.4180f, 0.7380f}},
        {"five levels in buckets of two; the empty fourth bucket repeats the third",
         {0.1f, 0.3f, 0.5f, 0.7f, 0.9f},
         4,
         {0.318f, 0.6602f, 0.8778f, 0.9f}},
        {"three levels stretched to six repeat the last bar",
         {0.2f, 0.5f, 1.0f},
         6,
         {0.23f, 0.52f, 0.95f, 1.0f, 1.0f, 1.0f}},
        {"levels outside the range and NaN are clamped first",
         {-0.5f, nan, 1.7f, 0.5f},
         4,
         {0.0f, 0.1f, 0.85f, 0.55f}},
        {"a single loud level counts as 1", {1.7f}, 1, {1.0f}},
        {"no levels give zero bars", {}, 3, {0.0f, 0.0f, 0.0f}},
        {"a zero bar count gives nothing", {0.5f}, 0, {}},
        {"a negative bar count gives nothing", {0.5f}, -2, {}},
    };
    for (const Case& c : cases) {
        expectLevels(AudioLevelProjector::project(c.levels, c.targetCount), c.expected, c.name);
    }
}

TEST(AudioLevelProjectorTests, BlendMovesTowardTheTargetByOneFactor) {
    struct Case {
        const char* name;
        Levels previous;
        Levels target;
        float factor;
        Levels expected;
    };
    // With equal lengths a bar becomes previous + (target - previous) * factor, so 0.2 + 0.4 *
    // 0.25 = 0.3. With different lengths there is no bar to pair with, and the factor is ignored.
    const Case cases[] = {
        {"a quarter of the way", {0.2f}, {0.6f}, 0.25f, {0.3f}},
        {"a factor above 1 acts as 1", {0.2f}, {0.6f}, 3.0f, {0.6f}},
        {"a negative factor acts as 0", {0.2f}, {0.6f}, -1.0f, {0.2f}},
        {"a NaN factor acts as 0", {0.2f}, {0.6f}, nan, {0.2f}},
        {"a NaN previous bar starts from 0", {nan}, {0.6f}, 0.25f, {0.15f}},
        {"falling bars move down", {0.8f, 0.4f}, {0.0f, 0.4f}, 0.5f, {0.4f, 0.4f}},
        {"different lengths give the clamped targets",
         {0.2f},
         {1.5f, -1.0f, nan},
         0.25f,
         {1.0f, 0.0f, 0.0f}},
        {"no previous bars give the clamped targets", {}, {0.4f, 2.0f}, 0.25f, {0.4f, 1.0f}},
    };
    for (const Case& c : cases) {
        expectLevels(AudioLevelProjector::blend(c.previous, c.target, c.factor), c.expected,
                     c.name);
    }
}

TEST(AudioLevelProjectorTests, EnvelopeRisesAndFallsAtItsOwnRatesAboveTheFloor) {
    struct Case {
        const char* name;
        Levels previous;
        Levels target;
        float rise;
        float fall;
        float floor;
        Levels expected;
    };
    // The direction picks the factor: 0.2 to 0.6 rises by 0.4 * 0.5 to 0.4, while 0.6 to 0.2 falls
    // by 0.4 * 0.1 to 0.56. The floor applies after the step, so 0.05 falls to 0.045 and is lifted
    // back to 0.05.
    const Case cases[] = {
        {"rising uses the rise factor", {0.2f}, {0.6f}, 0.5f, 0.1f, 0.05f, {0.4f}},
        {"falling uses the fall factor", {0.6f}, {0.2f}, 0.5f, 0.1f, 0.05f, {0.56f}},
        {"falling just above the floor", {0.06f}, {0.0f}, 0.5f, 0.1f, 0.05f, {0.054f}},
        {"never below the floor", {0.05f}, {0.0f}, 0.5f, 0.1f, 0.05f, {0.05f}},
        {"factors above 1 act as 1", {0.2f}, {0.6f}, 4.0f, 0.1f, 0.0f, {0.6f}},
        {"NaN bars read as 0 and end at the floor", {nan}, {nan}, 0.5f, 0.1f, 0.05f, {0.05f}},
        {"different lengths give the targets above the floor",
         {0.3f},
         {nan, 0.01f, 0.7f},
         0.5f,
         0.1f,
         0.05f,
         {0.05f, 0.05f, 0.7f}},
        {"a floor above 1 acts as 1", {}, {0.2f}, 0.5f, 0.1f, 2.0f, {1.0f}},
    };
    for (const Case& c : cases) {
        expectLevels(AudioLevelProjector::envelope(c.previous, c.target, c.rise, c.fall, c.floor),
                     c.expected, c.name);
    }
}

TEST(AudioLevelProjectorTests, MirroredAppendsTheClampedLevelsReversed) {
    // The last level appears twice in the middle, so n levels give 2n bars.
    expectLevels(AudioLevelProjector::mirrored(Levels{0.1f, 1.5f}), {0.1f, 1.0f, 1.0f, 0.1f},
                 "two levels");
    expectLevels(AudioLevelProjector::mirrored(Levels{-1.0f, 0.3f, nan}),
                 {0.0f, 0.3f, 0.0f, 0.0f, 0.3f, 0.0f}, "three levels");
    expectLevels(AudioLevelProjector::mirrored(Levels{}), {}, "no levels");
}

} // namespace
} // namespace velmora
