/*
 * Converts the transcript of one audio source to and from JSON and picks the label it is shown
 * under. Writing puts the fixed fields in first and then adds each optional one that is present.
 * Reading is lenient about missing keys but strict about present ones: nearly every field tests
 * isMissing or uses an optional reader before a strict reader sees the value. Nested values are
 * read by their own types, and their failures are turned into MeetingDecodingError, so callers
 * have one error type to handle for them.
 */
#include "MeetingTranscriptArtifact.h"

#include "VelmoraCore/Library/Meetings/MeetingJsonSupport.h"

#include <QJsonArray>

namespace velmora {

using namespace MeetingJsonSupport;

namespace {

// Shared by toJson and fromJson, so both sides use the same spelling. Changing a text here makes
// data already stored under the old key read as missing.
const QString idKey = QStringLiteral("id");
const QString sourceLabelKey = QStringLiteral("sourceLabel");
const QString sourceRoleKey = QStringLiteral("sourceRole");
const QString speakerLabelKey = QStringLiteral("speakerLabel");
const QString textKey = QStringLiteral("text");
const QString rawTextKey = QStringLiteral("rawText");
const QString languageKey = QStringLiteral("language");
const QString transcriptRecordIDKey = QStringLiteral("transcriptRecordID");
const QString qualityReportKey = QStringLiteral("qualityReport");
const QString reprocessRecommendationsKey = QStringLiteral("reprocessRecommendations");
const QString importDiagnosticsKey = QStringLiteral("importDiagnostics");
const QString segmentsKey = QStringLiteral("segments");
const QString appliedReprocessProfileKey = QStringLiteral("appliedReprocessProfile");
const QString createdAtKey = QStringLiteral("createdAt");

// A nested value read by its own fromJson, which answers nothing when it
// does not read.
template <typename Value>
Value nested(const QJsonObject& object, const QString& key) {
    // requiredObject throws for a missing or null key, so callers that allow absence must test
    // isMissing first.
    const std::optional<Value> value = Value::fromJson(requiredObject(object, key));
    if (!value) {
        throw MeetingDecodingError(QStringLiteral("\"%1\" does not read").arg(key));
    }
    return *value;
}

} // namespace

QString MeetingTranscriptArtifact::displayLabel() const {
    // A speaker label of only white space is treated as absent: with speakerLabel "  " and
    // sourceLabel " Mic " the result is "Mic".
    if (speakerLabel) {
        const QString trimmed = speakerLabel->trimmed();
        if (!trimmed.isEmpty()) {
            return trimmed;
        }
    }
    const QString trimmedSource = sourceLabel.trimmed();
    return trimmedSource.isEmpty() ? defaultLabel(sourceRole) : trimmedSource;
}

QJsonObject MeetingTranscriptArtifact::toJson() const {
    QJsonArray recommendations;
    for (const TranscriptionReprocessRecommendation& recommendation : reprocessRecommendations) {
        recommendations.append(recommendation.toJson());
    }
    QJsonObject object{
        {idKey, uuidString(id)},
        {sourceLabelKey, sourceLabel},
        {sourceRoleKey, toRawValue(sourceRole)},
        {textKey, text},
        {qualityReportKey, qualityReport.toJson()},
        {reprocessRecommendationsKey, recommendations},
        {segmentsKey, arrayOf(segments)},
        {createdAtKey, dateValue(createdAt)},
    };
    insertOptional(object, speakerLabelKey, speakerLabel);
    insertOptional(object, rawTextKey, rawText);
    insertOptional(object, languageKey, language);
    insertOptional(object, transcriptRecordIDKey, transcriptRecordID);
    // Without this test an absent value would be dereferenced; leaving the key out is what
    // fromJson reads back as absent.
    if (importDiagnostics) {
        object.insert(importDiagnosticsKey, importDiagnostics->toJson());
    }
    if (appliedReprocessProfile) {
        object.insert(appliedReprocessProfileKey, appliedReprocessProfile->toJson());
    }
    return object;
}

MeetingTranscriptArtifact MeetingTranscriptArtifact::fromJson(const QJsonValue& value) {
    const QJsonObject object = requiredObject(value, QStringLiteral("transcript"));
    MeetingTranscriptArtifact artifact;
    // The random id is not written back here, so reading the same text without an id twice gives
    // two artifacts that compare unequal. A caller that needs a stable id has to store the result.
    artifact.id = isMissing(object, idKey) ? QUuid::createUuid() : requiredUuid(object, idKey);
    artifact.sourceLabel =
        isMissing(object, sourceLabelKey) ? QString() : requiredString(object, sourceLabelKey);
    // Only a missing or null role falls back to unknown. A present string that matches no role
    // throws, so a misspelt role is not silently accepted.
    artifact.sourceRole = isMissing(object, sourceRoleKey)
                              ? MeetingTranscriptSourceRole::unknown
                              : requiredRawValue<MeetingTranscriptSourceRole>(
                                    object, sourceRoleKey, meetingTranscriptSourceRoleFromRawValue);
    artifact.speakerLabel = optionalString(object, speakerLabelKey);
    // requiredString would reject a missing key too; testing first gives this case its own
    // message, while a present value of another type is still left to requiredString.
    if (isMissing(object, textKey)) {
        throw MeetingDecodingError(QStringLiteral("the key \"text\" is missing"));
    }
    artifact.text = requiredString(object, textKey);
    artifact.rawText = optionalString(object, rawTextKey);
    artifact.language = optionalString(object, languageKey);
    artifact.transcriptRecordID = optionalUuid(object, transcriptRecordIDKey);
    artifact.qualityReport = isMissing(object, qualityReportKey)
                                 ? TranscriptionQualityReport::good()
                                 : nested<TranscriptionQualityReport>(object, qualityReportKey);
    if (!isMissing(object, reprocessRecommendationsKey)) {
        for (const QJsonValue& element : requiredArray(object, reprocessRecommendationsKey)) {
            // listOf does not fit here: it passes a QJsonValue and relies on fromJson to throw,
            // while this fromJson takes an object and returns an empty optional on failure. A null
            // element is not an object, so it throws as well.
            const std::optional<TranscriptionReprocessRecommendation> recommendation =
                TranscriptionReprocessRecommendation::fromJson(
                    requiredObject(element, reprocessRecommendationsKey));
            if (!recommendation) {
                throw MeetingDecodingError(
                    QStringLiteral("a reprocess recommendation does not read"));
            }
            artifact.reprocessRecommendations.append(*recommendation);
        }
    }
    if (!isMissing(object, importDiagnosticsKey)) {
        artifact.importDiagnostics =
            nested<TranscriptionImportAudioDiagnostics>(object, importDiagnosticsKey);
    }
    if (!isMissing(object, segmentsKey)) {
        // A segment that fails is reported with its zero-based position, as in "element 2: ...",
        // and fails the whole transcript.
        artifact.segments = listOf<MeetingTranscriptSegment>(requiredArray(object, segmentsKey));
    }
    if (!isMissing(object, appliedReprocessProfileKey)) {
        artifact.appliedReprocessProfile =
            nested<TranscriptionReprocessProfile>(object, appliedReprocessProfileKey);
    }
    // As with the id, a missing date gives a different value on each read; UTC keeps it
    // independent of the local time zone.
    artifact.createdAt = isMissing(object, createdAtKey) ? QDateTime::currentDateTimeUtc()
                                                         : requiredDate(object, createdAtKey);
    return artifact;
}

} // namespace velmora
