/*
 * Drives SpeakerManager through its public calls: embeddings go in through assignSpeaker, which
 * joins them to the nearest stored speaker or founds a new one, and the tests then read back the
 * stored speakers, the id counter and the log. The shared fixture supplies the manager, its two
 * distance thresholds and a clock that a test advances by hand, so timestamps can be compared
 * exactly. Vectors on unit axes, or at an angle between two axes, keep distances easy to work out:
 * 1 between different axes, 1 - cos(angle) otherwise. Call order matters inside a test, because
 * ids follow creation order and log lines are checked by position.
 */
#include "Kestrune/Diarizer/Clustering/SpeakerUtilities.h"
#include "Kestrune/Diarizer/Offline/Core/VDSPOperations.h"
#include "Kestrune/Shared/Text/FloatText.h"
#include "SpeakerManagerFixture.h"

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

using namespace std::chrono_literals;
namespace Embeddings = test::TestEmbeddings;
using Line = std::pair<LogLevel, std::string>;

// Lookups report this distance when no speaker is comparable or near enough, so it goes together
// with an empty id.
constexpr float infinity = std::numeric_limits<float>::infinity();

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class SpeakerManagerTests : public test::SpeakerManagerFixture {};

// The expected length is 256, so 255 and 257 are the nearest wrong lengths on either side. An
// empty vector is handled like any other wrong length and logged with size 0. A refusal leaves the
// store as it was, hence the count of 1 at the end.
TEST_F(SpeakerManagerTests, EmbeddingsOfAnotherLengthAreRefused) {
    SpeakerManager manager = makeManager();
    ASSERT_TRUE(manager.assignSpeaker(Embeddings::axis(0), 2));
    for (const std::size_t size : {1u, 255u, 257u}) {
        EXPECT_FALSE(manager.assignSpeaker(Embeddings::axis(0, size), 2));
    }
    EXPECT_FALSE(manager.assignSpeaker({}, 2));
    EXPECT_EQ(manager.speakerCount(), 1u);
    // Entry 0 is the line for the speaker created above, so the four refusals start at index 1, in
    // call order.
    const std::vector<Line> recorded = lines();
    EXPECT_EQ(recorded[1], Line(LogLevel::error, "Invalid embedding size: 1"));
    EXPECT_EQ(recorded[2], Line(LogLevel::error, "Invalid embedding size: 255"));
    EXPECT_EQ(recorded[3], Line(LogLevel::error, "Invalid embedding size: 257"));
    EXPECT_EQ(recorded[4], Line(LogLevel::error, "Invalid embedding size: 0"));
}

// 0.5 s is too short to found a speaker and 1.0 s is enough. The refused calls must not use up an
// id, which is why the first stored speaker is still "1" and the counter then stands at 2.
TEST_F(SpeakerManagerTests, FirstSpeakerIsCreatedWhenTheSpeechIsLongEnough) {
    SpeakerManager manager = makeManager();
    EXPECT_FALSE(manager.assignSpeaker(Embeddings::axis(0), 0.5f));
    // NaN compares false with every number, so the duration check must be written in a way that
    // lands NaN on the refusing side. The log shows it as "nans", the text nan followed by the
    // unit s.
    EXPECT_FALSE(manager.assignSpeaker(Embeddings::axis(0), std::nanf("")));
    EXPECT_EQ(manager.speakerCount(), 0u);

    const std::optional<Speaker> created = manager.assignSpeaker(Embeddings::filled(2), 1.0f);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->id, "1");
    EXPECT_EQ(created->name, "Speaker 1");
    EXPECT_EQ(created->duration, 1.0f);
    EXPECT_EQ(created->updateCount, 1);
    EXPECT_EQ(created->createdAt, clock->now());
    EXPECT_EQ(created->updatedAt, clock->now());
    EXPECT_FALSE(created->isPermanent);
    ASSERT_EQ(created->rawEmbeddings.size(), 1u);
    EXPECT_EQ(created->rawEmbeddings[0].timestamp, clock->now());
    // 256 elements of 2 have length sqrt(256 × 4) = 32, so each one normalises to 2 / 32 = 1/16.
    EXPECT_NEAR(created->currentEmbedding[0], 1.0f / 16, 1e-7);
    EXPECT_EQ(manager.getSpeaker("1")->currentEmbedding, created->currentEmbedding);
    EXPECT_EQ(manager.nextSpeakerId(), 2);
    EXPECT_EQ(manager.highestSpeakerId(), 1);
    // The whole log is compared, so an unexpected extra line fails the test as well. The distance
    // is inf because there was no stored speaker to measure against.
    EXPECT_EQ(lines(),
              (std::vector<Line>{
                  {LogLevel::debug, "Audio segment too short (0.5s) to create new speaker"},
                  {LogLevel::debug, "Audio segment too short (nans) to create new speaker"},
                  {LogLevel::info, "Created new speaker 1 (distance to closest: inf)"},
              }));
}

