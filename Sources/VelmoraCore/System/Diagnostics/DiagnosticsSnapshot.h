#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace velmora {

// What the support snapshot holds: settings and event counts only, never a
// transcript, a replacement text or a file name.
struct DiagnosticsSnapshot {
    QDateTime generatedAt;
    QString appVersion;
    bool diagnosticsEnabled = false;
    // Omitted from the JSON when absent.
    std::optional<QString> selectedBackend;
    bool localOnlyMode = false;
    bool hasCompletedOnboarding = false;
    bool autoLearnVocabulary = false;
    qint64 customReplacementCount = 0;
    // Raw event name to count.
    QMap<QString, qint64> counts;

    bool operator==(const DiagnosticsSnapshot&) const = default;

    // The JSON document: every field under its own name, keys sorted,
    // indented, the date in ISO 8601 (UTC).
    QByteArray toJson() const;
};

} // namespace velmora
