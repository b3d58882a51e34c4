/*
 * Covers the storage limit labels, the lines shown after a backup or a repair, and the reset of
 * preferences. The label and message tests compare plain return values. The reset test works on a
 * temporary defaults file: it fills the keys, resets them, and opens the file again to see which
 * entries are left.
 */
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Settings/Advanced/DataStorageSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Keys = AppPreferencesKeys;

TEST(DataStorageSettingsTest, LimitLabelsReadAsMegabytesOrDecimalGigabytes) {
    // Zero and negative limits mean no limit. From 1000 MB on, the value is divided by 1000 and
    // shown with one decimal, which is dropped for whole gigabytes. So 2000 reads "2 GB", while
    // 1999 is rounded from 1.999 and keeps its "2.0 GB".
    const std::pair<qint64, const char*> cases[] = {
        {0, "Unlimited"}, {-5, "Unlimited"}, {1, "1 MB"},      {100, "100 MB"},
        {999, "999 MB"},  {1000, "1 GB"},    {1500, "1.5 GB"}, {2000, "2 GB"},
        {10000, "10 GB"}, {50000, "50 GB"},  {1234, "1.2 GB"}, {1999, "2.0 GB"},
    };
    for (const auto& [megabytes, label] : cases) {
        EXPECT_EQ(DataStorageSettings::storageLimitLabel(megabytes), QString::fromUtf8(label))
            << megabytes;
    }
}

TEST(DataStorageSettingsTest, OutcomeLinesNameTheBackupFolder) {
    // The last part of the path is shown, not the folders above it.
    EXPECT_EQ(DataStorageSettings::backupSavedMessage(
                  "/data/VelmoraRecoveryBackups/HistoryBackup-2026-03-03-140509"),
              "Saved HistoryBackup-2026-03-03-140509");
    // The message counts the removed files, so the two paths listed here give "2 store files".
    const HistoryPersistenceRepairResult repaired{
        "/data/VelmoraRecoveryBackups/HistoryBackup-2026-03-03-140509",
        {"/data/VelmoraHistory.store", "/data/VelmoraHistory.store-wal"}};
    EXPECT_EQ(DataStorageSettings::repairSavedMessage(repaired),
              "Saved HistoryBackup-2026-03-03-140509 and removed 2 store files. Relaunch Dantrel "
              "to rebuild the store.");
}

TEST(DataStorageSettingsTest, TheResetRemovesExactlyTheFifteenKeysFromTheFile) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("defaults.json"));
    {
        // This store's life ends with the block, so the checks afterwards read what reached the
        // file and not values held in memory.
        UserDefaultsStore defaults(file);
        // Each key on the list gets a value first; otherwise its absence after the reset would
        // prove nothing.
        for (const QLatin1StringView key : DataStorageSettings::resetKeys) {
            defaults.setInteger(QString(key), 7);
        }
        // These four entries aren't on the reset list and must come through with their values
        // unchanged.
        defaults.setInteger(Keys::retainedRecordingsStorageLimitMB, 2000);
        defaults.setInteger(Keys::meetingAssetsStorageLimitMB, 0);
        defaults.setString(Keys::selectedLanguage, QStringLiteral("de"));
        defaults.setString(Keys::selectedBackend, QStringLiteral("Local (whisper.cpp)"));
        DataStorageSettings::resetToDefaults(defaults);
    }

    UserDefaultsStore reopened(file);
    for (const QLatin1StringView key : DataStorageSettings::resetKeys) {
        // An invalid value means that the entry is gone, not that a default was written in its
        // place.
        EXPECT_FALSE(reopened.object(QString(key)).isValid()) << key.data();
    }
    EXPECT_EQ(reopened.integer(Keys::retainedRecordingsStorageLimitMB), 2000);
    EXPECT_EQ(reopened.integer(Keys::meetingAssetsStorageLimitMB), 0);
    EXPECT_EQ(reopened.string(Keys::selectedLanguage), QStringLiteral("de"));
    EXPECT_EQ(reopened.string(Keys::selectedBackend), QStringLiteral("Local (whisper.cpp)"));
    // Every reader falls back to its own default.
    const AppPreferences preferences(std::make_shared<UserDefaultsStore>(file));
    EXPECT_EQ(preferences.outputFormat(), QStringLiteral("plain"));
}

} // namespace
} // namespace velmora
