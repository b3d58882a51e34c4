#pragma once

#include <QLatin1StringView>

#include <chrono>

// The values that long-lived services of the program start with, kept in one
// place so each service takes its starting value from here. Each namespace is
// named after the service that uses it. Fields that start empty (maps, sets,
// lists) or absent (optionals) need no entry.
namespace velmora::ServiceInitialValues {

namespace TranscriptionHistoryManager {
// A burst of keys is fetched once, when the typing has paused this long. The
// fetch and the list's rebuild then show the matches within 50 ms of the
// pause's end (bench/TranscriptsSearchBenchmark).
inline constexpr std::chrono::milliseconds searchDebounceInterval{300};
} // namespace TranscriptionHistoryManager

namespace WatchFolderManager {
inline constexpr std::chrono::seconds retryDelay{5};
// Failures in a row of one version of a file after which it is not retried
// until it changes or the program starts again.
inline constexpr int consecutiveFailureLimit{3};
inline constexpr QLatin1StringView pendingKey{"watchFolderPendingByPath"};
inline constexpr QLatin1StringView completedKey{"watchFolderCompletedByPath"};
inline constexpr QLatin1StringView logCategory{"com.dantrel.WatchFolder"};
} // namespace WatchFolderManager

namespace AudioFileTranscriptionCoordinator {
inline constexpr QLatin1StringView logCategory{"com.dantrel.AudioFileTranscription"};
} // namespace AudioFileTranscriptionCoordinator

namespace MeetingCaptureRecord {
// What each list field stored as encoded data (assets, transcript and
// summary artifacts, transcript record identifiers, participants, action
// items, topics) holds at first: an empty JSON list.
inline constexpr QLatin1StringView emptyListEncoding{"[]"};
} // namespace MeetingCaptureRecord

namespace AutoVocabularyLearner {
inline constexpr QLatin1StringView storageKey{"autoLearnedCorrections"};
inline constexpr QLatin1StringView countKey{"autoLearnCorrectionCounts"};
} // namespace AutoVocabularyLearner

namespace ModeManager {
inline constexpr QLatin1StringView modesKey{"velmora.modes"};
inline constexpr QLatin1StringView activeModeKey{"velmora.activeModeId"};
inline constexpr QLatin1StringView appModeMapKey{"velmora.appModeMap"};
} // namespace ModeManager

namespace WhisperModelManager {
inline constexpr std::chrono::seconds autoUnloadDelay{300};
} // namespace WhisperModelManager

namespace FasterWhisperBatchTranscriber {
inline constexpr QLatin1StringView logCategory{"com.dantrel.FasterWhisperBatch"};
} // namespace FasterWhisperBatchTranscriber

namespace MeetingImportCoordinator {
inline constexpr QLatin1StringView logCategory{"com.dantrel.MeetingImport"};
} // namespace MeetingImportCoordinator

namespace MeetingLivePostProcessor {
inline constexpr QLatin1StringView logCategory{"com.dantrel.MeetingLivePostProcessor"};
} // namespace MeetingLivePostProcessor

} // namespace velmora::ServiceInitialValues
