/*
 * Creates a history manager on an in-memory store and adds the sample transcripts one by one
 * through addRecord. The dependencies are moved into the manager, so they have to be complete
 * before it is built.
 */
#include "ScreenshotStagingLibrary.h"

#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingFixtures.h"

#include <cmath>

namespace velmora::ScreenshotStagingLibrary {

std::unique_ptr<TranscriptionHistoryManager>
makeHistoryManager(const QDateTime& stagedAt, ContinuousClock& clock,
                   std::shared_ptr<FileOperations> fileOperations) {
    TranscriptionHistoryManager::Dependencies dependencies{.clock = clock};
    dependencies.fileOperations = std::move(fileOperations);
    dependencies.store = LibraryStore::openInMemory();
    // Corrections made while staging teach nothing.
    dependencies.learnCorrection = [](const QString&, const QString&) {
    };
    // Time stands still at stagedAt for the manager, so the samples' ages don't grow while the run
    // stays open.
    dependencies.now = [stagedAt] {
        return stagedAt;
    };
    auto manager = std::make_unique<TranscriptionHistoryManager>(std::move(dependencies));
    for (const ScreenshotStagingTranscriptFixture& fixture :
         ScreenshotStagingFixtures::transcripts()) {
        // The offset is in seconds and negative, so adding it dates the record in the past: -7200
        // becomes -7,200,000 milliseconds, two hours before stagedAt.
        manager->addRecord(fixture.text, fixture.rawText, fixture.language, fixture.durationSeconds,
                           fixture.backend, fixture.modelName, std::nullopt,
                           TranscriptQualityState::good, std::nullopt, std::nullopt,
                           fixture.modeName, fixture.isAIEnhanced,
                           stagedAt.addMSecs(std::llround(fixture.createdAtOffset * 1000)));
    }
    return manager;
}

} // namespace velmora::ScreenshotStagingLibrary
