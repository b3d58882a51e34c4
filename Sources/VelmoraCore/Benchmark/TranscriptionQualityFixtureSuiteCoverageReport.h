#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace velmora {

// How far a fixture suite covers the benchmark roles it requires.
struct TranscriptionQualityFixtureSuiteCoverageReport {
    QString suiteID;
    QStringList requiredRoles;
    // Every role some fixture fills, required or not, in ascending order.
    QStringList coveredRoles;
    // Required roles no fixture fills, in the suite's order.
    QStringList missingRoles;
    // For each role, the ids of the fixtures that fill it, in ascending order.
    QMap<QString, QStringList> fixtureIDsByRole;

    bool operator==(const TranscriptionQualityFixtureSuiteCoverageReport&) const = default;

    // No required role is missing, whatever the other lists hold.
    bool isComplete() const { return missingRoles.isEmpty(); }
};

} // namespace velmora