// Pins down the two sides of the boundary: lookups accept a distance equal to the threshold, while
// assignment needs one strictly below it. The same query therefore finds speaker 1 and, a moment
// later, founds speaker 2.
TEST_F(SpeakerManagerTests, ADistanceEqualToTheThresholdMatchesOnlyInLookups) {
    SpeakerManager manager = makeManager();
    manager.assignSpeaker(Embeddings::axis(0), 2);
    // Orthogonal unit vectors: normalising leaves the query as it is, so the
    // database measures exactly the distance computed here, 1.
    const std::vector<float> query = Embeddings::axis(1);
    const float distance =
        SpeakerUtilities::cosineDistance(query, manager.getSpeaker("1")->currentEmbedding);
    ASSERT_EQ(distance, 1.0f);
    // The threshold is a plain public field that later calls read, so setting it here is enough to
    // put the query exactly on the boundary.
    manager.speakerThreshold = distance;

    const SpeakerManager::SpeakerMatch match = manager.findSpeaker(query);
    EXPECT_EQ(match.id, "1");
    EXPECT_EQ(match.distance, distance);
    EXPECT_EQ(manager.findMatchingSpeakers(query),
              (std::vector<SpeakerManager::SpeakerDistance>{{"1", distance}}));
    // nextafter gives the largest float below 1, so the speaker at distance 1 falls outside by the
    // smallest possible step. The result then carries infinity, not the distance that was
    // measured.
    EXPECT_FALSE(manager.findSpeaker(query, std::nextafter(distance, 0.0f)).id);
    EXPECT_EQ(manager.findSpeaker(query, std::nextafter(distance, 0.0f)).distance, infinity);

    const std::optional<Speaker> assigned = manager.assignSpeaker(query, 2);
    ASSERT_TRUE(assigned);
    EXPECT_EQ(assigned->id, "2");
    EXPECT_EQ(lines().back(),
              Line(LogLevel::info, "Created new speaker 2 (distance to closest: " +
                                       FloatText::shortestWithFraction(distance) + ")"));
}

// The fourth argument of assignSpeaker replaces the stored threshold for one call. With 0.3 the
// query at 0.378 is too far from speaker 1 and founds speaker 2.
TEST_F(SpeakerManagerTests, PerCallThresholdOverridesTheStoredOneForThatCallOnly) {
    SpeakerManager manager = makeManager();
    manager.assignSpeaker(Embeddings::axis(0), 2);
    // Distance 1 - cos(0.9) ≈ 0.378: within 0.84, beyond 0.3.
    const std::vector<float> query = Embeddings::unitAt(0, 1, 0.9);
    // A copy takes the strict call, so the untouched manager can show what the same query does
    // under the stored threshold alone.
    SpeakerManager strict = manager;
    EXPECT_EQ(strict.assignSpeaker(query, 2, 1.0f, 0.3f)->id, "2");
    EXPECT_EQ(strict.speakerThreshold, speakerThreshold);
    // Under the stored threshold both speakers are within reach, speaker 1 at 0.378 and speaker 2
    // at about 0. The nearer one wins, so the answer is "2" again but no third speaker appears.
    EXPECT_EQ(strict.assignSpeaker(query, 2)->id, "2");
    EXPECT_EQ(manager.assignSpeaker(query, 2)->id, "1");
    EXPECT_EQ(manager.speakerCount(), 1u);
}

