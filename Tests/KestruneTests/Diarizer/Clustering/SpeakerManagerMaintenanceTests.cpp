/*
 * Exercises the upkeep of a speaker database: bulk loading in its modes, reset, upsert,
 * permanence, merging and removal. The tests take a manager from the fixture, fill it by
 * assigning, loading or upserting speakers, and then check the stored speakers, the two id
 * counters and the log lines. The embeddings lie mostly on different axes, so an assignment
 * creates a new speaker instead of matching a stored one. Time stands still unless a test advances
 * the clock, which makes the timestamp checks exact. Log checks by index or from the end depend on
 * the order of the calls before them.
 */
#include "Kestrune/Diarizer/Clustering/SpeakerUtilities.h"
#include "Kestrune/Diarizer/Offline/Core/VDSPOperations.h"
#include "SpeakerManagerFixture.h"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

using namespace std::chrono_literals;
namespace Embeddings = test::TestEmbeddings;
using Line = std::pair<LogLevel, std::string>;
using Mode = SpeakerInitializationMode;

class SpeakerManagerMaintenanceTests : public test::SpeakerManagerFixture {};

// The two assignments have moved the counters, so this shows that an empty list still clears the
// database and puts the counters back to 1 and 0. The summary line is written even when nothing
// was loaded.
TEST_F(SpeakerManagerMaintenanceTests, LoadingAnEmptyListInResetModeEmptiesTheDatabase) {
    SpeakerManager manager = makeManager();
    manager.assignSpeaker(Embeddings::axis(0), 2);
    manager.assignSpeaker(Embeddings::axis(1), 2);
    manager.initializeKnownSpeakers({}, Mode::reset, false);
    EXPECT_EQ(manager.speakerCount(), 0u);
    EXPECT_EQ(manager.nextSpeakerId(), 1);
    EXPECT_EQ(manager.highestSpeakerId(), 0);
    EXPECT_EQ(lines().back(),
              Line(LogLevel::info, "Initialized with 0 known speakers, next ID will be: 1"));
}

TEST_F(SpeakerManagerMaintenanceTests, LoadedNumericIdsMoveTheCounters) {
    SpeakerManager manager = makeManager();
    Speaker three = knownSpeaker("3", 0);
    three.rawEmbeddings.emplace_back(Uuid::random(), Embeddings::axis(0), clock->now());
    // Stored as given: not normalised.
    three.currentEmbedding = Embeddings::filled(2);
    // The highest numeric id decides the counters: with 3 and 7 the highest is 7 and the next is 7
    // + 1 = 8. The unused ids 4 to 6 are not filled in.
    manager.initializeKnownSpeakers({three, knownSpeaker("7", 1)}, Mode::skip, true);
    EXPECT_EQ(manager.highestSpeakerId(), 7);
    EXPECT_EQ(manager.nextSpeakerId(), 8);
    EXPECT_EQ(manager.getSpeaker("3")->currentEmbedding, Embeddings::filled(2));
    EXPECT_EQ(manager.getSpeaker("3")->name, "Known 3");
    // Axis 5 is too far from both stored embeddings to match, so a speaker is created and takes
    // the number the counter announced.
    EXPECT_EQ(manager.assignSpeaker(Embeddings::axis(5), 2)->id, "8");
    const std::vector<Line> recorded = lines();
    EXPECT_EQ(recorded[0],
              Line(LogLevel::info, "Initialized known speaker: 3 with 1 raw embeddings"));
    EXPECT_EQ(recorded[1],
              Line(LogLevel::info, "Initialized known speaker: 7 with 0 raw embeddings"));
    EXPECT_EQ(recorded[2],
              Line(LogLevel::info, "Initialized with 2 known speakers, next ID will be: 8"));
}

