/*
 * Supplies the texts, symbols and visibility decisions of the transcript view. Search narrows the
 * transcript list, the display mode chooses between cleaned and raw text for each transcript, and
 * the remaining functions word quality states, issues and audio diagnostics. Nothing is stored
 * between calls: each result follows from the arguments, so the caller keeps the search text and
 * the mode.
 */
#include "MeetingTranscriptPresentationSupport.h"

#include "VelmoraCore/Support/CountedNoun.h"
#include "VelmoraCore/Support/RecordingDurationFormatter.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace velmora {

QString toRawValue(TranscriptTextDisplayMode mode) {
    switch (mode) {
    case TranscriptTextDisplayMode::cleaned:
        return QStringLiteral("cleaned");
    case TranscriptTextDisplayMode::raw:
        return QStringLiteral("raw");
    }
    Q_UNREACHABLE();
    return {};
}

QString title(TranscriptTextDisplayMode mode) {
    switch (mode) {
    case TranscriptTextDisplayMode::cleaned:
        return QStringLiteral("Cleaned transcript");
    case TranscriptTextDisplayMode::raw:
        return QStringLiteral("Raw transcript");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora

namespace velmora::MeetingTranscriptPresentationSupport {

QList<MeetingTranscriptArtifact>
filteredArtifacts(const QList<MeetingTranscriptArtifact>& artifacts, const QString& searchText) {
    // An empty search keeps the whole list. The text is not trimmed, so a single space counts as a
    // search and keeps transcripts whose text or label contains one.
    if (searchText.isEmpty()) {
        return artifacts;
    }
    QList<MeetingTranscriptArtifact> kept;
    // Looks in the cleaned text and the speaker label, ignoring case. The raw text is not
    // searched, whichever display mode is in use. Matches keep their order.
    std::ranges::copy_if(artifacts, std::back_inserter(kept), [&](const auto& artifact) {
        return artifact.text.contains(searchText, Qt::CaseInsensitive) ||
               artifact.displayLabel().contains(searchText, Qt::CaseInsensitive);
    });
    return kept;
}

// True once a single transcript has a raw text that differs from its cleaned one; if all are equal
// or absent, switching modes would change nothing on screen.
bool canShowRawTranscript(const QList<MeetingTranscriptArtifact>& artifacts) {
    return std::ranges::any_of(artifacts, [](const MeetingTranscriptArtifact& artifact) {
        return artifact.rawText.has_value() && *artifact.rawText != artifact.text;
    });
}

// Raw mode falls back to the cleaned text for a transcript without a raw one, so a mixed list
// shows no gaps.
QString shownText(const MeetingTranscriptArtifact& artifact, TranscriptTextDisplayMode mode) {
    if (mode == TranscriptTextDisplayMode::raw && artifact.rawText.has_value()) {
        return *artifact.rawText;
    }
    return artifact.text;
}

QString noMatchesText(const QString& searchText) {
    return QStringLiteral("No matches for \"") + searchText + u'"';
}

// No value means no badge: a good transcript is left unmarked, while the other states each get a
// short text.
std::optional<QString> qualityBadgeText(TranscriptQualityState state) {
    switch (state) {
    case TranscriptQualityState::good:
        return std::nullopt;
    case TranscriptQualityState::reviewRecommended:
        return QStringLiteral("Review");
    case TranscriptQualityState::lowConfidence:
        return QStringLiteral("Low confidence");
    case TranscriptQualityState::likelyBroken:
        return QStringLiteral("Likely repeated-loop failure");
    case TranscriptQualityState::incompleteCapture:
        return QStringLiteral("Incomplete capture");
    case TranscriptQualityState::partial:
        return QStringLiteral("Partial");
    case TranscriptQualityState::processingFailed:
        return QStringLiteral("Failed");
    }
    Q_UNREACHABLE();
    return std::nullopt;
}

// Returns symbol names, not text for the user.
QString issueSymbol(TranscriptionQualityIssueKind kind) {
    switch (kind) {
    case TranscriptionQualityIssueKind::repeatedLoop:
        return QStringLiteral("repeat");
    case TranscriptionQualityIssueKind::incompleteCapture:
        return QStringLiteral("waveform.badge.exclamationmark");
    case TranscriptionQualityIssueKind::emptyTranscript:
        return QStringLiteral("text.badge.xmark");
    }
    Q_UNREACHABLE();
    return {};
}

QString reprocessButtonTitle(const TranscriptionReprocessRecommendation& recommendation) {
    return QStringLiteral("Reprocess with ") + recommendation.profile.displayName;
}

// A single known fact is enough to show the section. Zero duration, zero channels and no warnings
// together hide it; the sample rate alone does not bring it up.
bool showsAudioDiagnostics(const TranscriptionImportAudioDiagnostics& diagnostics) {
    return diagnostics.durationSeconds > 0 || diagnostics.channelCount > 0 ||
           !diagnostics.warnings.isEmpty();
}

// Joins duration, channels and rate in that order. A duration of 725 seconds, 2 channels and a
// rate of 44100.7 read "12:05, 2 channels, 44100 Hz". The cap is applied before the cast because
// converting a double beyond the range of qint64 is undefined behaviour; 9.0e18 lies just below
// that limit. A rate of zero, a negative one or NaN fails the comparison and reads as unknown.
QString audioDiagnosticsSummary(const TranscriptionImportAudioDiagnostics& diagnostics) {
    const QString channels = countedNoun(diagnostics.channelCount, u"channel", u"channels");
    // Whole hertz, the fraction cut off; a rate past what a count holds
    // reads as the largest count.
    const QString rate = diagnostics.sampleRate > 0
                             ? QString::number(static_cast<qint64>(
                                   std::min(std::trunc(diagnostics.sampleRate), 9.0e18))) +
                                   QStringLiteral(" Hz")
                             : QStringLiteral("unknown sample rate");
    return QStringList{RecordingDurationFormatter::format(diagnostics.durationSeconds), channels,
                       rate}
        .join(QStringLiteral(", "));
}

// Each warning gets one full sentence that stands on its own, so several can be listed together in
// any order.
QString warningText(TranscriptionImportAudioWarning warning) {
    switch (warning) {
    case TranscriptionImportAudioWarning::stereoSourceWillBeMixedToMono:
        return QStringLiteral("Stereo source was mixed to mono for this pass.");
    case TranscriptionImportAudioWarning::silentChannelDetected:
        return QStringLiteral("One or more channels looked silent.");
    case TranscriptionImportAudioWarning::channelImbalanceDetected:
        return QStringLiteral("Channels had uneven levels.");
    case TranscriptionImportAudioWarning::longSilenceDetected:
        return QStringLiteral("Long silence was detected.");
    case TranscriptionImportAudioWarning::lowSpeechCoverageDetected:
        return QStringLiteral(
            "Only a small part of the file looked speech-like; speech-aware reprocess is safer.");
    case TranscriptionImportAudioWarning::clippingDetected:
        return QStringLiteral("Clipping was detected.");
    case TranscriptionImportAudioWarning::lowVolumeDetected:
        return QStringLiteral("Low volume was detected.");
    }
    // All warnings return above. Q_UNREACHABLE tells the compiler this point is never reached, so
    // a value cast from outside the enum must not be passed in.
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora::MeetingTranscriptPresentationSupport
