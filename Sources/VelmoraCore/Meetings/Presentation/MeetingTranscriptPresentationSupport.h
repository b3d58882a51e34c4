#pragma once

#include "VelmoraCore/Engines/Import/TranscriptionImportAudioDiagnostics.h"
#include "VelmoraCore/Engines/Import/TranscriptionImportAudioWarning.h"
#include "VelmoraCore/Engines/Quality/TranscriptQualityState.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityIssueKind.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessRecommendation.h"
#include "VelmoraCore/Library/Meetings/MeetingTranscriptArtifact.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace velmora {

// Which text of each meeting transcript is shown: the cleaned one or the
// engine's own.
enum class TranscriptTextDisplayMode {
    cleaned,
    raw,
};

inline constexpr std::array allTranscriptTextDisplayModes{
    TranscriptTextDisplayMode::cleaned,
    TranscriptTextDisplayMode::raw,
};

QString toRawValue(TranscriptTextDisplayMode mode);
// "Cleaned transcript", "Raw transcript".
QString title(TranscriptTextDisplayMode mode);

} // namespace velmora

// The rules behind a meeting's Transcript tab: which transcripts a search
// keeps, which text each shows, and the texts of its badges and cards.
namespace velmora::MeetingTranscriptPresentationSupport {

// The transcripts whose cleaned text or display label contains the search
// text, ignoring case, in their order. An empty search keeps all; nothing
// is trimmed, so a blank search filters. The raw text is never searched.
QList<MeetingTranscriptArtifact>
filteredArtifacts(const QList<MeetingTranscriptArtifact>& artifacts, const QString& searchText);

// Some transcript has a raw text that differs from its cleaned text.
bool canShowRawTranscript(const QList<MeetingTranscriptArtifact>& artifacts);

// The raw text in raw mode when there is one, else the cleaned text.
QString shownText(const MeetingTranscriptArtifact& artifact, TranscriptTextDisplayMode mode);

// The card's line when a search keeps no transcript: No matches for "…".
QString noMatchesText(const QString& searchText);

// The quality badge's text; none for a good transcript.
std::optional<QString> qualityBadgeText(TranscriptQualityState state);

// The symbol beside a quality issue.
QString issueSymbol(TranscriptionQualityIssueKind kind);

// "Reprocess with <profile name>".
QString reprocessButtonTitle(const TranscriptionReprocessRecommendation& recommendation);

// Whether an imported file's diagnostics say anything: a duration or a
// channel count above zero, or a warning. The placeholder of a file that
// could not be inspected says nothing.
bool showsAudioDiagnostics(const TranscriptionImportAudioDiagnostics& diagnostics);

// "1:15, 1 channel, 44100 Hz"; "unknown sample rate" for a rate that is not
// positive.
QString audioDiagnosticsSummary(const TranscriptionImportAudioDiagnostics& diagnostics);

// What an import warning tells the user.
QString warningText(TranscriptionImportAudioWarning warning);

} // namespace velmora::MeetingTranscriptPresentationSupport
