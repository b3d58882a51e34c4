#pragma once

#include "VelmoraCore/Benchmark/TranscriptionQualityPublicFixtureImportRecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// The recordings of a public-dataset import, in import order, and the suite
// they become.
struct TranscriptionQualityPublicFixtureImportPlan {
    QString suiteID;
    // Roles the suite must cover; when empty, the fixtures' own roles.
    QStringList requiredBenchmarkRoles;
    QList<TranscriptionQualityPublicFixtureImportRecord> fixtures;

    bool operator==(const TranscriptionQualityPublicFixtureImportPlan&) const = default;

    QJsonObject toJson() const;
    // Every key required; one bad record fails the whole plan. Throws
    // JsonReadError naming the member.
    static TranscriptionQualityPublicFixtureImportPlan fromJson(const QJsonObject& object);
};

} // namespace velmora