TEST_F(SpeakerManagerMaintenanceTests, OnlyAcceptedNumericIdsCount) {
    SpeakerManager manager = makeManager();
    Speaker shortOne = knownSpeaker("40", 0);
    // One value short of the required 256. The id 40 is a valid number, so if the size were
    // checked after counting, the next id would become 41.
    shortOne.currentEmbedding.resize(255);
    // None of these may move the counters. The first three are not numbers, 9223372036854775808 is
    // one past the 64-bit range, -3 is below the starting highest of 0, and 40 is refused for its
    // size. The other five are still stored under their text ids.
    const std::vector<Speaker> listed = {
        knownSpeaker("guest", 0), knownSpeaker("7a", 1),
        knownSpeaker("", 2),      knownSpeaker("9223372036854775808", 3),
        knownSpeaker("-3", 4),    shortOne,
    };
    manager.initializeKnownSpeakers(listed, Mode::skip, true);
    EXPECT_EQ(manager.speakerCount(), 5u);
    EXPECT_FALSE(manager.hasSpeaker("40"));
    EXPECT_EQ(manager.nextSpeakerId(), 1);
    EXPECT_EQ(manager.highestSpeakerId(), 0);
    const std::vector<Line> recorded = lines();
    // The speakers are handled in list order with one line for each, so the sixth entry, 40, has
    // index 5.
    EXPECT_EQ(recorded[5],
              Line(LogLevel::warning, "Skipping speaker 40 - invalid embedding size: 255"));
    EXPECT_EQ(manager.assignSpeaker(Embeddings::axis(9), 2)->id, "1");
}

TEST_F(SpeakerManagerMaintenanceTests, SkipModeKeepsTheStoredSpeaker) {
    SpeakerManager manager = makeManager();
    manager.initializeKnownSpeakers({knownSpeaker("1", 0)});
    // Id 1 comes back with another embedding so that a replacement would be visible, while id 2 is
    // new and must still be stored.
    manager.initializeKnownSpeakers({knownSpeaker("1", 1), knownSpeaker("2", 2)}, Mode::skip, true);
    EXPECT_EQ(manager.getSpeaker("1")->currentEmbedding, Embeddings::axis(0));
    // The first load wrote two lines, one for the speaker and one summary, so index 2 is the first
    // line of the second load.
    EXPECT_EQ(lines()[2],
              Line(LogLevel::warning, "Speaker 1 is already initialized. Skipping new speaker."));
    // The skipped speaker does not count; the stored one is not looked at.
    EXPECT_EQ(manager.nextSpeakerId(), 3);
}

// Runs the same merge with and without protection of permanent speakers. With protection the
// stored speaker stays as it was; without it the incoming values are merged in, but the permanent
// flag survives.
TEST_F(SpeakerManagerMaintenanceTests, MergeModeSparesPermanentSpeakersOnlyWhenAsked) {
    for (const bool preserve : {true, false}) {
        SpeakerManager manager = makeManager();
        manager.initializeKnownSpeakers({knownSpeaker("1", 0, true)});
        Speaker incoming = knownSpeaker("1", 1);
        incoming.name = "Ana";
        incoming.duration = 4;
        incoming.rawEmbeddings.emplace_back(Uuid::random(), Embeddings::axis(1), clock->now());
        // Both passes write to the fixture's one log sink, so the second pass starts with the
        // first pass's lines. The count taken here is the index of the first line the merge
        // writes.
        const std::size_t linesBefore = lines().size();
        manager.initializeKnownSpeakers({incoming}, Mode::merge, preserve);
        const Speaker stored = *manager.getSpeaker("1");
        if (preserve) {
            EXPECT_EQ(stored.name, "Known 1");
            EXPECT_EQ(lines()[linesBefore],
                      Line(LogLevel::warning,
                           "Failed to merge Speaker 1 into Speaker 1 because the "
                           "existing speaker is permanent. Skipping"));
            // The counter follows the speakers this call accepted. It accepted none, so the next
            // id is 1 even though speaker 1 is stored.
            EXPECT_EQ(manager.nextSpeakerId(), 1);
        } else {
            // Name and embedding come from the incoming speaker, with nothing left of the stored
            // axis 0. Durations add up, 1 + 4 = 5, and the one incoming raw embedding joins an
            // empty history.
            EXPECT_EQ(stored.name, "Ana");
            EXPECT_EQ(stored.duration, 5);
            EXPECT_EQ(stored.rawEmbeddings.size(), 1u);
            EXPECT_EQ(stored.currentEmbedding, Embeddings::axis(1));
            EXPECT_EQ(stored.updateCount, 2);
            EXPECT_TRUE(stored.isPermanent);
            EXPECT_EQ(lines()[linesBefore],
                      Line(LogLevel::warning,
                           "Speaker 1 is already initialized. Merging with old speaker."));
            // The merged speaker counts as accepted, so the next id is 1 + 1 = 2.
            EXPECT_EQ(manager.nextSpeakerId(), 2);
        }
    }
}

