/*
 * Tests the stateless helpers under speaker tracking: cosine distance, embedding validation, the
 * assignment rule, speaker creation, and the list operations that add, remove, merge and average
 * observations. The helpers take their input as arguments and hand back new values, with refusals
 * reported through an empty optional, an error text or a reason, often together with a log line.
 * Validation and distance feed the larger helpers, so their handling of zero, NaN and infinite
 * input decides what those do. Log checks go through a recording sink filtered to this category,
 * and some count lines exactly, so a new message in a helper can break them.
 */
#include "Kestrune/Diarizer/Clustering/SpeakerUtilities.h"
#include "Kestrune/Diarizer/Offline/Core/VDSPOperations.h"
#include "Support/ManualWallClock.h"
#include "Support/RecordingLogSink.h"
#include "Support/TestEmbeddings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace kestrune {
namespace {
namespace speakerUtilitiesTests {

using namespace std::chrono_literals;
using test::ManualWallClock;
using test::RecordedLogEntry;
using test::RecordingLogSink;
namespace Embeddings = test::TestEmbeddings;
using Config = SpeakerUtilities::AssignmentConfig;

// The distance for vectors that cannot be compared, and the starting value when there is no
// candidate.
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

class SpeakerUtilitiesTests : public ::testing::Test {
protected:
    // Keeps only this category's entries, so messages from other components do not shift the
    // indexes and counts that the tests rely on. It builds a new list on each call and does not
    // clear the sink.
    std::vector<RecordedLogEntry> lines() const {
        std::vector<RecordedLogEntry> result;
        for (const RecordedLogEntry& entry : logs.sink().entries()) {
            if (entry.category == "SpeakerUtilities") {
                result.push_back(entry);
            }
        }
        return result;
    }

    // Entries run oldest first, one second apart, each on its own axis up to 256. The front is
    // therefore the entry that eviction should remove.
    std::vector<RawEmbedding> history(std::size_t count) const {
        std::vector<RawEmbedding> list;
        for (std::size_t index = 0; index < count; ++index) {
            list.emplace_back(Uuid::random(), Embeddings::axis(index % 256),
                              clock.now() + std::chrono::seconds(index));
        }
        return list;
    }

