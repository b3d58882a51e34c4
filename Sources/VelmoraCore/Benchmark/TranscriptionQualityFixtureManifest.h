#pragma once

#include "VelmoraCore/Benchmark/TranscriptionQualityAnchor.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityFixtureResolvedPaths.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityFixtureSource.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

namespace velmora {

// One benchmark fixture: a recording, its reference transcript and what a
// good transcript of it must and must not contain.
struct TranscriptionQualityFixtureManifest {
    QString id;
    // Absolute, or relative to the manifest's folder.
    QString audioPath;
    QString referencePath;
    double durationSeconds = 0;
    QStringList tags;
    std::optional<QString> language;
    QStringList domainTerms;
    QList<TranscriptionQualityAnchor> requiredAnchors;
    QStringList forbiddenAnchors;
    QStringList knownHazards;
    std::optional<TranscriptionQualityFixtureSource> source;

    bool operator==(const TranscriptionQualityFixtureManifest&) const = default;

    // The audio and reference files of the manifest stored at manifestURL:
    // absolute paths as written, relative ones appended to the manifest's
    // folder; "." and ".." components are then resolved. Touches no file.
    TranscriptionQualityFixtureResolvedPaths
    resolvedPaths(const std::filesystem::path& manifestURL) const;

    // Throws std::invalid_argument when durationSeconds is not finite.
    QJsonObject toJson() const;
    // Every list is required; language and source may be missing or null.
    // Throws JsonReadError naming the member.
    static TranscriptionQualityFixtureManifest fromJson(const QJsonObject& object);

    // Lexically resolves "." and ".." components of path ("a/./b/../c" gives
    // "a/c").
    static std::filesystem::path standardized(const std::filesystem::path& path);
};

} // namespace velmora