// Two limits decide what a match does. Below the embedding threshold, the new vector joins the
// history, the stored embedding is recomputed and the update count rises. Between that and the
// speaker threshold, only the duration and the update time change.
TEST_F(SpeakerManagerTests, CloseMatchesRefineFartherOnesOnlyAddTime) {
    SpeakerManager manager = makeManager();
    const Speaker created = *manager.assignSpeaker(Embeddings::axis(0), 2);
    clock->advance(10s);

    // 1 - cos(1.0) ≈ 0.46: a match (below 0.84) and close enough to refine (below 0.56).
    const Speaker refined = *manager.assignSpeaker(Embeddings::unitAt(0, 1, 1.0), 3);
    EXPECT_EQ(refined.id, "1");
    EXPECT_EQ(refined.updateCount, 2);
    EXPECT_EQ(refined.rawEmbeddings.size(), 2u);
    EXPECT_EQ(refined.duration, 5);
    EXPECT_EQ(refined.updatedAt, clock->now());
    EXPECT_NE(refined.currentEmbedding, created.currentEmbedding);
    // The mean of e0 and the new vector, then 0.9 of it against 0.1 of the new one.
    const std::vector<float> newVector = Embeddings::unitAt(0, 1, 1.0);
    std::vector<float> mean(256, 0);
    for (std::size_t index = 0; index < 256; ++index) {
        mean[index] = (Embeddings::axis(0)[index] + newVector[index]) / 2;
    }
    // In the plane of axes 0 and 1 the mean of angles 0 and 1.0 normalises to angle 0.5, about
    // (0.878, 0.479). Blending in 0.1 of (0.540, 0.841) and normalising again gives about (0.853,
    // 0.521), an angle near 0.55.
    mean = VDSPOperations::l2Normalize(mean);
    std::vector<float> expected(256, 0);
    for (std::size_t index = 0; index < 256; ++index) {
        expected[index] = 0.9f * mean[index] + 0.1f * newVector[index];
    }
    expected = VDSPOperations::l2Normalize(expected);
    EXPECT_NEAR(refined.currentEmbedding[0], expected[0], 1e-6);
    EXPECT_NEAR(refined.currentEmbedding[1], expected[1], 1e-6);

    clock->advance(10s);
    // About 1.25 radians from the refined embedding: matched, not refined.
    const std::vector<float> farther = Embeddings::unitAt(0, 1, 1.8);
    const float distance = SpeakerUtilities::cosineDistance(farther, refined.currentEmbedding);
    // Guards for the test itself: the distance, about 0.69, must lie between the two limits, or
    // the checks below would not be testing the case of a match without refinement.
    ASSERT_GE(distance, embeddingThreshold);
    ASSERT_LT(distance, speakerThreshold);
    const Speaker touched = *manager.assignSpeaker(farther, 1.5f);
    EXPECT_EQ(touched.id, "1");
    EXPECT_EQ(touched.updateCount, 2);
    EXPECT_EQ(touched.rawEmbeddings, refined.rawEmbeddings);
    EXPECT_EQ(touched.currentEmbedding, refined.currentEmbedding);
    // 2 + 3 from the first two calls, plus 1.5 from this one.
    EXPECT_EQ(touched.duration, 6.5f);
    EXPECT_EQ(touched.updatedAt, clock->now());
    EXPECT_EQ(touched.createdAt, created.createdAt);
}

// A zero vector has no direction, so its distance to anything is infinite, even to another zero
// vector. Two silent embeddings therefore found two speakers instead of joining one.
TEST_F(SpeakerManagerTests, SilentEmbeddingsNeverMatchButMayFoundASpeaker) {
    SpeakerManager manager = makeManager();
    const Speaker first = *manager.assignSpeaker(Embeddings::filled(0), 2);
    EXPECT_EQ(first.currentEmbedding, Embeddings::filled(0));
    // The speaker exists with a zero main embedding, but its history stays empty because a vector
    // without energy is not recorded there.
    EXPECT_TRUE(first.rawEmbeddings.empty());
    const Speaker second = *manager.assignSpeaker(Embeddings::filled(0), 2);
    EXPECT_EQ(second.id, "2");
    EXPECT_EQ(manager.findSpeaker(Embeddings::filled(0)).distance, infinity);
    // 2 is the largest finite cosine distance, so even the widest useful threshold keeps silent
    // embeddings out.
    EXPECT_TRUE(manager.findMatchingSpeakers(Embeddings::filled(0), 2.0f).empty());
}

TEST_F(SpeakerManagerTests, NonFiniteEmbeddingsNeverMatchAnyone) {
    SpeakerManager manager = makeManager();
    manager.assignSpeaker(Embeddings::axis(0), 2);
    std::vector<float> withNan = Embeddings::axis(0);
    withNan[5] = std::nanf("");
    std::vector<float> withInfinity = Embeddings::axis(0);
    withInfinity[5] = infinity;
    // Incomparable, so each founds a speaker of its own when long enough.
    EXPECT_EQ(manager.assignSpeaker(withNan, 2)->id, "2");
    EXPECT_EQ(manager.assignSpeaker(withInfinity, 2)->id, "3");
    // Matching nobody does not lift the minimum duration: 0.5 s still creates nothing.
    EXPECT_FALSE(manager.assignSpeaker(withNan, 0.5f));
    // The stored non-finite speakers never attract a clean embedding.
    const Speaker first = *manager.assignSpeaker(Embeddings::axis(0), 2);
    EXPECT_EQ(first.id, "1");
    // The match refines speaker 1, yet the mean and the blend of two equal unit vectors give that
    // vector back. A NaN or infinity leaking in from speakers 2 and 3 would show up here.
    EXPECT_EQ(first.currentEmbedding, Embeddings::axis(0));
    EXPECT_EQ(manager.findMatchingSpeakers(Embeddings::axis(0), 2.0f).size(), 1u);
}

