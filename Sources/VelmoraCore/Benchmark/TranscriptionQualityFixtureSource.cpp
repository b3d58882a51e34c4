/*
 * Converts a fixture's source record to and from JSON. Both directions spell the key names
 * separately and must be changed together. Three texts are mandatory, and the other members may be
 * missing on reading.
 */
#include "TranscriptionQualityFixtureSource.h"

#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkJson.h"
#include "VelmoraCore/Support/JsonMemberReader.h"

namespace velmora {

namespace Json = TranscriptionQualityBenchmarkJson;

QJsonObject TranscriptionQualityFixtureSource::toJson() const {
    QJsonObject object{
        {QStringLiteral("datasetID"), datasetID},
        {QStringLiteral("sourceURL"), sourceURL},
        {QStringLiteral("license"), license},
        {QStringLiteral("benchmarkRoles"), Json::stringArray(benchmarkRoles)},
        {QStringLiteral("notes"), Json::stringArray(notes)},
    };
    // Added after the fixed members, since an initialiser list cannot leave an entry out.
    Json::insertOptional(object, QStringLiteral("split"), split);
    Json::insertOptional(object, QStringLiteral("itemID"), itemID);
    Json::insertOptional(object, QStringLiteral("speechStyle"), speechStyle);
    return object;
}

TranscriptionQualityFixtureSource
TranscriptionQualityFixtureSource::fromJson(const QJsonValue& value, const QString& path) {
    using namespace JsonMemberReader;
    // Done before any member is read, so a value that is not an object fails under path itself and
    // not under a member's name.
    const QJsonObject object = requireObject(value, path);
    TranscriptionQualityFixtureSource source;
    source.datasetID = requiredString(object, path, QStringLiteral("datasetID"));
    source.sourceURL = requiredString(object, path, QStringLiteral("sourceURL"));
    source.license = requiredString(object, path, QStringLiteral("license"));
    source.split = optionalString(object, path, QStringLiteral("split"));
    source.itemID = optionalString(object, path, QStringLiteral("itemID"));
    source.speechStyle = optionalString(object, path, QStringLiteral("speechStyle"));
    // A source read without these lists is written back with two empty arrays, so reading and then
    // writing can add keys.
    source.benchmarkRoles =
        Json::defaultedStringList(object, path, QStringLiteral("benchmarkRoles"));
    source.notes = Json::defaultedStringList(object, path, QStringLiteral("notes"));
    return source;
}

} // namespace velmora
