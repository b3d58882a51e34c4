/*
 * Builds the workspace's English texts from values the caller passes in; the current time is an
 * argument too, so nothing here reads a clock. The row hint and the context summary get the word
 * count and engine name from the same two helpers, and the row's accessible name shortens a
 * preview the caller has already prepared.
 */
#include "HistoryWorkspacePresentation.h"

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Support/CountedNoun.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace velmora::HistoryWorkspacePresentation {

QString importElapsedLabel(const QDateTime& startedAt, const QDateTime& now) {
    // Division drops the part second and then the part minute: 4,530,999 ms is 4530 s, or "75
    // min". A start after now gives no positive count, so it falls through to the last return.
    const qint64 elapsedSeconds = startedAt.msecsTo(now) / 1000;
    if (elapsedSeconds >= 60) {
        return QString::number(elapsedSeconds / 60) + QStringLiteral(" min");
    }
    return QStringLiteral("under 1 min");
}

QString importTitle(const QString& fileName) {
    return QStringLiteral("Importing ") + fileName + QStringLiteral(" to Transcripts");
}

QString importDetail(const QString& stage, const QString& elapsedLabel) {
    return stage + QStringLiteral(" Elapsed: ") + elapsedLabel +
           QStringLiteral(". The transcript or retryable failure will appear here.");
}

QString detailDurationLabel(double seconds) {
    // Rounding comes before the split into minutes, so 59.6 reads "1m 0s" and not "60s".
    const double rounded = std::round(seconds);
    // Beyond ±2^62 a count of seconds is no duration anyone recorded.
    constexpr double largest = 4.6e18;
    // The range is checked before the cast, since converting a double that qint64 cannot hold is
    // undefined behaviour.
    const qint64 whole =
        std::isfinite(rounded) && std::abs(rounded) < largest ? static_cast<qint64>(rounded) : 0;
    if (whole <= 59) {
        return QString::number(whole) + QLatin1Char('s');
    }
    return QString::number(whole / 60) + QStringLiteral("m ") + QString::number(whole % 60) +
           QLatin1Char('s');
}

std::optional<QString> originalTranscription(const TranscriptionRecord& record) {
    if (!record.isAIEnhanced || !record.rawText || record.rawText->isEmpty() ||
        *record.rawText == record.text) {
        return std::nullopt;
    }
    return record.rawText;
}

QString rowAccessibleName(const QString& previewText) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, previewText);
    qsizetype end = previewText.size();
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        // The finder starts at 0, so the fiftieth boundary is the end of the fiftieth character,
        // and cutting there does not split a combined accent. A shorter preview keeps end at its
        // full size.
        if (++count == 50) {
            end = finder.position();
            break;
        }
    }
    return QStringLiteral("Transcription: ") + previewText.left(end);
}

QString rowAccessibleHint(const TranscriptionRecord& record) {
    return QStringLiteral("Click to select. ") + countedNoun(record.wordCount, u"word", u"words") +
           QStringLiteral(", ") + displayedStoredBackend(record.backend);
}

QString rowContextSummary(const TranscriptionRecord& record) {
    return countedNoun(record.wordCount, u"word", u"words") + QStringLiteral(" \u00B7 ") +
           displayedStoredBackend(record.backend);
}

QString deleteAllMessage(qint64 totalRecordings) {
    return QStringLiteral("This will permanently remove all ") +
           countedNoun(totalRecordings, u"transcription", u"transcriptions") +
           QStringLiteral(". This action cannot be undone.");
}

} // namespace velmora::HistoryWorkspacePresentation