// The counter moves only forward on removal, so the gap left by "2" is not filled. Reusing the id
// would let results stored under it point at a different person.
TEST_F(SpeakerManagerTests, RemovedIdsAreNeverHandedOutAgain) {
    SpeakerManager manager = makeManager();
    for (std::size_t axis = 0; axis < 3; ++axis) {
        manager.assignSpeaker(Embeddings::axis(axis), 2);
    }
    manager.removeSpeaker("2", true);
    EXPECT_EQ(manager.assignSpeaker(Embeddings::axis(7), 2)->id, "4");
}

// Ids are strings, so "10" sorts before "2". The twelve axes are at distance 1 from each other,
// beyond the threshold of 0.84, so each founds its own speaker.
TEST_F(SpeakerManagerTests, IdsListInPlainStringOrder) {
    SpeakerManager manager = makeManager();
    for (std::size_t axis = 0; axis < 12; ++axis) {
        manager.assignSpeaker(Embeddings::axis(axis), 2);
    }
    const std::vector<std::string> expected = {"1", "10", "11", "12", "2", "3",
                                               "4", "5",  "6",  "7",  "8", "9"};
    EXPECT_EQ(manager.speakerIds(), expected);
    // Despite its name this call returns ids, not display names such as "Speaker 1".
    EXPECT_EQ(manager.getCurrentSpeakerNames(), expected);
    std::vector<std::string> listed;
    for (const Speaker& speaker : manager.getSpeakerList()) {
        listed.push_back(speaker.id);
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(manager.getAllSpeakers().size(), 12u);
}

// assignSpeaker accepts a confidence and a new name, but neither affects the id or the name
// stored. This holds on creation and, with the last call, on a match.
TEST_F(SpeakerManagerTests, ConfidenceAndNewNameChangeNothing) {
    SpeakerManager first = makeManager();
    SpeakerManager second = makeManager();
    const Speaker a = *first.assignSpeaker(Embeddings::axis(0), 2, 0.1f, std::nullopt, "Ana");
    const Speaker b = *second.assignSpeaker(Embeddings::axis(0), 2, 0.9f, std::nullopt, "Bo");
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.name, "Speaker 1");
    EXPECT_EQ(b.name, "Speaker 1");
    const Speaker c = *first.assignSpeaker(Embeddings::axis(0), 2, 0.0f, std::nullopt, "Cy");
    EXPECT_EQ(c.name, "Speaker 1");
}

// Copying must duplicate the stored speakers and the counter. If the two managers shared either,
// the permanent flag would show in the original, or its next speaker would not be "2".
TEST_F(SpeakerManagerTests, CopiesEvolveIndependently) {
    SpeakerManager original = makeManager();
    original.assignSpeaker(Embeddings::axis(0), 2);
    SpeakerManager copy = original;
    copy.assignSpeaker(Embeddings::axis(1), 2);
    copy.makeSpeakerPermanent("1");
    EXPECT_EQ(original.speakerCount(), 1u);
    EXPECT_FALSE(original.getSpeaker("1")->isPermanent);
    EXPECT_EQ(original.assignSpeaker(Embeddings::axis(2), 2)->id, "2");
    EXPECT_EQ(copy.speakerCount(), 2u);
}

