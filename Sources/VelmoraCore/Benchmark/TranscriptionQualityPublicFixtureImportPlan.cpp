/*
 * Converts an import plan to and from its JSON object, leaving each recording to the record type's
 * own toJson and fromJson. Both directions keep the order of the fixtures. An empty fixtures array
 * gets through decoding, and it is the importer that turns such a plan away.
 */
#include "TranscriptionQualityPublicFixtureImportPlan.h"

#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkJson.h"
#include "VelmoraCore/Support/JsonMemberReader.h"

namespace velmora {

namespace Json = TranscriptionQualityBenchmarkJson;

QJsonObject TranscriptionQualityPublicFixtureImportPlan::toJson() const {
    QJsonArray records;
    for (const TranscriptionQualityPublicFixtureImportRecord& record : fixtures) {
        records.append(record.toJson());
    }
    // The roles are written even when the list is empty, because fromJson requires the key.
    return QJsonObject{
        {QStringLiteral("suiteID"), suiteID},
        {QStringLiteral("requiredBenchmarkRoles"), Json::stringArray(requiredBenchmarkRoles)},
        {QStringLiteral("fixtures"), records},
    };
}

TranscriptionQualityPublicFixtureImportPlan
TranscriptionQualityPublicFixtureImportPlan::fromJson(const QJsonObject& object) {
    using namespace JsonMemberReader;
    // The plan is the root of the document, so its members have no parent path.
    const QString path;
    TranscriptionQualityPublicFixtureImportPlan plan;
    plan.suiteID = requiredString(object, path, QStringLiteral("suiteID"));
    plan.requiredBenchmarkRoles =
        Json::requiredStringList(object, path, QStringLiteral("requiredBenchmarkRoles"));
    const QString fixturesKey = QStringLiteral("fixtures");
    const QJsonArray records = requiredArray(object, path, fixturesKey);
    for (qsizetype index = 0; index < records.size(); ++index) {
        // The index goes into the path so that an error points to the recording it came from.
        plan.fixtures.append(TranscriptionQualityPublicFixtureImportRecord::fromJson(
            records.at(index), elementPath(fixturesKey, index)));
    }
    return plan;
}

} // namespace velmora