    // The sink belongs to the fixture, and GoogleTest makes a new fixture for each test, so every
    // test counts from its own log.
    RecordingLogSink::Installation logs = RecordingLogSink::install();
    ManualWallClock clock;
};

// An independent yardstick that accumulates in double and clamps the cosine to [-1, 1] before
// subtracting. It expects vectors of equal length with non-zero magnitude; a zero vector would
// divide 0 by 0.
double referenceCosineDistance(const std::vector<float>& a, const std::vector<float>& b) {
    double dot = 0;
    double aa = 0;
    double bb = 0;
    for (std::size_t index = 0; index < a.size(); ++index) {
        dot += static_cast<double>(a[index]) * b[index];
        aa += static_cast<double>(a[index]) * a[index];
        bb += static_cast<double>(b[index]) * b[index];
    }
    return 1 - std::clamp(dot / std::sqrt(aa * bb), -1.0, 1.0);
}

// The range runs from 0 for the same direction through 1 for a right angle to 2 for the opposite
// one. For {3, 4} and {4, 3} the cosine is 24 / 25, so both forms give 0.04.
TEST_F(SpeakerUtilitiesTests, CosineDistanceOfKnownPairs) {
    const std::vector<float> a = {1, 2, 3};
    const std::vector<float> negated = {-1, -2, -3};
    EXPECT_NEAR(SpeakerUtilities::cosineDistance(a, a), 0, 1e-6);
    EXPECT_EQ(SpeakerUtilities::cosineDistance(a, negated), 2);
    EXPECT_EQ(SpeakerUtilities::cosineDistance(Embeddings::axis(0), Embeddings::axis(1)), 1);
    // Non-unit vectors measure as their normalised forms.
    EXPECT_NEAR(SpeakerUtilities::cosineDistance({3, 4}, {6, 8}), 0, 1e-7);
    EXPECT_NEAR(SpeakerUtilities::cosineDistance({3, 4}, {4, 3}),
                SpeakerUtilities::cosineDistance({0.6f, 0.8f}, {0.8f, 0.6f}), 1e-7);
    EXPECT_TRUE(lines().empty());
}

// A similarity slightly above 1 would give a negative distance, which would break ordering and
// threshold checks. Measuring a vector against itself is where that rounding shows, and 200
// vectors make it likely to occur.
TEST_F(SpeakerUtilitiesTests, CosineDistanceNeverGoesNegative) {
    // Unit-length in 32 bits, so the dot product is used as the similarity;
    // rounding can put it a hair above 1.
    std::mt19937 generator(3);
    for (int round = 0; round < 200; ++round) {
        const std::vector<float> unit = VDSPOperations::l2Normalize(Embeddings::random(generator));
        const float distance = SpeakerUtilities::cosineDistance(unit, unit);
        EXPECT_GE(distance, 0.0f);
        EXPECT_LT(distance, 1e-6f);
    }
}

// Covers two routes to the result: raw vectors, where the magnitudes must be divided out, and unit
// vectors, where the dot product serves directly. Scaling does not change the angle, so both are
// held to the same reference value.
TEST_F(SpeakerUtilitiesTests, CosineDistanceMatchesDoublePrecisionOnRandomPairs) {
    std::mt19937 generator(42);
    for (int round = 0; round < 500; ++round) {
        const std::vector<float> a = Embeddings::random(generator);
        const std::vector<float> b = Embeddings::random(generator);
        EXPECT_NEAR(SpeakerUtilities::cosineDistance(a, b), referenceCosineDistance(a, b), 1e-6);
        const std::vector<float> unitA = VDSPOperations::l2Normalize(a);
        const std::vector<float> unitB = VDSPOperations::l2Normalize(b);
        EXPECT_NEAR(SpeakerUtilities::cosineDistance(unitA, unitB), referenceCosineDistance(a, b),
                    1e-6);
    }
}

// Infinity stands for "cannot be compared", so it fails any finite threshold. Empty or unequal
// lengths are logged as errors, while a zero vector on either side gives a warning.
TEST_F(SpeakerUtilitiesTests, CosineDistanceRefusesIncomparableVectors) {
    EXPECT_EQ(SpeakerUtilities::cosineDistance({}, {}), infinity);
    EXPECT_EQ(SpeakerUtilities::cosineDistance({1, 2}, {1, 2, 3}), infinity);
    EXPECT_EQ(SpeakerUtilities::cosineDistance(Embeddings::filled(0), Embeddings::axis(0)),
              infinity);
    EXPECT_EQ(SpeakerUtilities::cosineDistance(Embeddings::axis(0), Embeddings::filled(0)),
              infinity);
    // Taken before the NaN and infinity cases, so the count of four covers just the calls above.
    const std::vector<RecordedLogEntry> recorded = lines();
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[0].level, LogLevel::error);
    EXPECT_EQ(recorded[0].message, "Invalid embeddings: a.count=0, b.count=0");
    EXPECT_EQ(recorded[1].level, LogLevel::error);
    EXPECT_EQ(recorded[1].message, "Invalid embeddings: a.count=2, b.count=3");
    for (const std::size_t index : {2u, 3u}) {
        EXPECT_EQ(recorded[index].level, LogLevel::warning);
        EXPECT_EQ(recorded[index].message, "Zero magnitude embedding detected");
    }
    std::vector<float> withNan = Embeddings::axis(0);
    withNan[3] = notANumber;
    EXPECT_EQ(SpeakerUtilities::cosineDistance(withNan, Embeddings::axis(0)), infinity);
    std::vector<float> withInfinity = Embeddings::axis(0);
    withInfinity[3] = infinity;
    // Tested with isnan because NaN is not equal even to itself. Callers must therefore not assume
    // that an unusable pair always yields infinity.
    EXPECT_TRUE(std::isnan(SpeakerUtilities::cosineDistance(withInfinity, withInfinity)));
}

// The order is emptiness, then magnitude, then finiteness, and the messages show which check
// stopped each vector. Magnitude has to exceed the minimum, so 0.1 against 0.1 is refused.
TEST_F(SpeakerUtilitiesTests, ValidationChecksInItsOrder) {
    std::vector<float> atMinimum(256, 0);
    atMinimum[0] = 0.1f;
    std::vector<float> withInfinity = Embeddings::axis(0);
    withInfinity[1] = infinity;
    std::vector<float> withNan = Embeddings::axis(0);
    withNan[1] = notANumber;
    EXPECT_FALSE(SpeakerUtilities::validateEmbedding({}, 0.1f));
    EXPECT_FALSE(SpeakerUtilities::validateEmbedding(atMinimum, 0.1f));
    // An infinite element makes the magnitude infinite, which clears the minimum, so the later
    // finiteness check is the one that catches it. NaN already fails the magnitude comparison and
    // is logged as low magnitude.
    EXPECT_FALSE(SpeakerUtilities::validateEmbedding(withInfinity, 0.1f));
    EXPECT_FALSE(SpeakerUtilities::validateEmbedding(withNan, 0.1f));
    // 256 elements of 0.01 have length 16 × 0.01 = 0.16, above the minimum although each element
    // is small.
    EXPECT_TRUE(SpeakerUtilities::validateEmbedding(Embeddings::filled(0.01f), 0.1f));
    const std::vector<RecordedLogEntry> recorded = lines();
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[0].level, LogLevel::error);
    EXPECT_EQ(recorded[0].message, "Empty embedding");
    EXPECT_EQ(recorded[1].level, LogLevel::warning);
    EXPECT_EQ(recorded[1].message, "Low magnitude embedding: 0.1");
    EXPECT_EQ(recorded[2].level, LogLevel::error);
    EXPECT_EQ(recorded[2].message, "Embedding contains NaN or Inf");
    EXPECT_EQ(recorded[3].message, "Low magnitude embedding: nan");
}