TEST_F(SpeakerManagerMaintenanceTests, ResetModeKeepsPermanentSpeakersAndRefusesToOverwriteThem) {
    SpeakerManager manager = makeManager();
    manager.initializeKnownSpeakers(
        {knownSpeaker("1", 0, true), knownSpeaker("2", 1), knownSpeaker("5", 2, true)});
    // The reset removes speaker 2 and keeps the permanent 1 and 5. Then the new 1 meets its
    // permanent namesake and is refused, while the new 2 finds its place free and is stored with
    // axis 4.
    manager.initializeKnownSpeakers({knownSpeaker("1", 3), knownSpeaker("2", 4)}, Mode::reset,
                                    true);
    EXPECT_EQ(manager.speakerIds(), (std::vector<std::string>{"1", "2", "5"}));
    EXPECT_EQ(manager.getSpeaker("1")->currentEmbedding, Embeddings::axis(0));
    EXPECT_EQ(manager.getSpeaker("2")->currentEmbedding, Embeddings::axis(4));
    // Only the accepted speaker 2 counts, although 5 stays stored.
    EXPECT_EQ(manager.nextSpeakerId(), 3);
    const std::vector<Line> recorded = lines();
    // The lines are searched for, not indexed, so their position among the other lines does not
    // matter here.
    EXPECT_NE(std::ranges::find(recorded, Line(LogLevel::info, "Speaker database reset")),
              recorded.end());
    EXPECT_NE(std::ranges::find(recorded, Line(LogLevel::warning,
                                               "Failed to overwrite Speaker 1 because it is "
                                               "permanent. Skipping")),
              recorded.end());
    // A created speaker skips the stored 5 when the counter reaches it.
    manager.assignSpeaker(Embeddings::axis(10), 2);
    // The first two creations take 3 and 4. The third would be 5, which is in use, so it becomes
    // 6; without that check it would collide with a permanent speaker.
    manager.assignSpeaker(Embeddings::axis(11), 2);
    EXPECT_EQ(manager.assignSpeaker(Embeddings::axis(12), 2)->id, "6");
}

TEST_F(SpeakerManagerMaintenanceTests, OverwriteModeReplacesUnprotectedSpeakers) {
    SpeakerManager manager = makeManager();
    manager.initializeKnownSpeakers({knownSpeaker("4", 0)});
    // Protection is on, but speaker 4 is not permanent, so it may be replaced. The replacement
    // counts as accepted and sets the next id to 5.
    manager.initializeKnownSpeakers({knownSpeaker("4", 1)}, Mode::overwrite, true);
    EXPECT_EQ(manager.getSpeaker("4")->currentEmbedding, Embeddings::axis(1));
    EXPECT_EQ(lines()[2], Line(LogLevel::warning,
                               "Speaker 4 is already initialized. Overwriting old speaker."));
    EXPECT_EQ(manager.nextSpeakerId(), 5);
}

TEST_F(SpeakerManagerMaintenanceTests, ResetWithPermanentSpeakersSetsTheCountersFromThem) {
    SpeakerManager manager = makeManager();
    for (std::size_t axis = 0; axis < 4; ++axis) {
        manager.assignSpeaker(Embeddings::axis(axis), 2);
    }
    manager.makeSpeakerPermanent("2");
    // A permanent speaker without a numeric id has to survive the reset too, but must not affect
    // the counters.
    manager.upsertSpeaker("guest", std::nullopt, Embeddings::axis(9), 1, {}, 1, std::nullopt,
                          std::nullopt, true);
    manager.reset(true);
    EXPECT_EQ(manager.speakerIds(), (std::vector<std::string>{"2", "guest"}));
    // The counters go down to what is left: 4 had been given out, but the highest kept number is
    // 2, so the next is 3. Loading in reset mode differs, as it counts just the speakers accepted
    // from its list.
    EXPECT_EQ(manager.highestSpeakerId(), 2);
    EXPECT_EQ(manager.nextSpeakerId(), 3);
    manager.reset(false);
    EXPECT_EQ(manager.speakerCount(), 0u);
    EXPECT_EQ(manager.nextSpeakerId(), 1);
    EXPECT_EQ(lines().back(), Line(LogLevel::info, "Speaker database reset"));
}

