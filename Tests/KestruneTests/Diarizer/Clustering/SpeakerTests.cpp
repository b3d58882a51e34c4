/*
 * Tests a single Speaker as a value: how observations enter its history, how the main embedding is
 * recomputed from them, and how two speakers merge, compare and pass through JSON. An observation
 * first has to clear an energy floor; it is then appended, the oldest entry leaving if the history
 * is full, and the main embedding follows as a normalised mean blended with the new vector. Some
 * tests write to public fields directly to reach states that the methods do not produce. Time
 * comes from a hand-driven clock, so an unchanged updatedAt is only meaningful after the clock has
 * been advanced.
 */
#include "Kestrune/Diarizer/Clustering/EmbeddingMath.h"
#include "Kestrune/Diarizer/Clustering/Speaker.h"
#include "Support/ManualWallClock.h"
#include "Support/TestEmbeddings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using test::ManualWallClock;
namespace Embeddings = test::TestEmbeddings;

// Sums in double, so that rounding over 256 squares does not hide a small departure from unit
// length. It serves the JSON test, which needs to see that decoding leaves a vector unnormalised.
float norm(const std::vector<float>& vector) {
    double sum = 0;
    for (const float value : vector) {
        sum += static_cast<double>(value) * value;
    }
    return static_cast<float>(std::sqrt(sum));
}

// GoogleTest builds a new fixture for each test, so clock changes in one test do not reach the
// next.
class SpeakerTests : public ::testing::Test {
protected:
    // The speaker starts on axis 0 with duration 0 and an empty history. Its main embedding is not
    // itself a history entry, so tests that need e0 in the mean add it with addRawEmbedding first.
    Speaker makeSpeaker(const std::string& id = "1") {
        return Speaker(id, "Speaker " + id, Embeddings::axis(0), 0, std::nullopt, std::nullopt,
                       false, clock);
    }

    // Each entry gets a random segment id, so entries with the same vector and time can still be
    // told apart.
    RawEmbedding raw(std::size_t axis, WallClock::TimePoint timestamp) {
        return RawEmbedding(Uuid::random(), Embeddings::axis(axis), timestamp);
    }

    ManualWallClock clock;
};

// Covers the fallbacks for a speaker built without optional values: a fresh UUID as id, the id as
// name, and the clock's time for both dates. The input {3, 4} has length 5 and is stored as (0.6,
// 0.8).
TEST_F(SpeakerTests, NewSpeakerWithoutIdNameOrDates) {
    const Speaker speaker(std::nullopt, std::nullopt, {3, 4}, 0, std::nullopt, std::nullopt, false,
                          clock);
    EXPECT_TRUE(Uuid::fromText(speaker.id));
    EXPECT_EQ(speaker.name, speaker.id);
    EXPECT_EQ(speaker.createdAt, clock.now());
    EXPECT_EQ(speaker.updatedAt, speaker.createdAt);
    EXPECT_EQ(speaker.updateCount, 1);
    EXPECT_TRUE(speaker.rawEmbeddings.empty());
    EXPECT_FALSE(speaker.isPermanent);
    EXPECT_FLOAT_EQ(speaker.currentEmbedding[0], 0.6f);
    EXPECT_FLOAT_EQ(speaker.currentEmbedding[1], 0.8f);
    // Normalising a zero vector must leave it zero; dividing by its length would fill it with NaN.
    const Speaker silent("s", std::nullopt, Embeddings::filled(0), 0, std::nullopt, std::nullopt,
                         false, clock);
    EXPECT_EQ(silent.currentEmbedding, Embeddings::filled(0));
}