// Each row gives a distance and duration with the expected decision. A very near match is assigned
// whatever its duration; otherwise the distance is checked before the duration. Updating is a
// separate question that needs both a near distance and a long segment.
TEST_F(SpeakerUtilitiesTests, AssignmentRuleWithThePresets) {
    struct Case {
        float distance;
        float duration;
        // A reference to the preset, not a copy; the presets must outlive the table.
        const Config& config;
        bool assign;
        bool update;
        const char* reason;
    };
    // The rows step across the limits: 0.45 still updates and 0.46 does not, while 0.65 is already
    // too far because that limit is exclusive. At 0.65 and 0.5 s both checks would fail, and the
    // distance is the reason given. 0.6 passes the distance check with the macOS preset but not
    // with the iOS one, whose limit is 0.55.
    const Case cases[] = {
        {0.19f, 0.1f, Config::macOS, true, false, "Very high confidence match"},
        {0.19f, 4.0f, Config::macOS, true, true, "Very high confidence match"},
        {0.5f, 1.0f, Config::macOS, true, false, "Sufficient confidence and duration"},
        {0.45f, 4.0f, Config::macOS, true, true, "Sufficient confidence and duration"},
        {0.46f, 4.0f, Config::macOS, true, false, "Sufficient confidence and duration"},
        {0.6f, 0.5f, Config::macOS, false, false, "Duration too short"},
        {0.65f, 0.5f, Config::macOS, false, false, "Distance too far"},
        {0.65f, 10.0f, Config::macOS, false, false, "Distance too far"},
        {0.6f, 1.0f, Config::iOS, false, false, "Distance too far"},
        {0.5f, 1.0f, Config::iOS, true, false, "Sufficient confidence and duration"},
        {notANumber, 10.0f, Config::macOS, false, false, "Duration too short"},
    };
    for (const Case& c : cases) {
        const SpeakerUtilities::AssignmentDecision decision =
            SpeakerUtilities::shouldAssignSpeaker(c.distance, c.duration, c.config);
        EXPECT_EQ(decision.shouldAssign, c.assign) << c.distance << " " << c.duration;
        EXPECT_EQ(decision.shouldUpdate, c.update) << c.distance << " " << c.duration;
        EXPECT_EQ(decision.reason, c.reason) << c.distance << " " << c.duration;
        // For a NaN distance the confidence cannot be compared with ==, since NaN equals nothing.
        // That row checks only the decision and its reason.
        if (!std::isnan(c.distance)) {
            EXPECT_EQ(decision.confidence, 1 - c.distance);
        }
    }
    EXPECT_FLOAT_EQ(SpeakerUtilities::shouldAssignSpeaker(0.19f, 0.1f, Config::macOS).confidence,
                    0.81f);
    EXPECT_EQ(Config::current, Config::macOS);
    // In order: the distance limit for assigning, the distance limit for updating, the seconds
    // needed to update and the seconds needed to assign. The two presets differ only in the first
    // value.
    EXPECT_EQ(Config::macOS, (Config{0.65f, 0.45f, 4.0f, 1.0f}));
    EXPECT_EQ(Config::iOS, (Config{0.55f, 0.45f, 4.0f, 1.0f}));
}