TEST_F(SpeakerManagerMaintenanceTests, UpsertUpdatesInPlaceAndNeverClearsPermanence) {
    SpeakerManager manager = makeManager();
    manager.assignSpeaker(Embeddings::axis(0), 2);
    manager.makeSpeakerPermanent("1");
    const Speaker before = *manager.getSpeaker("1");
    // Moves the time on so that the new updatedAt can be told from the creation time, which must
    // stay the same.
    clock->advance(1min);
    const std::vector<RawEmbedding> history = {
        RawEmbedding(Uuid::random(), Embeddings::axis(1), clock->now())};
    // For a stored speaker the creation time passed in, an hour ahead, is ignored. The missing
    // name leaves "Speaker 1", the missing update time becomes the current time, and false does
    // not take permanence away. Embedding, duration, history and update count are replaced
    // outright, and the embedding is not normalised.
    manager.upsertSpeaker("1", std::nullopt, Embeddings::filled(3), 9, history, 17,
                          clock->now() + 1h, std::nullopt, false);
    const Speaker after = *manager.getSpeaker("1");
    EXPECT_EQ(after.currentEmbedding, Embeddings::filled(3));
    EXPECT_EQ(after.duration, 9);
    EXPECT_EQ(after.rawEmbeddings, history);
    EXPECT_EQ(after.updateCount, 17);
    EXPECT_EQ(after.name, "Speaker 1");
    EXPECT_EQ(after.createdAt, before.createdAt);
    EXPECT_EQ(after.updatedAt, clock->now());
    EXPECT_TRUE(after.isPermanent);
    // Name and update time are given this time, so both are taken over, even though the time lies
    // five seconds ahead of the clock.
    manager.upsertSpeaker("1", "Ana", Embeddings::filled(3), 9, history, 17, std::nullopt,
                          clock->now() + 5s, false);
    EXPECT_EQ(manager.getSpeaker("1")->name, "Ana");
    EXPECT_EQ(manager.getSpeaker("1")->updatedAt, clock->now() + 5s);
    EXPECT_EQ(manager.nextSpeakerId(), 2);
    EXPECT_EQ(lines().back(), Line(LogLevel::info, "Updated existing speaker: 1"));
}

TEST_F(SpeakerManagerMaintenanceTests, UpsertInsertsNormalisedAndRaisesTheCounters) {
    SpeakerManager manager = makeManager();
    // The sign is kept in the stored id, which also serves as the name when none is given, but the
    // counters read the id as the number 12.
    manager.upsertSpeaker("+12", std::nullopt, Embeddings::filled(3), 2, {}, 4, std::nullopt,
                          std::nullopt, true);
    const Speaker inserted = *manager.getSpeaker("+12");
    EXPECT_EQ(inserted.name, "+12");
    // 256 values of 3 have the length sqrt(256 * 9) = 48, so normalising gives 3 / 48 = 1 / 16.
    // Inserting scales the embedding, whereas updating a stored speaker keeps it as given.
    EXPECT_NEAR(inserted.currentEmbedding[0], 1.0f / 16, 1e-7);
    EXPECT_EQ(inserted.updateCount, 4);
    EXPECT_TRUE(inserted.isPermanent);
    EXPECT_EQ(inserted.createdAt, clock->now());
    EXPECT_EQ(manager.nextSpeakerId(), 13);
    EXPECT_EQ(manager.highestSpeakerId(), 12);
    EXPECT_EQ(lines().back(), Line(LogLevel::info, "Inserted new speaker: +12"));

    // Smaller and negative numbers never lower the counters.
    manager.upsertSpeaker("-3", std::nullopt, Embeddings::axis(1), 2, {}, 1, std::nullopt,
                          std::nullopt, false);
    // Read as 7, which is below the highest 12, so the next id stays 13.
    manager.upsertSpeaker("07", std::nullopt, Embeddings::axis(2), 2, {}, 1, std::nullopt,
                          std::nullopt, false);
    EXPECT_EQ(manager.nextSpeakerId(), 13);
    // The record form passes all its values.
    Speaker record = knownSpeaker("20", 3);
    record.updateCount = 6;
    manager.upsertSpeaker(record);
    EXPECT_EQ(manager.getSpeaker("20")->name, "Known 20");
    EXPECT_EQ(manager.getSpeaker("20")->updateCount, 6);
    // The record's id 20 exceeds 12, so the next id is 20 + 1 = 21.
    EXPECT_EQ(manager.nextSpeakerId(), 21);
}

