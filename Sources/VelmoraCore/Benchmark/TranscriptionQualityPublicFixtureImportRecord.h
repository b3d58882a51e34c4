#pragma once

#include "VelmoraCore/Benchmark/TranscriptionQualityAnchor.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityFixtureSource.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// One recording of a public-dataset import plan: a fixture manifest's fields
// with the reference transcript given inline and the source required.
struct TranscriptionQualityPublicFixtureImportRecord {
    QString id;
    // Absolute, or relative to the import's output folder.
    QString audioPath;
    QString referenceText;
    double durationSeconds = 0;
    QStringList tags;
    std::optional<QString> language;
    QStringList domainTerms;
    QList<TranscriptionQualityAnchor> requiredAnchors;
    QStringList forbiddenAnchors;
    QStringList knownHazards;
    TranscriptionQualityFixtureSource source;

    bool operator==(const TranscriptionQualityPublicFixtureImportRecord&) const = default;

    // Throws std::invalid_argument when durationSeconds is not finite.
    QJsonObject toJson() const;
    // Throws JsonReadError naming the member under path.
    static TranscriptionQualityPublicFixtureImportRecord fromJson(const QJsonValue& value,
                                                                  const QString& path);
};

} // namespace velmora