// With no candidates the result has no speaker and an infinite distance. The silent candidate
// comes first on purpose: its infinite distance must not win just by being seen first. "a" and "b"
// tie at 1 - cos(0.3) ≈ 0.045, and the earlier one is kept.
TEST_F(SpeakerUtilitiesTests, ClosestSpeakerIsTheFirstOfTheNearest) {
    EXPECT_FALSE(SpeakerUtilities::findClosestSpeaker(Embeddings::axis(0), {}).speaker);
    EXPECT_EQ(SpeakerUtilities::findClosestSpeaker(Embeddings::axis(0), {}).distance, infinity);
    const std::vector<Speaker> candidates = {
        Speaker("silent", std::nullopt, Embeddings::filled(0), 0, std::nullopt, std::nullopt, false,
                clock),
        Speaker("far", std::nullopt, Embeddings::axis(1), 0, std::nullopt, std::nullopt, false,
                clock),
        Speaker("a", std::nullopt, Embeddings::unitAt(0, 2, 0.3), 0, std::nullopt, std::nullopt,
                false, clock),
        Speaker("b", std::nullopt, Embeddings::unitAt(0, 2, 0.3), 0, std::nullopt, std::nullopt,
                false, clock),
    };
    const SpeakerUtilities::ClosestSpeaker closest =
        SpeakerUtilities::findClosestSpeaker(Embeddings::axis(0), candidates);
    ASSERT_TRUE(closest.speaker);
    EXPECT_EQ(closest.speaker->id, "a");
    EXPECT_NEAR(closest.distance, 1 - std::cos(0.3), 1e-6);
}

// The result is a variant holding either an error text or the creation parameters, and std::get
// throws if the other one is present. Duration is checked first, so 2.5 s with a silent vector
// reports the duration. Exactly 4.0 s is enough.
TEST_F(SpeakerUtilitiesTests, CreationValidatesDurationThenEmbedding) {
    const auto tooShort = SpeakerUtilities::validateSpeakerCreation(
        "5", std::nullopt, 3.9f, Embeddings::axis(0), Config::macOS, clock);
    EXPECT_EQ(std::get<std::string>(tooShort), "Duration 3.9 < minimum 4.0");
    const auto alsoShort = SpeakerUtilities::validateSpeakerCreation(
        "5", std::nullopt, 2.5f, Embeddings::filled(0), Config::macOS, clock);
    EXPECT_EQ(std::get<std::string>(alsoShort), "Duration 2.5 < minimum 4.0");
    const auto weak = SpeakerUtilities::validateSpeakerCreation(
        "5", std::nullopt, 4.0f, Embeddings::filled(0), Config::macOS, clock);
    EXPECT_EQ(std::get<std::string>(weak), "Invalid embedding: failed quality checks");

    // {0, 3, 4} has length 5, so the second element is stored as 0.6. The missing name becomes
    // "Speaker " plus the id.
    const auto valid = SpeakerUtilities::validateSpeakerCreation("5", std::nullopt, 4.0f, {0, 3, 4},
                                                                 Config::macOS, clock);
    const auto& params = std::get<SpeakerUtilities::SpeakerCreationParams>(valid);
    EXPECT_EQ(params.id, "5");
    EXPECT_EQ(params.name, "Speaker 5");
    EXPECT_EQ(params.duration, 4.0f);
    EXPECT_FLOAT_EQ(params.embedding[1], 0.6f);
    EXPECT_EQ(params.createdAt, clock.now());
    EXPECT_EQ(params.updatedAt, clock.now());
}

