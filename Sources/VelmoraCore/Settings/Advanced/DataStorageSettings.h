#pragma once

#include "VelmoraCore/Library/Data/HistoryPersistenceRepairResult.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <filesystem>

namespace velmora {

class UserDefaultsStore;

// The rules of the data and storage settings: the storage-limit choices and
// their labels, the outcome lines of a backup or a repair, and the reset of
// the transcription, output and engine preferences.
namespace DataStorageSettings {

// Megabytes offered for retained dictation audio and for meeting raw audio,
// in menu order; 0 is no limit.
inline constexpr std::array<qint64, 5> retainedRecordingsLimitOptions{100, 500, 1000, 2000, 0};
inline constexpr std::array<qint64, 5> meetingAssetsLimitOptions{5000, 10000, 25000, 50000, 0};

// "Unlimited" below 1; "<n> MB" below 1000; else decimal gigabytes, "<n> GB"
// when whole and "%.1f GB" otherwise.
QString storageLimitLabel(qint64 megabytes);

// "Saved <folder name>".
QString backupSavedMessage(const std::filesystem::path& backupDirectory);
// "Saved <folder name> and removed <n> store files. Relaunch Dantrel to
// rebuild the store."
QString repairSavedMessage(const HistoryPersistenceRepairResult& result);
QString backupFailedMessage(const QString& description);
QString repairFailedMessage(const QString& description);

// The fifteen keys the reset removes, in removal order. The storage limits,
// engine, language and model choices, modes and keys are not among them.
inline constexpr std::array<QLatin1StringView, 15> resetKeys{
    AppPreferencesKeys::whisperTemperature,
    AppPreferencesKeys::whisperBeamSize,
    AppPreferencesKeys::whisperEntropyThreshold,
    AppPreferencesKeys::silenceAutoStop,
    AppPreferencesKeys::silenceDuration,
    AppPreferencesKeys::maxRecordingDuration,
    AppPreferencesKeys::textInsertionDelay,
    AppPreferencesKeys::textInsertionMethod,
    AppPreferencesKeys::restoreClipboardAfterPaste,
    AppPreferencesKeys::translationEnabled,
    AppPreferencesKeys::clipboardOnly,
    AppPreferencesKeys::outputFormat,
    AppPreferencesKeys::runningNotesEnabled,
    AppPreferencesKeys::runningNotesFilePath,
    AppPreferencesKeys::runningNotesFormat,
};

// Removes every key of resetKeys from the store, one after the other, so
// each reader falls back to its own default.
void resetToDefaults(UserDefaultsStore& defaults);

} // namespace DataStorageSettings

} // namespace velmora
