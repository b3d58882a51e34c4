#pragma once

#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Library/Meetings/MeetingSummaryArtifact.h"
#include "VelmoraCore/Library/Meetings/MeetingTranscriptArtifact.h"
#include "VelmoraCore/Meetings/Summaries/MeetingSummarizationConfiguration.h"
#include "VelmoraCore/Meetings/Summaries/MeetingSummaryDraft.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class MeetingAISummarizationExtractor;
class MeetingLanguageModelClient;

// Turns the per-source transcripts of a meeting into its summary: a quality
// gate, then three replaceable stages (assembly into one labelled text,
// structured extraction of a draft from the cleaned text, composition of the
// brief). Holds nothing but its stages, fixed at creation; one pipeline may
// serve several calls at once and must outlive the tasks it returns.
class MeetingSummarizationPipeline {
public:
    using TranscriptAssembler = std::function<QString(const QList<MeetingTranscriptArtifact>&)>;
    using StructuredExtractor = std::function<QCoro::Task<MeetingSummaryDraft>(
        QString cleanedTranscript, std::optional<MeetingSummarizationConfiguration>)>;
    using BriefComposer =
        std::function<QCoro::Task<QString>(QString cleanedTranscript, MeetingSummaryDraft,
                                           std::optional<MeetingSummarizationConfiguration>)>;

    // Assembles with MeetingTranscriptAssembler::merge and uses the default
    // extractor (over the client and the consent) and the default brief.
    MeetingSummarizationPipeline(std::shared_ptr<const MeetingLanguageModelClient> client,
                                 CloudProviderConsent consent);
    MeetingSummarizationPipeline(TranscriptAssembler assembleTranscript,
                                 StructuredExtractor structuredExtractor,
                                 BriefComposer briefComposer);

    // The summary. The first artifact whose quality is neither good nor
    // reviewRecommended stops the run before any stage with
    // MeetingSummarizationError::transcriptQualityBlocked. Otherwise the
    // assembled text is cleaned, the draft extracted and the brief composed;
    // the result has a new id, the brief trimmed as its text, the draft's
    // lists and createdAt. A stage's failure comes through unchanged.
    QCoro::Task<MeetingSummaryArtifact>
    summarize(QList<MeetingTranscriptArtifact> transcriptArtifacts,
              std::optional<MeetingSummarizationConfiguration> configuration,
              QDateTime createdAt) const;
    // The same over the meeting's stored transcripts, read before anything
    // else; a list that does not decode counts as empty.
    QCoro::Task<MeetingSummaryArtifact>
    summarize(const MeetingCaptureRecord& meeting,
              std::optional<MeetingSummarizationConfiguration> configuration,
              QDateTime createdAt) const;

    // The text's lines (split at every newline character), each with its
    // runs of white space made one space and trimmed, empty ones dropped,
    // joined by "\n".
    static QString cleanTranscript(const QString& text);

    // The default extraction: the language-model extractor when the
    // configuration names a provider (with the configuration's hints and
    // consent), else heuristicStructuredExtraction. The extractor lives as
    // long as the function.
    static StructuredExtractor
    defaultStructuredExtractor(std::shared_ptr<const MeetingAISummarizationExtractor> extractor,
                               CloudProviderConsent consent);
    // The draft's summary when it is not empty, else the cleaned transcript
    // when that is not empty, else "Meeting transcript captured."; not
    // trimmed.
    static BriefComposer defaultBriefComposer();

    // The keyword draft. Each line loses a one-word speaker label ("You: ",
    // "Remote/System: "; "Speaker 2: " stays). The first two lines joined by
    // a space are the summary ("Meeting transcript captured." when that is
    // empty). A line with "?" is an open question; in lower case, one with
    // "need to", "follow up", "todo", "action" or "next step", or beginning
    // with "please ", an action item; one with "decided", "agreed",
    // "approved", "ship " or "we will" a decision; one with "risk",
    // "concern", "blocked", "blocker", "issue" or "tight" a risk. Each list
    // keeps the first of equal lines, in transcript order.
    static MeetingSummaryDraft heuristicStructuredExtraction(const QString& transcript);

private:
    TranscriptAssembler assembleTranscript_;
    StructuredExtractor structuredExtractor_;
    BriefComposer briefComposer_;
};

} // namespace velmora
