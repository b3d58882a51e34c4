#pragma once

#include "VelmoraCore/Engines/Quality/TranscriptQualityState.h"
#include "VelmoraCore/Library/Records/SchemaAttribute.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace velmora::VelmoraSchemaV1 {

// One library entry: a finished (or failed) transcription. A plain value;
// the library manager owns the stored copies and applies every change.
struct TranscriptionRecord {
    QUuid id;
    // The final transcript, as delivered and as later edited.
    QString text;
    // Before it was rewritten.
    std::optional<QString> rawText;
    std::optional<QString> language;
    // Seconds of audio.
    double duration = 0.0;
    // The library's sort key.
    QDateTime createdAt;
    // The engine that produced the text.
    QString backend;
    std::optional<QString> modelName;
    // A file URL of a direct file, or the name of a retained recording.
    std::optional<QString> audioFileIdentifier;
    std::optional<QString> qualityStateRawValue;
    // The record this one was re-transcribed from.
    std::optional<QUuid> derivedFromRecordID;
    std::optional<QString> revisionSummary;
    qint64 wordCount = 0;
    qint64 characterCount = 0;
    bool isFavorite = false;
    std::optional<QString> modeName;
    bool isAIEnhanced = false;
    // Not stored: set in the library list's form of a long record, whose
    // text then holds only the start of the transcript (enough for a
    // preview). TranscriptionHistoryManager::record(id) gives the whole one.
    bool isTextAbbreviated = false;

    // A new record with a random id, not favourite, the counts of text (not
    // rawText) and the quality state's raw value. Nothing is trimmed or
    // checked.
    static TranscriptionRecord
    make(const QString& text, const std::optional<QString>& rawText,
         const std::optional<QString>& language, double duration, const QString& backend,
         const std::optional<QString>& modelName, const std::optional<QString>& audioFileIdentifier,
         TranscriptQualityState qualityState, const std::optional<QUuid>& derivedFromRecordID,
         const std::optional<QString>& revisionSummary, const std::optional<QString>& modeName,
         bool isAIEnhanced, const QDateTime& createdAt);

    // The stored state; good when absent or not one of the raw values.
    TranscriptQualityState qualityState() const;
    void setQualityState(TranscriptQualityState state);

    // The pieces left when text is split at every white-space character,
    // line breaks included, empty pieces dropped.
    static qint64 wordCountOf(QStringView text);
    // User-perceived characters (extended grapheme clusters).
    static qint64 characterCountOf(QStringView text);

    // The seventeen attributes in declaration order; none has a default.
    static const QList<SchemaAttribute>& schemaMetadata();

    bool operator==(const TranscriptionRecord&) const = default;
};

} // namespace velmora::VelmoraSchemaV1

namespace velmora {
using TranscriptionRecord = VelmoraSchemaV1::TranscriptionRecord;
} // namespace velmora
