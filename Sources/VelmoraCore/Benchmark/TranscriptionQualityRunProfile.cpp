/*
 * Converts a run profile to and from JSON and derives its speed from two of the stored times. The
 * real-time factor is computed on request and is not written out, so it cannot disagree with the
 * times in the file. Members that toJson leaves out when unset are the ones fromJson reads as
 * optional, which lets a profile survive a round trip.
 */
#include "TranscriptionQualityRunProfile.h"

#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkJson.h"
#include "VelmoraCore/Support/JsonMemberReader.h"
#include "VelmoraCore/Support/JsonReadError.h"

namespace velmora {

namespace Json = TranscriptionQualityBenchmarkJson;

std::optional<double> TranscriptionQualityRunProfile::realTimeFactor() const {
    // Written as !(x > 0) rather than x <= 0 because comparisons with NaN are false, so this form
    // rejects NaN along with zero and negative lengths. For example, 30 wall seconds for 120
    // seconds of audio give 0.25.
    if (!wallSeconds || !audioSeconds || !(*audioSeconds > 0)) {
        return std::nullopt;
    }
    return *wallSeconds / *audioSeconds;
}

QJsonObject TranscriptionQualityRunProfile::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("engine"), engine},
        {QStringLiteral("preprocessing"), Json::stringArray(preprocessing)},
        {QStringLiteral("decodeParameters"), Json::stringObject(decodeParameters)},
        {QStringLiteral("postRepair"), Json::stringArray(postRepair)},
    };
    // These keys appear only when a value is set. Adding them after the others does not affect the
    // layout, since QJsonObject keeps its keys sorted.
    Json::insertOptional(object, QStringLiteral("modelID"), modelID);
    Json::insertOptional(object, QStringLiteral("language"), language);
    Json::insertOptional(object, QStringLiteral("chunkDurationSeconds"), chunkDurationSeconds);
    Json::insertOptional(object, QStringLiteral("overlapDurationSeconds"), overlapDurationSeconds);
    Json::insertOptional(object, QStringLiteral("vadMode"), vadMode);
    Json::insertOptional(object, QStringLiteral("wallSeconds"), wallSeconds);
    Json::insertOptional(object, QStringLiteral("audioSeconds"), audioSeconds);
    return object;
}

TranscriptionQualityRunProfile TranscriptionQualityRunProfile::fromJson(const QJsonObject& object) {
    using namespace JsonMemberReader;
    const QString path;
    TranscriptionQualityRunProfile profile;
    profile.id = requiredString(object, path, QStringLiteral("id"));
    profile.engine = requiredString(object, path, QStringLiteral("engine"));
    profile.modelID = optionalString(object, path, QStringLiteral("modelID"));
    profile.language = optionalString(object, path, QStringLiteral("language"));
    profile.chunkDurationSeconds =
        optionalNumber(object, path, QStringLiteral("chunkDurationSeconds"));
    profile.overlapDurationSeconds =
        optionalNumber(object, path, QStringLiteral("overlapDurationSeconds"));
    profile.vadMode = optionalString(object, path, QStringLiteral("vadMode"));
    profile.preprocessing = Json::requiredStringList(object, path, QStringLiteral("preprocessing"));
    const QString parametersKey = QStringLiteral("decodeParameters");
    const QJsonValue parameters = object.value(parametersKey);
    // An absent or null member is reported as missing before requireObject looks at its type. The
    // key alone serves as the path because the profile is the root object.
    if (parameters.isUndefined() || parameters.isNull()) {
        throw JsonReadError::missingValue(parametersKey);
    }
    profile.decodeParameters =
        Json::stringMap(requireObject(parameters, parametersKey), parametersKey);
    profile.postRepair = Json::requiredStringList(object, path, QStringLiteral("postRepair"));
    profile.wallSeconds = optionalNumber(object, path, QStringLiteral("wallSeconds"));
    profile.audioSeconds = optionalNumber(object, path, QStringLiteral("audioSeconds"));
    return profile;
}

} // namespace velmora
