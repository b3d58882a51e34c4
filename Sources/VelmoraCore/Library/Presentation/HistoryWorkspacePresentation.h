#pragma once

#include "VelmoraCore/Library/Records/TranscriptionRecord.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The texts of the Transcripts workspace that follow from its values: the
// import card, the detail panel's duration and original text, the row's
// accessibility label and the delete-all confirmation.
namespace velmora::HistoryWorkspacePresentation {

// "under 1 min" below a minute (and for a start in the future), else the
// whole minutes ("75 min"); never hours.
QString importElapsedLabel(const QDateTime& startedAt, const QDateTime& now);
QString importTitle(const QString& fileName);
QString importDetail(const QString& stage, const QString& elapsedLabel);

// Whole seconds, halves away from zero: "42s" up to 59, else "1m 15s" (no
// hours). A duration that is not finite, or too large to count, reads "0s".
QString detailDurationLabel(double seconds);

// The text before the language-model rewrite, for an AI-enhanced record
// whose raw text is not empty and differs from its text in any character.
std::optional<QString> originalTranscription(const TranscriptionRecord& record);

// "Transcription: " and the first 50 user-perceived characters of the
// preview.
QString rowAccessibleName(const QString& previewText);
// "Click to select. <n> words, <backend>".
QString rowAccessibleHint(const TranscriptionRecord& record);
// "<n> words · <backend>" of the row's context menu.
QString rowContextSummary(const TranscriptionRecord& record);

QString deleteAllMessage(qint64 totalRecordings);

} // namespace velmora::HistoryWorkspacePresentation
