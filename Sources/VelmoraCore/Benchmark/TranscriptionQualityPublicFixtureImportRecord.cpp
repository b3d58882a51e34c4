/*
 * Converts one recording of an import plan to and from JSON. Decoding works through the members in
 * turn and carries the record's path along, so the first bad member ends it with an error that
 * says where in the plan it sits. Only the language may be absent. Contents are not judged here: a
 * blank audio path or a negative duration decodes, and the importer rejects it later.
 */
#include "TranscriptionQualityPublicFixtureImportRecord.h"

#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkJson.h"
#include "VelmoraCore/Support/JsonMemberReader.h"
#include "VelmoraCore/Support/JsonReadError.h"

namespace velmora {

namespace Json = TranscriptionQualityBenchmarkJson;

QJsonObject TranscriptionQualityPublicFixtureImportRecord::toJson() const {
    QJsonArray anchors;
    for (const TranscriptionQualityAnchor& anchor : requiredAnchors) {
        anchors.append(anchor.toJson());
    }
    // The duration goes through finiteNumber because JSON has no way to write NaN or infinity; the
    // exception leaves the caller without a half-built object.
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("audioPath"), audioPath},
        {QStringLiteral("referenceText"), referenceText},
        {QStringLiteral("durationSeconds"),
         Json::finiteNumber(durationSeconds, QStringLiteral("durationSeconds"))},
        {QStringLiteral("tags"), Json::stringArray(tags)},
        {QStringLiteral("domainTerms"), Json::stringArray(domainTerms)},
        {QStringLiteral("requiredAnchors"), anchors},
        {QStringLiteral("forbiddenAnchors"), Json::stringArray(forbiddenAnchors)},
        {QStringLiteral("knownHazards"), Json::stringArray(knownHazards)},
        {QStringLiteral("source"), source.toJson()},
    };
    // Added after the rest so that a recording without a language has no such key, which fromJson
    // reads back as none.
    Json::insertOptional(object, QStringLiteral("language"), language);
    return object;
}

TranscriptionQualityPublicFixtureImportRecord
TranscriptionQualityPublicFixtureImportRecord::fromJson(const QJsonValue& value,
                                                        const QString& path) {
    using namespace JsonMemberReader;
    const QJsonObject object = requireObject(value, path);
    TranscriptionQualityPublicFixtureImportRecord record;
    record.id = requiredString(object, path, QStringLiteral("id"));
    record.audioPath = requiredString(object, path, QStringLiteral("audioPath"));
    record.referenceText = requiredString(object, path, QStringLiteral("referenceText"));
    record.durationSeconds = requiredNumber(object, path, QStringLiteral("durationSeconds"));
    record.tags = Json::requiredStringList(object, path, QStringLiteral("tags"));
    record.language = optionalString(object, path, QStringLiteral("language"));
    record.domainTerms = Json::requiredStringList(object, path, QStringLiteral("domainTerms"));
    const QString anchorsKey = QStringLiteral("requiredAnchors");
    const QJsonArray anchors = requiredArray(object, path, anchorsKey);
    for (qsizetype index = 0; index < anchors.size(); ++index) {
        // Two steps build the path: the array's place under this record, then the anchor's index
        // within it.
        record.requiredAnchors.append(TranscriptionQualityAnchor::fromJson(
            anchors.at(index), elementPath(memberPath(path, anchorsKey), index)));
    }
    record.forbiddenAnchors =
        Json::requiredStringList(object, path, QStringLiteral("forbiddenAnchors"));
    record.knownHazards = Json::requiredStringList(object, path, QStringLiteral("knownHazards"));
    const QString sourceKey = QStringLiteral("source");
    const QString sourcePath = memberPath(path, sourceKey);
    const QJsonValue source = object.value(sourceKey);
    // QJsonObject::value gives Undefined for a key that is not there. That and an explicit null
    // are both reported as a missing value at the source's own path, before the source decoder is
    // called.
    if (source.isUndefined() || source.isNull()) {
        throw JsonReadError::missingValue(sourcePath);
    }
    record.source = TranscriptionQualityFixtureSource::fromJson(source, sourcePath);
    return record;
}

} // namespace velmora
