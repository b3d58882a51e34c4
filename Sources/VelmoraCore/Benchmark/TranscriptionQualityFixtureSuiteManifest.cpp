/*
 * Reads and writes a suite as JSON and turns its fixture entries into file paths. Neither step
 * opens the listed manifests or checks that they exist. The key names must stay the same in toJson
 * and fromJson.
 */
#include "TranscriptionQualityFixtureSuiteManifest.h"

#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkJson.h"
#include "VelmoraCore/Support/JsonMemberReader.h"

namespace velmora {

namespace Json = TranscriptionQualityBenchmarkJson;

std::vector<std::filesystem::path>
TranscriptionQualityFixtureSuiteManifest::resolvedFixtureManifestURLs(
    const std::filesystem::path& suiteURL) const {
    // A suite given as a bare file name has an empty folder, and its relative entries then stay
    // relative.
    const std::filesystem::path folder = suiteURL.parent_path();
    std::vector<std::filesystem::path> urls;
    urls.reserve(size_t(fixtureManifests.size()));
    for (const QString& entry : fixtureManifests) {
        const std::string path = entry.toStdString();
        // Nothing is tidied here: for the suite "/s/suite.json", the entry "../a.json" gives
        // "/s/../a.json".
        urls.push_back(entry.startsWith(u'/') ? std::filesystem::path(path) : folder / path);
    }
    return urls;
}

QJsonObject TranscriptionQualityFixtureSuiteManifest::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("requiredBenchmarkRoles"), Json::stringArray(requiredBenchmarkRoles)},
        {QStringLiteral("fixtureManifests"), Json::stringArray(fixtureManifests)},
    };
}

TranscriptionQualityFixtureSuiteManifest
TranscriptionQualityFixtureSuiteManifest::fromJson(const QJsonObject& object) {
    const QString path;
    // Returned only once every key has been read, so an exception never yields a partly filled
    // suite.
    TranscriptionQualityFixtureSuiteManifest suite;
    suite.id = JsonMemberReader::requiredString(object, path, QStringLiteral("id"));
    suite.requiredBenchmarkRoles =
        Json::requiredStringList(object, path, QStringLiteral("requiredBenchmarkRoles"));
    suite.fixtureManifests =
        Json::requiredStringList(object, path, QStringLiteral("fixtureManifests"));
    return suite;
}

} // namespace velmora
