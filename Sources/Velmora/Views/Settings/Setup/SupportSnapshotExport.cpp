/*
 * Names the support snapshot, describes its save panel and writes it, turning each outcome of the
 * write into a status text for display.
 */
#include "SupportSnapshotExport.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

#include <QSaveFile>

namespace velmora {

QString SupportSnapshotExport::suggestedFileName(const QDateTime& now) {
    return AppBranding::displayName + QStringLiteral("-Support-") +
           now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
           QStringLiteral(".json");
}

ExportSaveRequest SupportSnapshotExport::request(const QDateTime& now) {
    return ExportSaveRequest{
        .fileName = suggestedFileName(now),
        .nameFilter = QStringLiteral("JSON (*.json)"),
        .defaultSuffix = QStringLiteral("json"),
    };
}

QString SupportSnapshotExport::write(const QByteArray& data, const std::filesystem::path& target) {
    QSaveFile file(QString::fromStdString(target.string()));
    if (!file.open(QIODevice::WriteOnly)) {
        return failedStatus(file.errorString());
    }
    // A short write counts as a failure too, not only the -1 of an error.
    if (file.write(data) != data.size()) {
        // Read before cancelWriting, which sets an error text of its own and would hide the real
        // reason.
        const QString reason = file.errorString();
        file.cancelWriting();
        return failedStatus(reason);
    }
    // Only commit puts the new file in target's place, and it can still fail, so success is
    // reported after it.
    if (!file.commit()) {
        return failedStatus(file.errorString());
    }
    return QStringLiteral("Saved ") + QString::fromStdString(target.filename().string());
}

QString SupportSnapshotExport::failedStatus(const QString& reason) {
    return QStringLiteral("Export failed: ") + reason;
}

} // namespace velmora