// Builds the speaker from the validated parameters and returns nothing when validation fails. The
// history starts empty: the embedding becomes the main one without being recorded as an
// observation.
TEST_F(SpeakerUtilitiesTests, CreateSpeakerNamesAfterTheIdOrLogsTheFailure) {
    const std::optional<Speaker> created =
        SpeakerUtilities::createSpeaker("9", std::nullopt, 5, {0, 3, 4}, Config::macOS, clock);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name, "Speaker 9");
    EXPECT_EQ(created->updateCount, 1);
    EXPECT_TRUE(created->rawEmbeddings.empty());
    EXPECT_FALSE(created->isPermanent);
    EXPECT_FLOAT_EQ(created->currentEmbedding[2], 0.8f);
    // A single-element vector is accepted, so creation here does not insist on 256 elements.
    EXPECT_EQ(SpeakerUtilities::createSpeaker("9", "Ana", 5, {1}, Config::macOS, clock)->name,
              "Ana");

    std::vector<float> low(256, 0);
    low[0] = 0.05f;
    EXPECT_FALSE(SpeakerUtilities::createSpeaker("9", std::nullopt, 5, low, Config::macOS, clock));
    // The failure leaves two lines, the validator's warning with the magnitude and then the
    // creation error. The successful calls above logged nothing, which the exact count confirms.
    const std::vector<RecordedLogEntry> recorded = lines();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].level, LogLevel::warning);
    EXPECT_EQ(recorded[0].message, "Low magnitude embedding: 0.05");
    EXPECT_EQ(recorded[1].level, LogLevel::error);
    EXPECT_EQ(recorded[1].message,
              "Failed to create speaker: Invalid embedding: failed quality checks");
}

// Both inputs are normalised before blending, so their lengths carry no weight: {2, 0} and {0, 5}
// mix as (1, 0) and (0, 1). Blending them as given would lean towards the longer vector.
TEST_F(SpeakerUtilitiesTests, UpdateEmbeddingBlendsUnitVectors) {
    const std::optional<std::vector<float>> blended =
        SpeakerUtilities::updateEmbedding({2, 0}, {0, 5}, 0.5f);
    ASSERT_TRUE(blended);
    EXPECT_NEAR((*blended)[0], std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR((*blended)[1], std::sqrt(0.5f), 1e-6);
    EXPECT_FALSE(SpeakerUtilities::updateEmbedding({}, {1}, 0.5f));
    EXPECT_FALSE(SpeakerUtilities::updateEmbedding({1, 0}, {1}, 0.5f));
    EXPECT_FALSE(SpeakerUtilities::updateEmbedding({1, 0}, {0, 0}, 0.5f));
    // Counts one message instead of all lines, because a refused call may log from a helper as
    // well.
    std::size_t updateErrors = 0;
    for (const RecordedLogEntry& entry : lines()) {
        updateErrors += entry.message == "Invalid embeddings for update" ? 1 : 0;
    }
    EXPECT_EQ(updateErrors, 3u);
}

// One entry is evicted when the list is at or over capacity, and then the new one is appended,
// normalised. A list of 3 with capacity 2 therefore stays at 3. In these cases recalculation is
// asked for once the result holds at least 3 entries.
TEST_F(SpeakerUtilitiesTests, AddingToAListEvictsAtCapacity) {
    struct Case {
        std::size_t size;
        // Signed, like the parameter it feeds, so a negative capacity can be passed and refused;
        // hence the cast before comparing it with a size.
        std::ptrdiff_t capacity;
        std::size_t expected;
        bool shouldRecalculate;
    };
    for (const Case& c : {Case{50, 50, 50, true}, Case{0, 50, 1, false}, Case{1, 50, 2, false},
                          Case{2, 50, 3, true}, Case{3, 2, 3, true}}) {
        const std::vector<RawEmbedding> list = history(c.size);
        const Uuid segment = Uuid::random();
        const auto result =
            SpeakerUtilities::addRawEmbedding(list, segment, {0, 3, 4}, clock.now(), c.capacity);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->updated.size(), c.expected);
        EXPECT_EQ(result->shouldRecalculate, c.shouldRecalculate);
        EXPECT_EQ(result->updated.back().segmentId, segment);
        EXPECT_FLOAT_EQ(result->updated.back().embedding[1], 0.6f);
        if (c.size >= static_cast<std::size_t>(c.capacity)) {
            EXPECT_EQ(result->updated.front(), list[1]);
        }
        // The caller's list is left alone; the change exists only in the returned copy.
        EXPECT_EQ(list.size(), c.size);
    }
}

