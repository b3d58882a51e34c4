#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace velmora {

// A set of fixture manifests and the benchmark roles they must cover.
struct TranscriptionQualityFixtureSuiteManifest {
    QString id;
    QStringList requiredBenchmarkRoles;
    // Absolute, or relative to the suite file's folder.
    QStringList fixtureManifests;

    bool operator==(const TranscriptionQualityFixtureSuiteManifest&) const = default;

    // One file path per entry, in order and duplicates included, for the suite
    // stored at suiteURL: absolute entries as written, others appended to the
    // suite's folder, "." and ".." left in place. Touches no file.
    std::vector<std::filesystem::path>
    resolvedFixtureManifestURLs(const std::filesystem::path& suiteURL) const;

    QJsonObject toJson() const;
    // Every key required. Throws JsonReadError naming the member.
    static TranscriptionQualityFixtureSuiteManifest fromJson(const QJsonObject& object);
};

} // namespace velmora