// The energy check is strict: a sum of squares equal to 0.01 is still ignored. An ignored
// observation changes nothing, neither history, duration, update count nor update time. An empty
// vector sums to 0 and is refused in the same way.
TEST_F(SpeakerTests, EmbeddingsAtTheEnergyFloorAreIgnored) {
    Speaker speaker = makeSpeaker();
    const Speaker before = speaker;
    // Squares that sum to the floor itself in 32 bits, which is not above it.
    std::vector<float> atFloor(256, 0);
    atFloor[0] = std::nextafter(0.1f, 0.0f);
    atFloor[1] = 3e-5f;
    // Guards the setup: if the sum were to round to a neighbouring float, the test would no longer
    // sit on the boundary.
    ASSERT_EQ(EmbeddingMath::sumOfSquares(atFloor), 0.01f);
    // Without this step an unwanted write to updatedAt would store the same time as before and go
    // unnoticed.
    clock.advance(1s);
    speaker.updateMainEmbedding(2, atFloor, Uuid::random(), 0.9f, clock);
    speaker.addRawEmbedding(RawEmbedding(Uuid::random(), {}, clock.now()), clock);
    EXPECT_EQ(speaker.updateCount, 1);
    EXPECT_EQ(speaker.duration, 0);
    EXPECT_TRUE(speaker.rawEmbeddings.empty());
    EXPECT_EQ(speaker.updatedAt, before.updatedAt);

    std::vector<float> justAbove(256, 0);
    // In 32 bits 0.1 squared rounds to the float just above 0.01, which makes this the closest
    // case on the accepting side.
    justAbove[0] = 0.1f;
    ASSERT_GT(EmbeddingMath::sumOfSquares(justAbove), 0.01f);
    speaker.updateMainEmbedding(2, justAbove, Uuid::random(), 0.9f, clock);
    EXPECT_EQ(speaker.updateCount, 2);
    EXPECT_EQ(speaker.rawEmbeddings.size(), 1u);
    EXPECT_EQ(speaker.duration, 2);
    EXPECT_EQ(speaker.updatedAt, clock.now());
}

// Adding to a full history drops one entry from the front and appends one, so the size does not
// change. A history of 60 stays at 60: it is not trimmed back to 50 on the next addition.
TEST_F(SpeakerTests, HistoryEvictsOnlyItsFirstEntry) {
    for (const std::size_t size : {50u, 60u}) {
        Speaker speaker = makeSpeaker();
        for (std::size_t index = 0; index < size; ++index) {
            // Decoding is the only way past 50; appending directly stands in for it.
            speaker.rawEmbeddings.push_back(raw(index % 256, clock.now()));
        }
        // The ids are copied before the call because the addition shifts the list, and references
        // into it would no longer name the same entries.
        const Uuid first = speaker.rawEmbeddings[0].segmentId;
        const Uuid second = speaker.rawEmbeddings[1].segmentId;
        const RawEmbedding added = raw(3, clock.now());
        speaker.addRawEmbedding(added, clock);
        EXPECT_EQ(speaker.rawEmbeddings.size(), size);
        EXPECT_NE(speaker.rawEmbeddings.front().segmentId, first);
        EXPECT_EQ(speaker.rawEmbeddings.front().segmentId, second);
        EXPECT_EQ(speaker.rawEmbeddings.back(), added);
    }
}