TEST_F(SpeakerManagerMaintenanceTests, PermanenceIsMarkedRevokedAndListed) {
    SpeakerManager manager = makeManager();
    // Eleven speakers are needed for an id of two digits, which shows the order of the list: ids
    // sort as text, so "10" comes before "2".
    for (std::size_t axis = 0; axis < 11; ++axis) {
        manager.assignSpeaker(Embeddings::axis(axis), 2);
    }
    manager.makeSpeakerPermanent("2");
    manager.makeSpeakerPermanent("10");
    manager.makeSpeakerPermanent("99");
    EXPECT_EQ(manager.permanentSpeakerIds(), (std::vector<std::string>{"10", "2"}));
    manager.revokePermanence("10");
    manager.revokePermanence("99");
    EXPECT_EQ(manager.permanentSpeakerIds(), (std::vector<std::string>{"2"}));
    const std::vector<Line> all = lines();
    // The five calls that mark or revoke wrote one line each, including the two for the unknown
    // 99. Taking the last five leaves out whatever the assignments wrote.
    const std::vector<Line> recorded(all.end() - 5, all.end());
    EXPECT_EQ(
        recorded,
        (std::vector<Line>{
            {LogLevel::info, "Marking speaker 2 as permanent."},
            {LogLevel::info, "Marking speaker 10 as permanent."},
            {LogLevel::warning, "Failed to mark speaker 99 as permanent (speaker not found)."},
            {LogLevel::info, "Revoking permanence from speaker 10."},
            {LogLevel::warning, "Failed to revoke permanence from speaker 99 (speaker not found)."},
        }));
    const std::size_t count = lines().size();
    // Clearing all the flags at once writes no line, unlike revoking them one by one.
    manager.resetPermanentFlags();
    EXPECT_TRUE(manager.permanentSpeakerIds().empty());
    EXPECT_EQ(lines().size(), count);
}

TEST_F(SpeakerManagerMaintenanceTests, MergingSpeakersHonoursTheSourcesPermanence) {
    SpeakerManager manager = makeManager();
    manager.assignSpeaker(Embeddings::axis(0), 2);
    manager.assignSpeaker(Embeddings::axis(1), 3);
    manager.makeSpeakerPermanent("2");
    const std::size_t count = lines().size();
    // Four merges that must do nothing and log nothing: a permanent source while protection is on,
    // a speaker merged into itself, an unknown source and an unknown destination. The first
    // argument is the source, which disappears on success, and the second is the destination.
    manager.mergeSpeaker("2", "1", std::nullopt, true);
    manager.mergeSpeaker("1", "1", std::nullopt, false);
    manager.mergeSpeaker("7", "1", std::nullopt, false);
    manager.mergeSpeaker("2", "7", std::nullopt, false);
    EXPECT_EQ(manager.speakerCount(), 2u);
    EXPECT_EQ(lines().size(), count);

    // With protection off the permanent source is merged and removed. Durations add up, 2 + 3 = 5,
    // and the histories join, 1 + 1 = 2. The destination was not permanent and does not inherit
    // the flag from the source.
    manager.mergeSpeaker("2", "1", "Ana", false);
    EXPECT_EQ(manager.speakerIds(), (std::vector<std::string>{"1"}));
    const Speaker merged = *manager.getSpeaker("1");
    EXPECT_EQ(merged.name, "Ana");
    EXPECT_EQ(merged.duration, 5);
    EXPECT_EQ(merged.updateCount, 2);
    EXPECT_EQ(merged.rawEmbeddings.size(), 2u);
    EXPECT_FALSE(merged.isPermanent);
    EXPECT_EQ(lines().size(), count);
    // Merging 2 away does not release its number, so the next speaker is 3.
    EXPECT_EQ(manager.assignSpeaker(Embeddings::axis(5), 2)->id, "3");
}

