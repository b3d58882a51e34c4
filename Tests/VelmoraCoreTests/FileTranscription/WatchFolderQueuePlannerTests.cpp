/*
 * Checks the list operations behind the watch folder queue: pruning deleted files, choosing new
 * candidates, completing a file and moving a failed one back. The functions take lists and return
 * new values, so the tests need no folder, clock or manager. Pruning compares paths, while the
 * other operations compare whole records, which lets two versions of one file stand side by side.
 */
#include "VelmoraCore/FileTranscription/WatchFolderQueuePlanner.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using Files = QList<WatchFolderQueuedFile>;

const WatchFolderQueuedFile a{"/w/a.wav", 10, 100.0};
const WatchFolderQueuedFile b{"/w/b.mp3", 20, 200.0};
const WatchFolderQueuedFile c{"/w/c.m4a", 30, 300.0};
// a's file at another date (by a fraction of a second) and another size.
const WatchFolderQueuedFile aRedated{"/w/a.wav", 10, 100.000001};
// One byte larger than a, with the same path and date.
const WatchFolderQueuedFile aResized{"/w/a.wav", 11, 100.0};

TEST(WatchFolderQueuePlannerTests, RecordsAreEqualOnlyInAllThreeFields) {
    EXPECT_EQ(a, (WatchFolderQueuedFile{"/w/a.wav", 10, 100.0}));
    EXPECT_NE(a, aRedated);
    EXPECT_NE(a, aResized);
    EXPECT_NE(a, (WatchFolderQueuedFile{"/w/A.wav", 10, 100.0}));
    // Four entries with one repeat leave three, so hashing agrees with equality: equal records
    // merge and versions stay apart.
    EXPECT_EQ(QSet<WatchFolderQueuedFile>({a, aRedated, aResized, a}).size(), 3);
}

TEST(WatchFolderQueuePlannerTests, PruneKeepsTheRecordsOfExistingPathsInOrder) {
    struct Case {
        std::string name;
        Files pending;
        Files completed;
        QSet<QString> existing;
        WatchFolderPrunedState expected;
    };
    // A record is kept if its path exists, even when its size or date belongs to an older version.
    // The given paths are brought to standard form before comparing, so /w/x/../c.m4a keeps
    // /w/c.m4a.
    const QList<Case> cases{
        {"an empty set empties both lists", {a, b}, {c}, {}, {}},
        {"every existing path keeps all its versions",
         {b, a, aRedated},
         {aResized, c},
         {"/w/a.wav", "/w/b.mp3", "/w/c.m4a"},
         {{b, a, aRedated}, {aResized, c}}},
        {"a deleted file leaves both lists", {a, b}, {c, b}, {"/w/a.wav", "/w/c.m4a"}, {{a}, {c}}},
        {"existing paths are standardised first",
         {a, b, c},
         {},
         {"/w//a.wav", "/w/./b.mp3/", "/w/x/../c.m4a"},
         {{a, b, c}, {}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(WatchFolderQueuePlanner::pruneStoredState(testCase.pending, testCase.completed,
                                                            testCase.existing),
                  testCase.expected);
    }
}

TEST(WatchFolderQueuePlannerTests, EnqueueKeepsCandidatesNeitherPendingNorCompleted) {
    struct Case {
        std::string name;
        Files candidates;
        Files pending;
        Files completed;
        Files expected;
    };
    // Candidates are checked against the two lists but not against each other, so a record given
    // twice comes out twice. A changed size or date makes a record new.
    const QList<Case> cases{
        {"empty lists keep every candidate in order, duplicates too",
         {c, a, a, b},
         {},
         {},
         {c, a, a, b}},
        {"pending and completed records are left out", {a, b, c}, {b}, {a}, {c}},
        {"a completed file at another date is a new version", {aRedated}, {}, {a}, {aRedated}},
        {"a pending file of another size is a new version", {aResized}, {a}, {}, {aResized}},
        {"no candidates", {}, {a}, {b}, {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(WatchFolderQueuePlanner::enqueueCandidates(testCase.candidates, testCase.pending,
                                                             testCase.completed),
                  testCase.expected);
    }
}

TEST(WatchFolderQueuePlannerTests, CompletingMovesEveryEqualPendingRecordToCompletedOnce) {
    struct Case {
        std::string name;
        WatchFolderQueuedFile processed;
        Files pending;
        Files completed;
        WatchFolderPrunedState expected;
    };
    // With {a, b, a, aRedated} both records equal to a are removed, while aRedated stays as
    // another version. A record already completed keeps its place and is not added again.
    const QList<Case> cases{
        {"appended at the end", a, {a, b}, {c}, {{b}, {c, a}}},
        {"every equal pending record goes", a, {a, b, a, aRedated}, {}, {{b, aRedated}, {a}}},
        {"no second equal completed record", a, {a}, {a, c}, {{}, {a, c}}},
        {"a record not pending is still completed", c, {a}, {}, {{a}, {c}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(WatchFolderQueuePlanner::completeProcessing(testCase.processed, testCase.pending,
                                                              testCase.completed),
                  testCase.expected);
    }
}

TEST(WatchFolderQueuePlannerTests, RequeueMovesTheFirstEqualRecordToTheBack) {
    struct Case {
        std::string name;
        WatchFolderQueuedFile failed;
        Files pending;
        Files expected;
    };
    // The front of the queue is next in line, so a failed file lets the others go first. In {a, b,
    // a} the first a moves behind the second, giving {b, a, a}. aRedated equals neither a nor b,
    // so that queue is left as it is.
    const QList<Case> cases{
        {"first to last", a, {a, b, c}, {b, c, a}},
        {"only the first of two equal records", a, {a, b, a}, {b, a, a}},
        {"a single record stays", a, {a}, {a}},
        {"a record not queued changes nothing", aRedated, {a, b}, {a, b}},
        {"an empty queue stays empty", a, {}, {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(WatchFolderQueuePlanner::requeueFailedFile(testCase.failed, testCase.pending),
                  testCase.expected);
    }
}

} // namespace
} // namespace velmora