// The fourth argument weights the mean of the history, and its complement weights the new vector.
// The new observation is already in the history when the mean is taken, so it counts in both
// parts.
TEST_F(SpeakerTests, BlendWeightsTheMeanOfTheHistoryAgainstTheNewObservation) {
    Speaker kept = makeSpeaker();
    kept.addRawEmbedding(raw(0, clock.now()), clock);
    kept.updateMainEmbedding(1, Embeddings::axis(1), Uuid::random(), 1.0f, clock);
    // Alpha 1: the normalised mean of e0 and e1.
    EXPECT_NEAR(kept.currentEmbedding[0], std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(kept.currentEmbedding[1], std::sqrt(0.5f), 1e-6);

    Speaker replaced = makeSpeaker();
    replaced.addRawEmbedding(raw(0, clock.now()), clock);
    replaced.updateMainEmbedding(1, {0, 2, 0}, Uuid::random(), 0.0f, clock);
    // Alpha 0 would blend to the new vector, but it is shorter: no blend.
    EXPECT_NEAR(replaced.currentEmbedding[0], 1.0f, 1e-6);
    replaced.updateMainEmbedding(1, Embeddings::unitAt(2, 2, 0, 256), Uuid::random(), 0.0f, clock);
    EXPECT_EQ(replaced.currentEmbedding, Embeddings::axis(2));

    // Alpha 0.9 on top of the mean: 0.9 × mean(e0, e1) + 0.1 × e1, normalised.
    Speaker blended = makeSpeaker();
    blended.addRawEmbedding(raw(0, clock.now()), clock);
    blended.updateMainEmbedding(1, Embeddings::axis(1), Uuid::random(), 0.9f, clock);
    // The unnormalised result is about (0.636, 0.736) with length 0.973, which gives about (0.654,
    // 0.757). The new axis ends up slightly ahead because it counts twice.
    const float a = 0.9f * std::sqrt(0.5f);
    const float b = 0.9f * std::sqrt(0.5f) + 0.1f;
    const float length = std::sqrt(a * a + b * b);
    EXPECT_NEAR(blended.currentEmbedding[0], a / length, 1e-6);
    EXPECT_NEAR(blended.currentEmbedding[1], b / length, 1e-6);
}

// A 128-element vector has enough energy to be recorded, so history, duration, count and time all
// move. It cannot be averaged with 256-element vectors, so the mean is still that of e0 alone and
// the main embedding stays the same.
TEST_F(SpeakerTests, ShorterObservationIsStoredButSkippedByMeanAndBlend) {
    Speaker speaker = makeSpeaker();
    speaker.addRawEmbedding(raw(0, clock.now()), clock);
    const std::vector<float> before = speaker.currentEmbedding;
    clock.advance(5s);
    speaker.updateMainEmbedding(1.5f, Embeddings::axis(1, 128), Uuid::random(), 0.5f, clock);
    EXPECT_EQ(speaker.rawEmbeddings.size(), 2u);
    EXPECT_EQ(speaker.currentEmbedding, before);
    EXPECT_EQ(speaker.duration, 1.5f);
    EXPECT_EQ(speaker.updatedAt, clock.now());
    EXPECT_EQ(speaker.updateCount, 2);
}

// After a removal the main embedding is the mean of what remains, here e1 alone. Taking out the
// last entry leaves nothing to average, so the previous embedding is kept rather than cleared. An
// unknown id returns an empty result.
TEST_F(SpeakerTests, RemovingRecomputesAndTheLastRemovalKeepsTheEmbedding) {
    Speaker speaker = makeSpeaker();
    const RawEmbedding first = raw(0, clock.now());
    const RawEmbedding second = raw(1, clock.now());
    speaker.addRawEmbedding(first, clock);
    speaker.addRawEmbedding(second, clock);
    EXPECT_FALSE(speaker.removeRawEmbedding(Uuid::random(), clock));
    EXPECT_EQ(speaker.removeRawEmbedding(first.segmentId, clock), first);
    EXPECT_EQ(speaker.currentEmbedding, Embeddings::axis(1));
    EXPECT_EQ(speaker.removeRawEmbedding(second.segmentId, clock), second);
    EXPECT_TRUE(speaker.rawEmbeddings.empty());
    EXPECT_EQ(speaker.currentEmbedding, Embeddings::axis(1));
}

// 30 and 30 entries join to 60, so the merge sorts by time and cuts to 50. Seconds 59 down to 10
// survive, and the interleaving means that simply dropping either list's tail would fail.
TEST_F(SpeakerTests, MergeBeyondTheLimitKeepsTheFiftyNewestNewestFirst) {
    Speaker target = makeSpeaker("1");
    Speaker other = makeSpeaker("2");
    const WallClock::TimePoint start = clock.now();
    // Interleaved times: target holds the even seconds, other the odd ones.
    for (int index = 0; index < 30; ++index) {
        target.rawEmbeddings.push_back(raw(0, start + std::chrono::seconds(2 * index)));
        other.rawEmbeddings.push_back(raw(1, start + std::chrono::seconds(2 * index + 1)));
    }
    target.duration = 3;
    other.duration = 4;
    target.updateCount = 5;
    other.updateCount = 7;
    clock.advance(1h);
    // Passing no name keeps the target's own. The durations and update counts are added, 3 + 4 and
    // 5 + 7, and the other speaker is only read, as the last check shows.
    target.mergeWith(other, std::nullopt, clock);
    ASSERT_EQ(target.rawEmbeddings.size(), 50u);
    for (std::size_t index = 0; index < 50; ++index) {
        EXPECT_EQ(target.rawEmbeddings[index].timestamp,
                  start + std::chrono::seconds(59 - static_cast<int>(index)));
    }
    EXPECT_EQ(target.name, "Speaker 1");
    EXPECT_EQ(target.duration, 7);
    EXPECT_EQ(target.updateCount, 12);
    EXPECT_EQ(target.updatedAt, clock.now());
    EXPECT_EQ(other.rawEmbeddings.size(), 30u);
}

// 40 entries fit within the limit, so nothing is sorted: the target's entries come first, then the
// other's, each in its own order. Id and permanent flag stay those of the target, while a given
// name replaces the old one.
TEST_F(SpeakerTests, MergeWithinTheLimitKeepsTheJoinedOrder) {
    Speaker target = makeSpeaker("1");
    Speaker other = makeSpeaker("2");
    target.isPermanent = true;
    std::vector<Uuid> expected;
    for (int index = 0; index < 20; ++index) {
        target.rawEmbeddings.push_back(raw(0, clock.now() + std::chrono::seconds(index)));
        expected.push_back(target.rawEmbeddings.back().segmentId);
    }
    // These times run backwards while the target's run forwards, so a sort in either direction
    // would disturb one half and be noticed.
    for (int index = 0; index < 20; ++index) {
        other.rawEmbeddings.push_back(raw(1, clock.now() - std::chrono::seconds(index)));
        expected.push_back(other.rawEmbeddings.back().segmentId);
    }
    target.mergeWith(other, "Ana", clock);
    ASSERT_EQ(target.rawEmbeddings.size(), 40u);
    for (std::size_t index = 0; index < 40; ++index) {
        EXPECT_EQ(target.rawEmbeddings[index].segmentId, expected[index]);
    }
    EXPECT_EQ(target.name, "Ana");
    EXPECT_EQ(target.id, "1");
    EXPECT_TRUE(target.isPermanent);
    // 20 entries on e0 and 20 on e1 average to (0.5, 0.5), which normalises to sqrt(0.5) on each
    // axis.
    EXPECT_NEAR(target.currentEmbedding[0], std::sqrt(0.5f), 1e-6);
}

// The two speakers differ in name, embedding, duration and permanence but share an id, so a set
// keeps one of them. Equality says nothing about the contents, which is why other tests compare
// fields one by one.
TEST_F(SpeakerTests, EqualityAndHashFollowTheIdOnly) {
    const Speaker first("7", "Ana", Embeddings::axis(0), 1, std::nullopt, std::nullopt, false,
                        clock);
    const Speaker second("7", "Bo", Embeddings::axis(1), 2, std::nullopt, std::nullopt, true,
                         clock);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::hash<Speaker>()(first), std::hash<Speaker>()(second));
    EXPECT_NE(first, makeSpeaker("8"));
    const std::unordered_set<Speaker> set{first, second};
    EXPECT_EQ(set.size(), 1u);
}

