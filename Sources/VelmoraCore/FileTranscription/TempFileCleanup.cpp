#include "TempFileCleanup.h"

#include "VelmoraCore/Recording/DictationTakeFile.h"

#include <QLoggingCategory>

#include <exception>

namespace velmora::TempFileCleanup {

namespace {

Q_LOGGING_CATEGORY(tempCleanupLog, "com.dantrel.TempCleanup")

// A dictation's take is never cleaned up: InterruptedTakeRecovery puts it
// into the library, or leaves it when it cannot.
bool isTemporaryRecordingName(const std::string& name) {
    return name.starts_with("velmora_") && name.ends_with(".wav") &&
           !DictationTakeFile::isTakeName(name);
}

} // namespace

int cleanupStaleTempFiles(const std::filesystem::path& folder, double minAge,
                          const std::shared_ptr<FileOperations>& fileOperations, const Now& now) {
    const auto entries = fileOperations->contentsOfDirectory(folder);
    if (!entries) {
        return 0;
    }
    const QDateTime start = now ? now() : QDateTime::currentDateTimeUtc();
    int removed = 0;
    for (const FileOperations::DirectoryEntry& entry : *entries) {
        const std::string name = entry.path.filename().string();
        if (entry.isHidden || !isTemporaryRecordingName(name) || !entry.creationDate) {
            continue;
        }
        const double age = double(entry.creationDate->msecsTo(start)) / 1000.0;
        if (age < minAge) {
            continue;
        }
        try {
            fileOperations->removeItem(entry.path);
            ++removed;
        } catch (const std::exception& error) {
            qCCritical(tempCleanupLog).noquote()
                << QStringLiteral("Failed to clean up temp file %1: %2")
                       .arg(QString::fromStdString(name), QString::fromUtf8(error.what()));
        }
    }
    if (removed > 0) {
        qCInfo(tempCleanupLog).noquote()
            << QStringLiteral("Cleaned up %1 stale temp recording file(s)").arg(removed);
    }
    return removed;
}

} // namespace velmora::TempFileCleanup
