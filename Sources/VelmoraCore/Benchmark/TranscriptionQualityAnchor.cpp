/*
 * Writes an anchor to JSON and reads it back under the same two keys. fromJson() builds its result
 * only once both members are read and the severity is recognised, so no half-filled anchor is
 * returned.
 */
#include "TranscriptionQualityAnchor.h"

#include "VelmoraCore/Support/JsonMemberReader.h"
#include "VelmoraCore/Support/JsonReadError.h"

namespace velmora {

QJsonObject TranscriptionQualityAnchor::toJson() const {
    return QJsonObject{
        {QStringLiteral("text"), text},
        {QStringLiteral("severity"), toRawValue(severity)},
    };
}

TranscriptionQualityAnchor TranscriptionQualityAnchor::fromJson(const QJsonValue& value,
                                                                const QString& path) {
    const QJsonObject object = JsonMemberReader::requireObject(value, path);
    const QString text = JsonMemberReader::requiredString(object, path, QStringLiteral("text"));
    const QString severityKey = QStringLiteral("severity");
    const QString rawSeverity = JsonMemberReader::requiredString(object, path, severityKey);
    const auto severity = transcriptionQualityAnchorSeverityFromRawValue(rawSeverity);
    // A string that names no severity is reported as a wrong type too, under the path of the
    // severity member.
    if (!severity) {
        throw JsonReadError::wrongType(JsonMemberReader::memberPath(path, severityKey));
    }
    return TranscriptionQualityAnchor{text, *severity};
}

} // namespace velmora