// Checks the written key order and an exact round trip. The fixed seed makes the random vectors
// the same on each run, so a failure can be repeated.
TEST_F(SpeakerTests, JsonWritesNineKeysInOrderAndReadsBackBitForBit) {
    std::mt19937 generator(11);
    Speaker speaker("12", "Ana", Embeddings::axis(0), 0, std::nullopt, std::nullopt, true, clock);
    // An embedding that is not unit length, as a decoded one may be.
    speaker.currentEmbedding = Embeddings::random(generator);
    speaker.duration = 12.345678f;
    speaker.createdAt = clock.now() + 123456789ns;
    speaker.updatedAt = clock.now() + 987654321ns;
    // Larger than 32 bits can hold, so a narrower type on the way through JSON would be caught.
    speaker.updateCount = 9'000'000'000;
    for (int index = 0; index < 3; ++index) {
        speaker.rawEmbeddings.emplace_back(Uuid::random(), Embeddings::random(generator),
                                           clock.now() + std::chrono::nanoseconds(index * 7 + 1));
    }
    // ordered_json keeps keys in the order they were inserted, whereas plain json sorts them. The
    // key check below depends on that.
    const nlohmann::ordered_json object = speaker.toJson();
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "currentEmbedding", "duration",
                                              "createdAt", "updatedAt", "updateCount",
                                              "rawEmbeddings", "isPermanent"}));
    EXPECT_EQ(object["rawEmbeddings"][0].begin().key(), "segmentId");
    EXPECT_EQ(object["createdAt"], "2027-01-15T08:00:00.123456789Z");

    const Speaker decoded = Speaker::fromJson(nlohmann::json::parse(object.dump()));
    EXPECT_EQ(decoded.id, speaker.id);
    EXPECT_EQ(decoded.name, speaker.name);
    // Comparing bit patterns leaves no tolerance and also tells 0 from -0, so the float text must
    // carry enough digits to restore the exact value.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(decoded.duration),
              std::bit_cast<std::uint32_t>(speaker.duration));
    ASSERT_EQ(decoded.currentEmbedding.size(), 256u);
    for (std::size_t index = 0; index < 256; ++index) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(decoded.currentEmbedding[index]),
                  std::bit_cast<std::uint32_t>(speaker.currentEmbedding[index]))
            << index;
    }
    // Decoding must not pass the vector through the normalising step that new speakers go through,
    // or a saved speaker would change by being loaded.
    EXPECT_NE(norm(decoded.currentEmbedding), 1.0f);
    EXPECT_EQ(decoded.createdAt, speaker.createdAt);
    EXPECT_EQ(decoded.updatedAt, speaker.updatedAt);
    EXPECT_EQ(decoded.updateCount, speaker.updateCount);
    EXPECT_EQ(decoded.rawEmbeddings, speaker.rawEmbeddings);
    EXPECT_TRUE(decoded.isPermanent);
    // The written object reads back without going through text as well.
    EXPECT_EQ(Speaker::fromJson(object).rawEmbeddings, speaker.rawEmbeddings);
    // A second round gives the same text.
    EXPECT_EQ(decoded.toJson().dump(), object.dump());
}

