/*
 * Turns storage limits and the outcome of a backup or repair into the lines the settings show, and
 * clears a fixed set of preferences. The text functions return new strings and change nothing;
 * resetToDefaults is the one that changes state, through the store it is given.
 */
#include "DataStorageSettings.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

namespace velmora::DataStorageSettings {

namespace {

// The path must not end in a separator, since filename() is then empty and the message would name
// no folder.
QString folderName(const std::filesystem::path& folder) {
    return QString::fromStdString(folder.filename().string());
}

} // namespace

QString storageLimitLabel(qint64 megabytes) {
    if (megabytes < 1) {
        return QStringLiteral("Unlimited");
    }
    if (megabytes < 1000) {
        return QString::number(megabytes) + QStringLiteral(" MB");
    }
    if (megabytes % 1000 == 0) {
        return QString::number(megabytes / 1000) + QStringLiteral(" GB");
    }
    // Rounds to one decimal: 1500 gives "1.5 GB", and 1999 gives "2.0 GB", with its decimal
    // because 1999 is not a whole thousand.
    return QString::asprintf("%.1f GB", static_cast<double>(megabytes) / 1000.0);
}

QString backupSavedMessage(const std::filesystem::path& backupDirectory) {
    return QStringLiteral("Saved ") + folderName(backupDirectory);
}

QString repairSavedMessage(const HistoryPersistenceRepairResult& result) {
    return QStringLiteral("Saved ") + folderName(result.backupDirectory) +
           QStringLiteral(" and removed ") + QString::number(result.removedStoreFiles.size()) +
           QStringLiteral(" store files. Relaunch ") + AppBranding::displayName +
           QStringLiteral(" to rebuild the store.");
}

QString backupFailedMessage(const QString& description) {
    return QStringLiteral("Backup failed: ") + description;
}

QString repairFailedMessage(const QString& description) {
    return QStringLiteral("Repair failed: ") + description;
}

void resetToDefaults(UserDefaultsStore& defaults) {
    for (const QLatin1StringView key : resetKeys) {
        defaults.removeObject(QString(key));
    }
}

} // namespace velmora::DataStorageSettings
