/*
 * Fills new library records, translates their quality state to and from the stored string, and
 * lists the attributes a record persists. make takes its counts and its state string from the same
 * helpers callers can use later, because text, counts and state are plain public fields that
 * nothing here keeps in step after creation. The attribute list is also the source of the record
 * table's columns, so the field names, the list and the store have to match.
 */
#include "TranscriptionRecord.h"

#include "VelmoraCore/Support/UnicodeTextSupport.h"
#include "VelmoraCore/Support/WordCount.h"

namespace velmora::VelmoraSchemaV1 {

TranscriptionRecord TranscriptionRecord::make(
    const QString& text, const std::optional<QString>& rawText,
    const std::optional<QString>& language, double duration, const QString& backend,
    const std::optional<QString>& modelName, const std::optional<QString>& audioFileIdentifier,
    TranscriptQualityState qualityState, const std::optional<QUuid>& derivedFromRecordID,
    const std::optional<QString>& revisionSummary, const std::optional<QString>& modeName,
    bool isAIEnhanced, const QDateTime& createdAt) {
    TranscriptionRecord record;
    record.id = QUuid::createUuid();
    record.text = text;
    record.rawText = rawText;
    record.language = language;
    record.duration = duration;
    record.createdAt = createdAt;
    record.backend = backend;
    record.modelName = modelName;
    record.audioFileIdentifier = audioFileIdentifier;
    // Goes through the setter because the record holds the state only as its raw string.
    record.setQualityState(qualityState);
    record.derivedFromRecordID = derivedFromRecordID;
    record.revisionSummary = revisionSummary;
    // Counted once, from the final text; an edit that replaces text has to set both counts again
    // with the same functions.
    record.wordCount = wordCountOf(text);
    record.characterCount = characterCountOf(text);
    record.isFavorite = false;
    record.modeName = modeName;
    record.isAIEnhanced = isAIEnhanced;
    return record;
}

TranscriptQualityState TranscriptionRecord::qualityState() const {
    if (!qualityStateRawValue) {
        return TranscriptQualityState::good;
    }
    // An unknown string reads as good but stays in the field until setQualityState overwrites it.
    return transcriptQualityStateFromRawValue(*qualityStateRawValue)
        .value_or(TranscriptQualityState::good);
}

void TranscriptionRecord::setQualityState(TranscriptQualityState state) {
    qualityStateRawValue = toRawValue(state);
}

qint64 TranscriptionRecord::wordCountOf(QStringView text) {
    return velmora::wordCount(text);
}

qint64 TranscriptionRecord::characterCountOf(QStringView text) {
    return UnicodeTextSupport::graphemeCount(text);
}

const QList<SchemaAttribute>& TranscriptionRecord::schemaMetadata() {
    using Type = SchemaAttributeType;
    // Version 1 of the store builds its table from this list, in this order, so a change here
    // reaches new stores only; a store already past version 1 keeps its old columns until a
    // migration step alters them. isTextAbbreviated is left out, so it gets no column.
    static const QList<SchemaAttribute> attributes{
        {QStringLiteral("id"), Type::uuid, false, std::nullopt},
        {QStringLiteral("text"), Type::string, false, std::nullopt},
        {QStringLiteral("rawText"), Type::string, true, std::nullopt},
        {QStringLiteral("language"), Type::string, true, std::nullopt},
        {QStringLiteral("duration"), Type::float64, false, std::nullopt},
        {QStringLiteral("createdAt"), Type::date, false, std::nullopt},
        {QStringLiteral("backend"), Type::string, false, std::nullopt},
        {QStringLiteral("modelName"), Type::string, true, std::nullopt},
        {QStringLiteral("audioFileIdentifier"), Type::string, true, std::nullopt},
        {QStringLiteral("qualityStateRawValue"), Type::string, true, std::nullopt},
        {QStringLiteral("derivedFromRecordID"), Type::uuid, true, std::nullopt},
        {QStringLiteral("revisionSummary"), Type::string, true, std::nullopt},
        {QStringLiteral("wordCount"), Type::integer64, false, std::nullopt},
        {QStringLiteral("characterCount"), Type::integer64, false, std::nullopt},
        {QStringLiteral("isFavorite"), Type::boolean, false, std::nullopt},
        {QStringLiteral("modeName"), Type::string, true, std::nullopt},
        {QStringLiteral("isAIEnhanced"), Type::boolean, false, std::nullopt},
    };
    return attributes;
}

} // namespace velmora::VelmoraSchemaV1
