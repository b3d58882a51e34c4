#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// Where a fixture taken from a public dataset comes from.
struct TranscriptionQualityFixtureSource {
    QString datasetID;
    // Stored as written; never parsed as a URL.
    QString sourceURL;
    QString license;
    std::optional<QString> split;
    std::optional<QString> itemID;
    std::optional<QString> speechStyle;
    // The benchmark roles this fixture fills.
    QStringList benchmarkRoles;
    QStringList notes;

    bool operator==(const TranscriptionQualityFixtureSource&) const = default;

    // Absent optionals are left out; both lists are always written.
    QJsonObject toJson() const;
    // The two lists default to empty when missing or null. Throws
    // JsonReadError naming the member under path.
    static TranscriptionQualityFixtureSource fromJson(const QJsonValue& value, const QString& path);
};

} // namespace velmora
