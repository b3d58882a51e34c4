#pragma once

#include "Velmora/Views/SaveFilePanel.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <filesystem>

namespace velmora {

// The support snapshot's file: the name its save panel proposes, the write
// and the status line each outcome leaves beside the export button.
class SupportSnapshotExport {
public:
    static inline const QString cancelledStatus = QStringLiteral("Export cancelled.");

    SupportSnapshotExport() = delete;

    // "Dantrel-Support-2026-03-03-140509.json" for that moment in the local
    // time zone.
    static QString suggestedFileName(const QDateTime& now);
    // The proposed name, with JSON as the only kind of file.
    static ExportSaveRequest request(const QDateTime& now);

    // Writes data whole to a temporary file beside target that then
    // replaces it, so a failed write leaves what was there. Returns the
    // status line: "Saved " and the file name, or "Export failed: " and the
    // reason.
    static QString write(const QByteArray& data, const std::filesystem::path& target);
    // "Export failed: " followed by the reason.
    static QString failedStatus(const QString& reason);
};

} // namespace velmora
