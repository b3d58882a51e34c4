/*
 * Builds transcription records that differ only in what a test passes in, text and creation time,
 * and reduces lists of records to their texts for easy comparison.
 */
#pragma once

#include "VelmoraCore/Library/Records/TranscriptionRecord.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTimeZone>

// Small records for the library store's tests: a text at a minute of one
// February morning.
namespace velmora::libraryTestRecords {

inline TranscriptionRecord record(const QString& text, const QDateTime& createdAt) {
    return TranscriptionRecord::make(
        text, std::nullopt, QStringLiteral("en"), 1.0, QStringLiteral("Local (whisper.cpp)"),
        QStringLiteral("ggml-base"), std::nullopt, TranscriptQualityState::good, std::nullopt,
        std::nullopt, std::nullopt, false, createdAt);
}

// Counts from 08:00 UTC, so minute(0) is 08:00 and minute(61) is 09:01; a negative number gives an
// earlier time.
inline QDateTime minute(int number) {
    return QDateTime(QDate(2024, 2, 1), QTime(8, 0), QTimeZone::utc()).addSecs(60 * number);
}

// Keeps the order of the records, so a comparison also checks sorting.
inline QStringList texts(const QList<TranscriptionRecord>& records) {
    QStringList result;
    for (const TranscriptionRecord& item : records) {
        result.append(item.text);
    }
    return result;
}

} // namespace velmora::libraryTestRecords
