#pragma once

#include "VelmoraCore/Library/TranscriptionHistoryManager.h"

#include <QDateTime>

#include <memory>

// The library a staged screenshot run shows: the sample transcripts, dated
// from the moment of staging, in a store that lives in memory only, so
// staging never writes to (or reads) the saved library.
namespace velmora::ScreenshotStagingLibrary {

// The search debounce runs on clock; the library's file checks go through
// fileOperations.
std::unique_ptr<TranscriptionHistoryManager>
makeHistoryManager(const QDateTime& stagedAt, ContinuousClock& clock,
                   std::shared_ptr<FileOperations> fileOperations);

} // namespace velmora::ScreenshotStagingLibrary
