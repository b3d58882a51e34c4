/*
 * Builds the staged history manager from a fixed time and a manual clock, compares its records
 * with the fixture transcripts in order, and checks that deleting one leaves no history store on
 * disk.
 */
#include "Support/ManualClock.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingFixtures.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingLibrary.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotStagingLibraryTest, HoldsTheSampleTranscriptsInMemoryOnly) {
    const VelmoraDataLocations saved = VelmoraDataLocations::resolve(FileOperations::standard());
    // A store left by an earlier run would fail the final check, so the folder is cleared first.
    fs::remove_all(saved.applicationSupportDirectory);
    dantrel::test::ManualClock clock;
    const QDateTime stagedAt(QDate(2026, 4, 30), QTime(15, 0), QTimeZone::utc());

    const std::unique_ptr<TranscriptionHistoryManager> library =
        ScreenshotStagingLibrary::makeHistoryManager(stagedAt, clock, FileOperations::standard());

    const QList<ScreenshotStagingTranscriptFixture> fixtures =
        ScreenshotStagingFixtures::transcripts();
    // A size mismatch must end the test here, because the loop uses the fixtures' indices on the
    // records.
    ASSERT_EQ(library->records().size(), fixtures.size());
    for (qsizetype index = 0; index < fixtures.size(); ++index) {
        const TranscriptionRecord& record = library->records()[index];
        EXPECT_EQ(record.text, fixtures[index].text);
        EXPECT_EQ(record.isAIEnhanced, fixtures[index].isAIEnhanced);
        // Offsets are seconds relative to stagedAt, so an offset of -1.5 expects a difference of
        // -1500 ms.
        EXPECT_EQ(stagedAt.msecsTo(record.createdAt),
                  qRound64(fixtures[index].createdAtOffset * 1000));
    }
    EXPECT_TRUE(library->records().last().isAIEnhanced);
    EXPECT_FALSE(library->persistenceIssueMessage().has_value());
    // Edits stay in memory: nothing is written where the saved library lives.
    library->deleteRecord(library->records().first());
    EXPECT_EQ(library->records().size(), fixtures.size() - 1);
    EXPECT_FALSE(fs::exists(saved.historyStoreURL));
}

} // namespace
} // namespace velmora