TEST_F(SpeakerManagerTests, LookupsByEmbeddingAndPredicate) {
    SpeakerManager manager = makeManager();
    manager.assignSpeaker(Embeddings::axis(0), 2);
    manager.assignSpeaker(Embeddings::axis(1), 5);
    // Its distance to speaker 1 is 1 - cos(0.2) ≈ 0.02. The per-call threshold of 0.01 forces a
    // separate speaker where the stored one would have merged them.
    manager.assignSpeaker(Embeddings::unitAt(0, 2, 0.2), 2, 1.0f, 0.01f);
    // Nearest first; speaker 2 at distance 1 is beyond the threshold.
    const auto matches = manager.findMatchingSpeakers(Embeddings::unitAt(0, 2, 0.15));
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].id, "3");
    EXPECT_EQ(matches[1].id, "1");
    EXPECT_LT(matches[0].distance, matches[1].distance);
    EXPECT_EQ(manager.findSpeaker(Embeddings::unitAt(0, 2, 0.15)).id, "3");
    // Lookups take the caller's vector as it is, of any length.
    EXPECT_FALSE(manager.findSpeaker({1, 0}).id);

    EXPECT_EQ(manager.findSpeakers([](const Speaker& speaker) { return speaker.duration > 3; }),
              (std::vector<std::string>{"2"}));
    EXPECT_TRUE(manager.findSpeakers([](const Speaker&) { return false; }).empty());
    EXPECT_TRUE(manager.hasSpeaker("3"));
    EXPECT_FALSE(manager.hasSpeaker("4"));
    EXPECT_FALSE(manager.getSpeaker("4"));
}

// Speaker "b" is stored first and "a" second, with the same embedding. The tie goes to "a" in
// lookups and in assignment, so the result depends on id order and not on insertion order.
TEST_F(SpeakerManagerTests, EqualDistancesKeepTheFirstSpeakerInIdOrder) {
    SpeakerManager manager = makeManager();
    const std::vector<float> shared = Embeddings::axis(0);
    manager.upsertSpeaker("b", std::nullopt, shared, 1, {}, 1, std::nullopt, std::nullopt, false);
    manager.upsertSpeaker("a", std::nullopt, shared, 1, {}, 1, std::nullopt, std::nullopt, false);
    EXPECT_EQ(manager.findSpeaker(shared).id, "a");
    EXPECT_EQ(manager.assignSpeaker(shared, 1)->id, "a");
    const auto matches = manager.findMatchingSpeakers(shared);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].id, "a");
}

// After the counter falls back to 1, ids "1" and "2" are still taken. Creation steps past them to
// "3" and leaves the counter at 4; without that step it would overwrite speaker 1, which the
// embedding check would reveal.
TEST_F(SpeakerManagerTests, CreationSkipsIdsAlreadyStored) {
    SpeakerManager manager = makeManager();
    manager.assignSpeaker(Embeddings::axis(0), 2);
    manager.assignSpeaker(Embeddings::axis(1), 2);
    // Only non-numeric ids accepted: the counter goes back to 1.
    manager.initializeKnownSpeakers({knownSpeaker("guest", 2)}, SpeakerInitializationMode::skip);
    EXPECT_EQ(manager.nextSpeakerId(), 1);
    const Speaker created = *manager.assignSpeaker(Embeddings::axis(3), 2);
    EXPECT_EQ(created.id, "3");
    EXPECT_EQ(manager.getSpeaker("1")->currentEmbedding,
              VDSPOperations::l2Normalize(Embeddings::axis(0)));
    EXPECT_EQ(manager.nextSpeakerId(), 4);
    EXPECT_EQ(manager.speakerCount(), 4u);
}

// Storing the id one below the 64-bit maximum puts the counter at the maximum, and from there
// creation is refused with an error instead of overflowing. The maximum itself can still be stored
// by an explicit upsert.
TEST_F(SpeakerManagerTests, CreationStopsAtTheLargestId) {
    SpeakerManager manager = makeManager();
    manager.upsertSpeaker("9223372036854775806", std::nullopt, Embeddings::axis(0), 1, {}, 1,
                          std::nullopt, std::nullopt, false);
    EXPECT_EQ(manager.nextSpeakerId(), std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(manager.assignSpeaker(Embeddings::axis(1), 2));
    EXPECT_EQ(lines().back(),
              Line(LogLevel::error, "Cannot create a new speaker: no speaker id is left"));
    manager.upsertSpeaker("9223372036854775807", std::nullopt, Embeddings::axis(2), 1, {}, 1,
                          std::nullopt, std::nullopt, false);
    // There is no larger value to move to, so the counter stays put; adding one would overflow a
    // signed integer.
    EXPECT_EQ(manager.nextSpeakerId(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(manager.highestSpeakerId(), std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(manager.assignSpeaker(Embeddings::axis(3), 2));
    EXPECT_EQ(manager.speakerCount(), 2u);
    // Matching still works.
    EXPECT_EQ(manager.assignSpeaker(Embeddings::axis(0), 2)->id, "9223372036854775806");
}

} // namespace
} // namespace kestrune