// A bad embedding is logged with its segment id, and a fixed UUID lets the text be compared whole.
// Capacities of 0 and -1 are refused even though the embedding is good.
TEST_F(SpeakerUtilitiesTests, AddingRefusesBadEmbeddingsAndCapacitiesBelowOne) {
    const Uuid segment = *Uuid::fromText("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(
        SpeakerUtilities::addRawEmbedding({}, segment, Embeddings::filled(0), clock.now(), 50));
    EXPECT_EQ(lines().back().message,
              "Invalid embedding for segment E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(lines().back().level, LogLevel::warning);
    EXPECT_FALSE(
        SpeakerUtilities::addRawEmbedding({}, segment, Embeddings::axis(0), clock.now(), 0));
    EXPECT_FALSE(SpeakerUtilities::addRawEmbedding(history(2), segment, Embeddings::axis(0),
                                                   clock.now(), -1));
}

// Recalculation is asked for only if something was removed and something is left. Here two
// remaining entries are enough, unlike adding, where a result of two entries does not ask for it.
TEST_F(SpeakerUtilitiesTests, RemovingFromAList) {
    const std::vector<RawEmbedding> one = history(1);
    const auto removed = SpeakerUtilities::removeRawEmbedding(one, one[0].segmentId);
    EXPECT_TRUE(removed.updated.empty());
    EXPECT_EQ(removed.removed, one[0]);
    EXPECT_FALSE(removed.shouldRecalculate);

    const std::vector<RawEmbedding> three = history(3);
    const auto middle = SpeakerUtilities::removeRawEmbedding(three, three[1].segmentId);
    EXPECT_EQ(middle.updated, (std::vector<RawEmbedding>{three[0], three[2]}));
    EXPECT_TRUE(middle.shouldRecalculate);

    // An unknown id returns the list unchanged with nothing in removed, so a caller can tell it
    // from a real removal.
    const auto missing = SpeakerUtilities::removeRawEmbedding(three, Uuid::random());
    EXPECT_EQ(missing.updated, three);
    EXPECT_FALSE(missing.removed);
    EXPECT_FALSE(missing.shouldRecalculate);
}

// Combines adding to the history, blending the main embedding and summing the duration. The list
// holds 50 entries already, so its first one makes room for the new segment, and 10 + 2 gives 12.
TEST_F(SpeakerUtilitiesTests, UpdatingWithASegment) {
    const std::vector<RawEmbedding> list = history(50);
    const Uuid segment = Uuid::random();
    const auto result = SpeakerUtilities::updateSpeakerWithSegment(
        Embeddings::axis(0), list, 10, 2, Embeddings::axis(1), segment, 0.5f, 1, clock);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->updatedRawEmbeddings.size(), 50u);
    EXPECT_EQ(result->updatedRawEmbeddings.front(), list[1]);
    EXPECT_EQ(result->updatedRawEmbeddings.back().segmentId, segment);
    EXPECT_EQ(result->updatedRawEmbeddings.back().timestamp, clock.now());
    ASSERT_TRUE(result->updatedMainEmbedding);
    // Equal weights on axes 0 and 1 give (0.5, 0.5) before normalising, hence sqrt(0.5).
    EXPECT_NEAR((*result->updatedMainEmbedding)[1], std::sqrt(0.5f), 1e-6);
    EXPECT_EQ(result->updatedDuration, 12);
    EXPECT_TRUE(result->shouldRecalculate);

    // A main embedding of another length: the list and duration still come back.
    const auto mismatched = SpeakerUtilities::updateSpeakerWithSegment(
        {1, 0}, {}, 1, 2, Embeddings::axis(1), segment, 0.5f, 1, clock);
    ASSERT_TRUE(mismatched);
    // The blend is optional within an otherwise successful result, so callers must check it before
    // replacing the main embedding.
    EXPECT_FALSE(mismatched->updatedMainEmbedding);
    EXPECT_EQ(mismatched->updatedRawEmbeddings.size(), 1u);
    EXPECT_FALSE(mismatched->shouldRecalculate);
    EXPECT_EQ(lines().back().message, "Invalid embeddings for update");

    // Segments that are too short or have a NaN duration are turned away without a log line. A
    // silent embedding passes the duration check and adds exactly one line when it is refused.
    const std::size_t linesBefore = lines().size();
    EXPECT_FALSE(SpeakerUtilities::updateSpeakerWithSegment(
        Embeddings::axis(0), list, 1, 0.5f, Embeddings::axis(1), segment, 0.5f, 1, clock));
    EXPECT_FALSE(SpeakerUtilities::updateSpeakerWithSegment(
        Embeddings::axis(0), list, 1, notANumber, Embeddings::axis(1), segment, 0.5f, 1, clock));
    EXPECT_EQ(lines().size(), linesBefore);
    EXPECT_FALSE(SpeakerUtilities::updateSpeakerWithSegment(
        Embeddings::axis(0), list, 1, 2, Embeddings::filled(0), segment, 0.5f, 1, clock));
    EXPECT_EQ(lines().size(), linesBefore + 1);
}