TEST_F(SpeakerManagerMaintenanceTests, MergeablePairs) {
    SpeakerManager manager = makeManager();
    manager.upsertSpeaker("a", std::nullopt, Embeddings::axis(0), 1, {}, 1, std::nullopt,
                          std::nullopt, false);
    // Speakers a, b and c lie close together, while d on its own axis is far from them and must
    // not appear in a pair.
    manager.upsertSpeaker("b", std::nullopt, Embeddings::unitAt(0, 1, 0.1), 1, {}, 1, std::nullopt,
                          std::nullopt, false);
    manager.upsertSpeaker("c", std::nullopt, Embeddings::unitAt(0, 2, 0.1), 1, {}, 1, std::nullopt,
                          std::nullopt, false);
    manager.upsertSpeaker("d", std::nullopt, Embeddings::axis(9), 1, {}, 1, std::nullopt,
                          std::nullopt, false);
    using Pair = SpeakerManager::MergePair;
    // A pair names the source first and the destination second. Without permanence the speaker
    // with the earlier id is the destination, so b goes into a, not a into b.
    EXPECT_EQ(manager.findMergeablePairs(0.5f),
              (std::vector<Pair>{{"b", "a"}, {"c", "a"}, {"c", "b"}}));

    // At exactly the threshold: no pair.
    SpeakerManager two = makeManager();
    two.upsertSpeaker(*manager.getSpeaker("a"));
    two.upsertSpeaker(*manager.getSpeaker("b"));
    // Measured on the copies stored in the second manager, since inserting normalises and could
    // change the last bits. The boundary check needs exactly the distance that the search will
    // compute.
    const float distance = SpeakerUtilities::cosineDistance(two.getSpeaker("a")->currentEmbedding,
                                                            two.getSpeaker("b")->currentEmbedding);
    EXPECT_TRUE(two.findMergeablePairs(distance).empty());
    // The comparison is strict, so the smallest float above the distance is the first threshold
    // that yields the pair.
    EXPECT_EQ(two.findMergeablePairs(std::nextafter(distance, 1.0f)),
              (std::vector<Pair>{{"b", "a"}}));
    // Without an argument the search uses the manager's current speakerThreshold, so changing the
    // field takes effect at once.
    two.speakerThreshold = std::nextafter(distance, 1.0f);
    EXPECT_EQ(two.findMergeablePairs().size(), 1u);

    // A permanent later speaker becomes the destination; two permanent ones are skipped.
    manager.makeSpeakerPermanent("b");
    EXPECT_EQ(manager.findMergeablePairs(0.5f),
              (std::vector<Pair>{{"a", "b"}, {"c", "a"}, {"c", "b"}}));
    manager.makeSpeakerPermanent("c");
    // With b and c both permanent, a can go into either, but neither b nor c may be given up for
    // the other, so that pair is left out and logged.
    EXPECT_EQ(manager.findMergeablePairs(0.5f, true), (std::vector<Pair>{{"a", "b"}, {"a", "c"}}));
    const std::vector<Line> recorded = lines();
    EXPECT_NE(std::ranges::find(recorded, Line(LogLevel::info, "findMergeablePairs: Skipping b "
                                                               "and c as both are permanent")),
              recorded.end());
    // With the exclusion off the pair b and c comes back, which makes three. The search only
    // proposes pairs: all four speakers are still stored.
    EXPECT_EQ(manager.findMergeablePairs(0.5f, false).size(), 3u);
    EXPECT_EQ(manager.speakerCount(), 4u);
}