// Decoding is strict about what it needs and lenient about the rest: each of the nine keys is
// required with the right type, and an unknown key is ignored. Failures surface as
// nlohmann::json::exception, so callers have one type to catch.
TEST_F(SpeakerTests, DecodingRefusesMissingKeysAndWrongValues) {
    Speaker speaker = makeSpeaker("3");
    speaker.addRawEmbedding(raw(0, clock.now()), clock);
    const nlohmann::json complete = nlohmann::json::parse(speaker.toJson().dump());
    for (const auto& [key, value] : complete.items()) {
        // Erasing from a copy keeps the object being iterated valid and limits each case to one
        // missing key.
        nlohmann::json missing = complete;
        missing.erase(key);
        EXPECT_THROW(Speaker::fromJson(missing), nlohmann::json::exception) << key;
    }
    // The values sit close to valid ones: a number in quotes, a fraction for a count, 0 for false.
    // 9223372036854775808 is one more than a signed 64-bit count can hold and must be refused, not
    // wrapped to a negative number.
    const std::pair<const char*, nlohmann::json> wrongValues[] = {
        {"id", 3},
        {"name", nullptr},
        {"currentEmbedding", nlohmann::json::array({1, "x"})},
        {"duration", "1.5"},
        {"createdAt", "yesterday"},
        {"updatedAt", 1700000000},
        {"updateCount", 1.5},
        {"updateCount", "1"},
        {"updateCount", 9223372036854775808ull},
        {"rawEmbeddings", nlohmann::json::object()},
        {"isPermanent", 0},
    };
    for (const auto& [key, value] : wrongValues) {
        nlohmann::json wrong = complete;
        wrong[key] = value;
        EXPECT_THROW(Speaker::fromJson(wrong), nlohmann::json::exception) << key << " " << value;
    }
    // The rule for missing keys applies inside the history entries too.
    for (const char* key : {"segmentId", "embedding", "timestamp"}) {
        nlohmann::json wrong = complete;
        wrong["rawEmbeddings"][0].erase(key);
        EXPECT_THROW(Speaker::fromJson(wrong), nlohmann::json::exception) << key;
    }
    // The right JSON type with unusable text. The UUID failure has to arrive as a JSON exception
    // like the others.
    nlohmann::json badUuid = complete;
    badUuid["rawEmbeddings"][0]["segmentId"] = "not-a-uuid";
    EXPECT_THROW(Speaker::fromJson(badUuid), nlohmann::json::exception);
    nlohmann::json extra = complete;
    extra["unknown"] = true;
    EXPECT_EQ(Speaker::fromJson(extra).id, "3");
}

} // namespace
} // namespace kestrune
