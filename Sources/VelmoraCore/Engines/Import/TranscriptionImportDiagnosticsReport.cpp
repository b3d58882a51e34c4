/*
 * Converts an import report to and from JSON, delegating the nested parts to their own types: the
 * audio measurements to TranscriptionImportAudioDiagnostics and the quality issues to
 * TranscriptionQualityReport. The report keeps state and issues as two flat members, so writing
 * and reading both build a temporary quality object to reuse that type's format. Reading gives a
 * full report or nothing, and renderJSON is toJson followed by pretty printing.
 */
#include "TranscriptionImportDiagnosticsReport.h"

#include "VelmoraCore/Contracts/Audio/AudioJsonSupport.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceDecodingError.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityReport.h"
#include "VelmoraCore/Support/PrettyPrintedJson.h"

#include <QJsonArray>

namespace velmora {

namespace {

const QString sourceFileNameKey = QStringLiteral("sourceFileName");
const QString audioKey = QStringLiteral("audio");
const QString speechRegionCountKey = QStringLiteral("speechRegionCount");
const QString speechDurationKey = QStringLiteral("speechDurationSeconds");
const QString speechCoverageKey = QStringLiteral("speechCoverageRatio");
const QString qualityStateKey = QStringLiteral("qualityState");
const QString qualityIssuesKey = QStringLiteral("qualityIssues");
const QString reprocessProfileIDsKey = QStringLiteral("reprocessProfileIDs");
const QString notesKey = QStringLiteral("notes");

// The list of strings under a required key; none when it is missing or holds
// anything else.
std::optional<QStringList> requiredStrings(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isArray()) {
        return std::nullopt;
    }
    // An empty array gives an empty list, which counts as success; a single element of another
    // type rejects the whole list.
    QStringList strings;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString()) {
            return std::nullopt;
        }
        strings.append(element.toString());
    }
    return strings;
}

} // namespace

// The temporary quality report exists only to encode the issues. Its array is lifted out under
// qualityIssues, while the state is written directly as its raw value, so the output has no nested
// quality object.
QJsonObject TranscriptionImportDiagnosticsReport::toJson() const {
    const TranscriptionQualityReport quality{qualityState, qualityIssues};
    const QJsonObject qualityObject = quality.toJson();
    return QJsonObject{
        {sourceFileNameKey, sourceFileName},
        {audioKey, audio.toJson()},
        {speechRegionCountKey, speechRegionCount},
        {speechDurationKey, speechDurationSeconds},
        {speechCoverageKey, speechCoverageRatio},
        {qualityStateKey, toRawValue(qualityState)},
        {qualityIssuesKey, qualityObject.value(QStringLiteral("issues"))},
        {reprocessProfileIDsKey, QJsonArray::fromStringList(reprocessProfileIDs)},
        {notesKey, QJsonArray::fromStringList(notes)},
    };
}

std::optional<TranscriptionImportDiagnosticsReport>
TranscriptionImportDiagnosticsReport::fromJson(const QJsonObject& object) {
    using namespace AudioJsonSupport;
    // An audio member that is missing or not an object leaves audio empty, which the joint check
    // below turns into a failed read.
    const QJsonValue audioValue = object.value(audioKey);
    const auto audio = audioValue.isObject()
                           ? TranscriptionImportAudioDiagnostics::fromJson(audioValue.toObject())
                           : std::nullopt;
    // The quality fields read as the quality report they were taken from.
    const auto quality = TranscriptionQualityReport::fromJson(QJsonObject{
        {QStringLiteral("state"), object.value(qualityStateKey)},
        {QStringLiteral("issues"), object.value(qualityIssuesKey)},
    });
    // The quality object above renames the flat members to the keys state and issues, which
    // TranscriptionQualityReport expects. A member missing here is undefined, and Qt leaves
    // undefined values out of an object, so it is missing there as well.
    const auto profileIDs = requiredStrings(object, reprocessProfileIDsKey);
    const auto notes = requiredStrings(object, notesKey);
    // Tested before the struct is built, because the initializer dereferences all four.
    if (!audio || !quality || !profileIDs || !notes) {
        return std::nullopt;
    }
    // The name and the numbers are read by helpers that throw on a bad member; the catch gives
    // callers the same empty result as the checks above.
    try {
        return TranscriptionImportDiagnosticsReport{
            .sourceFileName = requiredString(object, sourceFileNameKey),
            .audio = *audio,
            .speechRegionCount = requiredInteger(object, speechRegionCountKey),
            .speechDurationSeconds = requiredNumber(object, speechDurationKey),
            .speechCoverageRatio = requiredNumber(object, speechCoverageKey),
            .qualityState = quality->state,
            .qualityIssues = quality->issues,
            .reprocessProfileIDs = *profileIDs,
            .notes = *notes,
        };
    } catch (const AudioSourceDecodingError&) {
        return std::nullopt;
    }
}

// Works from the same object as toJson, so the text holds the same members that fromJson reads.
QString TranscriptionImportDiagnosticsReport::renderJSON() const {
    return PrettyPrintedJson::render(toJson());
}

} // namespace velmora