TEST_F(SpeakerManagerMaintenanceTests, RemovingOneSpeaker) {
    SpeakerManager manager = makeManager();
    manager.assignSpeaker(Embeddings::axis(0), 2);
    manager.assignSpeaker(Embeddings::axis(1), 2);
    manager.makeSpeakerPermanent("1");
    // The flag protects a permanent speaker, so this call only logs a warning; the same call with
    // false removes it. An unknown id gives a warning as well.
    manager.removeSpeaker("1", true);
    EXPECT_TRUE(manager.hasSpeaker("1"));
    manager.removeSpeaker("1", false);
    EXPECT_FALSE(manager.hasSpeaker("1"));
    manager.removeSpeaker("5", true);
    const std::vector<Line> all = lines();
    const std::vector<Line> recorded(all.end() - 3, all.end());
    EXPECT_EQ(recorded,
              (std::vector<Line>{
                  {LogLevel::warning, "Failed to remove speaker: 1 (Speaker is permanent)"},
                  {LogLevel::info, "Removing speaker: 1"},
                  {LogLevel::warning, "Failed to remove speaker: 5 (Speaker not found)"},
              }));
}

TEST_F(SpeakerManagerMaintenanceTests, RemovingInactiveSpeakers) {
    SpeakerManager manager = makeManager();
    manager.assignSpeaker(Embeddings::axis(0), 2);
    manager.assignSpeaker(Embeddings::axis(1), 2);
    manager.makeSpeakerPermanent("2");
    // Speakers 1 and 2 were last updated one second before speaker 3, which gives the cutoffs
    // below something to tell apart.
    clock->advance(1s);
    manager.assignSpeaker(Embeddings::axis(2), 2);
    // Nothing is older than now minus a minute, and nothing is earlier than itself.
    manager.removeSpeakersInactive(60.0, true);
    manager.removeSpeakersInactive(manager.getSpeaker("1")->updatedAt, false);
    // Extreme ages must not upset the conversion to a time: a NaN age removes nobody, and an age
    // of 1e300 seconds puts the cutoff so far back that no speaker is older.
    manager.removeSpeakersInactive(std::nan(""), false);
    manager.removeSpeakersInactive(1e300, false);
    EXPECT_EQ(manager.speakerCount(), 3u);

    // Speaker 3 was updated at the current time, and an age of zero puts the cutoff at now. As
    // only strictly earlier times count, it would be kept without this nanosecond. Speaker 2 is
    // older still but permanent, so it stays.
    clock->advance(1ns);
    manager.removeSpeakersInactive(0.0, true);
    EXPECT_EQ(manager.speakerIds(), (std::vector<std::string>{"2"}));
    EXPECT_EQ(lines()[lines().size() - 2],
              Line(LogLevel::info, "Removing speaker 1 due to inactivity"));
    EXPECT_EQ(lines().back(), Line(LogLevel::info, "Removing speaker 3 due to inactivity"));
    // A huge negative age puts the cutoff far in the future, so everyone counts as inactive, and
    // with protection off the permanent speaker goes too.
    manager.removeSpeakersInactive(-1e300, false);
    EXPECT_EQ(manager.speakerCount(), 0u);
}

TEST_F(SpeakerManagerMaintenanceTests, RemovingByPredicateAsksAboutEverySpeaker) {
    SpeakerManager manager = makeManager();
    for (std::size_t axis = 0; axis < 4; ++axis) {
        manager.assignSpeaker(Embeddings::axis(axis), 2);
    }
    manager.makeSpeakerPermanent("2");
    std::vector<std::string> asked;
    // The predicate is also asked about the permanent speaker 2, in id order, and its answer for 2
    // is then overruled, since protection is on by default. Code with side effects in a predicate
    // therefore sees speakers that are not removed.
    manager.removeSpeakers([&asked](const Speaker& speaker) {
        asked.push_back(speaker.id);
        return speaker.id != "4";
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(manager.speakerIds(), (std::vector<std::string>{"2", "4"}));
    EXPECT_EQ(lines().back(), Line(LogLevel::info, "Removing speaker 3 based on predicate"));
    manager.removeSpeakers([](const Speaker&) { return true; }, false);
    EXPECT_EQ(manager.speakerCount(), 0u);
    // Removing speakers leaves the counter alone: the database is empty, yet the next id is 5 and
    // not 1. Only a reset or a load brings it down.
    EXPECT_EQ(manager.assignSpeaker(Embeddings::axis(0), 2)->id, "5");
}

} // namespace
} // namespace kestrune
