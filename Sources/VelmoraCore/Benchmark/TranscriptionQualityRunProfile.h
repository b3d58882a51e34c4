#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// How one candidate transcript was produced and how long that took.
struct TranscriptionQualityRunProfile {
    QString id;
    QString engine;
    std::optional<QString> modelID;
    std::optional<QString> language;
    std::optional<double> chunkDurationSeconds;
    std::optional<double> overlapDurationSeconds;
    std::optional<QString> vadMode;
    QStringList preprocessing;
    // Decoding parameters by name; compared as a map.
    QMap<QString, QString> decodeParameters;
    QStringList postRepair;
    std::optional<double> wallSeconds;
    std::optional<double> audioSeconds;

    bool operator==(const TranscriptionQualityRunProfile&) const = default;

    // wallSeconds / audioSeconds; none without both, or when audioSeconds is
    // not above 0 (NaN included). Below 1.0 the run was faster than the audio.
    std::optional<double> realTimeFactor() const;

    // Absent optionals left out. Throws std::invalid_argument for a number
    // that is not finite.
    QJsonObject toJson() const;
    // Throws JsonReadError naming the member; decodeParameters holds texts
    // only.
    static TranscriptionQualityRunProfile fromJson(const QJsonObject& object);
};

} // namespace velmora
