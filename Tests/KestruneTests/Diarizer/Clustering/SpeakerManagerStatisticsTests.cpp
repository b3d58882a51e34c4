/*
 * Checks moving a single observation from one speaker to another, and the queries that summarise
 * the database. The reassignment tests start from two speakers with histories of equal length,
 * pick a segment id out of one and compare the state before and after the move. The other tests
 * upsert speakers with chosen durations and update counts, because the average confidence is
 * computed from those counts. Results are checked together with the log lines, which partly show
 * values that the returned figures do not.
 */
#include "SpeakerManagerFixture.h"

#include <limits>

namespace kestrune {
namespace {

namespace Embeddings = test::TestEmbeddings;
using Line = std::pair<LogLevel, std::string>;

class SpeakerManagerStatisticsTests : public test::SpeakerManagerFixture {
protected:
    // Speakers "1" and "2", each with `count` observations.
    SpeakerManager managerWithHistories(std::size_t count) {
        SpeakerManager manager = makeManager();
        for (const char* id : {"1", "2"}) {
            std::vector<RawEmbedding> history;
            for (std::size_t index = 0; index < count; ++index) {
                // Random segment ids keep the observations distinct, which a move by segment id
                // relies on. The remainder keeps the axis within the 256 values of an embedding
                // for longer histories.
                history.emplace_back(Uuid::random(), Embeddings::axis(index % 256), clock->now());
            }
            // The two speakers get different current embeddings, so a mix-up between source and
            // target would show.
            manager.upsertSpeaker(id, std::nullopt, Embeddings::axis(id[0] == '1' ? 0 : 1), 3,
                                  history, 4, std::nullopt, std::nullopt, false);
        }
        return manager;
    }
};

TEST_F(SpeakerManagerStatisticsTests, ReassignmentMovesOneObservationAndNothingElse) {
    SpeakerManager manager = managerWithHistories(3);
    // These are copies, so they keep the state before the move for the comparisons below.
    const Speaker sourceBefore = *manager.getSpeaker("1");
    const Speaker targetBefore = *manager.getSpeaker("2");
    // The middle one of three, so that the check also covers the order of those left behind: the
    // first and third remain in sequence, and the moved one goes to the end of the target's
    // history.
    const RawEmbedding moved = sourceBefore.rawEmbeddings[1];
    EXPECT_TRUE(manager.reassignSegment(moved.segmentId, "1", "2"));

    const Speaker source = *manager.getSpeaker("1");
    const Speaker target = *manager.getSpeaker("2");
    EXPECT_EQ(source.rawEmbeddings, (std::vector<RawEmbedding>{sourceBefore.rawEmbeddings[0],
                                                               sourceBefore.rawEmbeddings[2]}));
    ASSERT_EQ(target.rawEmbeddings.size(), 4u);
    EXPECT_EQ(target.rawEmbeddings.back(), moved);
    for (const auto& [after, before] : {std::pair{source, sourceBefore}, {target, targetBefore}}) {
        // The current embedding is not recomputed from the changed history, and the duration and
        // update count do not follow the observation either. Code that needs them to match the new
        // histories has to update them itself.
        EXPECT_EQ(after.currentEmbedding, before.currentEmbedding);
        EXPECT_EQ(after.duration, before.duration);
        EXPECT_EQ(after.createdAt, before.createdAt);
        EXPECT_EQ(after.updatedAt, before.updatedAt);
        EXPECT_EQ(after.updateCount, before.updateCount);
    }
    EXPECT_EQ(lines().back(),
              Line(LogLevel::info,
                   "Reassigned segment " + moved.segmentId.text() + " from 1 to 2"));
    EXPECT_EQ(manager.nextSpeakerId(), 3);
}

TEST_F(SpeakerManagerStatisticsTests, ReassignmentAppliesNoHistoryLimit) {
    SpeakerManager manager = managerWithHistories(50);
    const Uuid segment = manager.getSpeaker("1")->rawEmbeddings[0].segmentId;
    EXPECT_TRUE(manager.reassignSegment(segment, "1", "2"));
    // The target already held 50 observations; the new one is added as the 51st and no older one
    // is dropped to make room.
    EXPECT_EQ(manager.getSpeaker("2")->rawEmbeddings.size(), 51u);
    EXPECT_EQ(manager.getSpeaker("1")->rawEmbeddings.size(), 49u);
}

TEST_F(SpeakerManagerStatisticsTests, ReassignmentRefusalsChangeNothing) {
    SpeakerManager manager = managerWithHistories(2);
    const Uuid segment = manager.getSpeaker("1")->rawEmbeddings[0].segmentId;
    // A well-formed id that belongs to no stored observation, so the search of the source's
    // history is what fails. The fixed text also lets the log line be written out in full.
    const Uuid unknown = *Uuid::fromText("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(manager.reassignSegment(segment, "1", "9"));
    EXPECT_EQ(lines().back(),
              Line(LogLevel::warning, "One or both speakers not found: from=1, to=9"));
    EXPECT_FALSE(manager.reassignSegment(segment, "9", "1"));
    EXPECT_EQ(lines().back(),
              Line(LogLevel::warning, "One or both speakers not found: from=9, to=1"));
    EXPECT_FALSE(manager.reassignSegment(unknown, "1", "2"));
    EXPECT_EQ(lines().back(),
              Line(LogLevel::warning,
                   "Segment E621E1F8-C36C-495A-93FC-0C247A3E6E5F not found in speaker 1"));
    // The target holds it, not the source.
    EXPECT_FALSE(manager.reassignSegment(segment, "2", "1"));
    // One speaker as source and target would only duplicate the observation.
    EXPECT_FALSE(manager.reassignSegment(segment, "1", "1"));
    // After five refusals both histories still have their two observations, so a refused move
    // neither loses nor copies one.
    EXPECT_EQ(manager.getSpeaker("1")->rawEmbeddings.size(), 2u);
    EXPECT_EQ(manager.getSpeaker("2")->rawEmbeddings.size(), 2u);
}

TEST_F(SpeakerManagerStatisticsTests, SpeakerNamesAreTheIdsInStringOrder) {
    SpeakerManager manager = makeManager();
    // Inserted out of order, and with names that differ from the ids, so the result shows both the
    // sorting and that ids are returned. As text, "10" sorts between "1" and "2".
    for (const char* id : {"2", "10", "1"}) {
        manager.upsertSpeaker(id, "Name " + std::string(id), Embeddings::axis(0), 1, {}, 1,
                              std::nullopt, std::nullopt, false);
    }
    EXPECT_EQ(manager.getCurrentSpeakerNames(), (std::vector<std::string>{"1", "10", "2"}));
}

TEST_F(SpeakerManagerStatisticsTests, GlobalStatistics) {
    SpeakerManager empty = makeManager();
    // An empty database yields the default values without dividing by a speaker count of zero, and
    // writes no line.
    EXPECT_EQ(empty.getGlobalSpeakerStats(), SpeakerManager::GlobalSpeakerStats{});
    EXPECT_TRUE(lines().empty());

    struct Case {
        std::int64_t firstCount;
        std::int64_t secondCount;
        float averageConfidence;
        const char* line;
    };
    // The confidence is the mean update count divided by ten and limited to 1. Counts of 5 and 30
    // give 17.5 / 10 = 1.75, returned as 1.0, while the log line shows the value before the limit.
    // Counts of 1 and 3 give 2 / 10 = 0.2, which the limit leaves alone.
    for (const Case& c : {
             Case{5, 30, 1.0f,
                  "Global stats - Speakers: 2, Duration: 7.5s, Avg confidence: 1.75, With "
                  "history: 1"},
             Case{1, 3, 0.2f,
                  "Global stats - Speakers: 2, Duration: 7.5s, Avg confidence: 0.20, With "
                  "history: 1"},
         }) {
        SpeakerManager manager = makeManager();
        std::vector<RawEmbedding> history = {
            RawEmbedding(Uuid::random(), Embeddings::axis(0), clock->now())};
        // Only this speaker gets a raw embedding, so one of the two counts as having a history.
        // The durations add up to 2.5 + 5.0 = 7.5, which a float holds exactly.
        manager.upsertSpeaker("1", std::nullopt, Embeddings::axis(0), 2.5f, history, c.firstCount,
                              std::nullopt, std::nullopt, false);
        manager.upsertSpeaker("2", std::nullopt, Embeddings::axis(1), 5.0f, {}, c.secondCount,
                              std::nullopt, std::nullopt, false);
        const SpeakerManager::GlobalSpeakerStats stats = manager.getGlobalSpeakerStats();
        EXPECT_EQ(stats.totalSpeakers, 2);
        EXPECT_EQ(stats.totalDuration, 7.5f);
        // 0.2 has no exact float form, so this comparison allows for rounding.
        EXPECT_FLOAT_EQ(stats.averageConfidence, c.averageConfidence);
        EXPECT_EQ(stats.speakersWithHistory, 1);
        EXPECT_EQ(lines().back(), Line(LogLevel::info, c.line));
    }
}

TEST_F(SpeakerManagerStatisticsTests, HugeDecodedUpdateCountsDoNotOverflow) {
    SpeakerManager manager = makeManager();
    // Adding the two largest 64-bit counts as signed integers would overflow, which is undefined
    // behaviour in C++. The mean has to be formed in another way, and the limit then brings the
    // result to 1.
    for (const char* id : {"1", "2"}) {
        manager.upsertSpeaker(id, std::nullopt, Embeddings::axis(0), 1, {},
                              std::numeric_limits<std::int64_t>::max(), std::nullopt, std::nullopt,
                              false);
    }
    EXPECT_EQ(manager.getGlobalSpeakerStats().averageConfidence, 1.0f);
}

} // namespace
} // namespace kestrune