// The first list holds whole seconds 0 to 29 and the second the half seconds 0.5 to 29.5. The
// merged list runs newest first from 29.5, and the 50 kept entries reach back to 5.0.
TEST_F(SpeakerUtilitiesTests, MergingListsKeepsTheNewestWithinCapacity) {
    const std::vector<RawEmbedding> first = history(30);
    std::vector<RawEmbedding> second;
    for (int index = 0; index < 30; ++index) {
        second.emplace_back(Uuid::random(), Embeddings::axis(1),
                            clock.now() + std::chrono::milliseconds(500 + 1000 * index));
    }
    const auto merged = SpeakerUtilities::mergeSpeakers(first, 1.5f, second, 2.0f, 50);
    ASSERT_EQ(merged.mergedRaw.size(), 50u);
    for (std::size_t index = 1; index < merged.mergedRaw.size(); ++index) {
        // Strictly greater is right because no two of the 60 times are equal.
        EXPECT_GT(merged.mergedRaw[index - 1].timestamp, merged.mergedRaw[index].timestamp);
    }
    EXPECT_EQ(merged.mergedRaw.front(), second.back());
    EXPECT_EQ(merged.mergedDuration, 3.5f);
    EXPECT_TRUE(merged.newMainEmbedding);

    const auto small = SpeakerUtilities::mergeSpeakers(history(20), 1, history(20), 1, 50);
    EXPECT_EQ(small.mergedRaw.size(), 40u);

    // Capacity 0 keeps no entries, so there is nothing to average and no new embedding, yet the
    // durations are still added.
    const auto none = SpeakerUtilities::mergeSpeakers(first, 1, second, 1, 0);
    EXPECT_TRUE(none.mergedRaw.empty());
    EXPECT_FALSE(none.newMainEmbedding);
    EXPECT_EQ(none.mergedDuration, 2);
}

// The first vector sets the length, and others that differ are left out: {1, 1, 1} is skipped and
// the mean (0.5, 0.5) is normalised to about 0.7071 each. An empty first vector therefore gives no
// result, even when a usable one follows.
TEST_F(SpeakerUtilitiesTests, AveragingUsesTheVectorsAsLongAsTheFirst) {
    const auto average = SpeakerUtilities::averageEmbeddings({{1, 0}, {0, 1}, {1, 1, 1}});
    ASSERT_TRUE(average);
    ASSERT_EQ(average->size(), 2u);
    EXPECT_NEAR((*average)[0], 0.7071f, 1e-4);
    EXPECT_NEAR((*average)[1], 0.7071f, 1e-4);
    EXPECT_FALSE(SpeakerUtilities::averageEmbeddings({}));
    EXPECT_FALSE(SpeakerUtilities::averageEmbeddings({{}, {1}}));
}

} // namespace speakerUtilitiesTests
} // namespace
} // namespace kestrune
