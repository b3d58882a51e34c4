/*
 * Takes a meeting's transcripts through the quality gate, assembly, cleaning, draft extraction and
 * brief composition, in that order, each stage working on what the earlier ones produced. The
 * default extractor chooses on each call between the language model and keyword rules, and the
 * default brief reuses the draft's summary where there is one. The default stages are lambdas that
 * hand over to free coroutine functions with parameters taken by value, so a suspended task holds
 * its own data and does not depend on the lambda's captures.
 */
#include "MeetingSummarizationPipeline.h"

#include "VelmoraCore/Meetings/MeetingTextRules.h"
#include "VelmoraCore/Meetings/MeetingTranscriptAssembler.h"
#include "VelmoraCore/Meetings/Summaries/MeetingAISummarizationExtractor.h"
#include "VelmoraCore/Meetings/Summaries/MeetingSummarizationError.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QStringList>
#include <QUuid>

#include <utility>

namespace velmora {
namespace {

// Lists the states that pass, so a state added to the enum blocks the summary until it is named
// here.
bool passesQualityGate(TranscriptQualityState state) {
    return state == TranscriptQualityState::good ||
           state == TranscriptQualityState::reviewRecommended;
}

// The shared pointer is a parameter by value, which keeps the extractor alive in this coroutine's
// frame while the extraction is suspended, even if the function object that started it is gone.
QCoro::Task<MeetingSummaryDraft>
extractWithModel(std::shared_ptr<const MeetingAISummarizationExtractor> extractor,
                 QString transcript, MeetingSummarizationConfiguration configuration,
                 CloudProviderConsent consent) {
    // Copied out beforehand because the call below moves the configuration, and the order in which
    // its arguments are initialised is not fixed.
    std::optional<QString> hints = configuration.templateHints;
    QCoro::Task<MeetingSummaryDraft> extraction = extractor->extract(
        std::move(transcript), std::move(configuration), std::move(hints), std::move(consent));
    co_return co_await std::move(extraction);
}

// Awaits nothing; it is a coroutine only so that both extraction paths return the same task type.
QCoro::Task<MeetingSummaryDraft> extractWithHeuristic(QString transcript) {
    co_return MeetingSummarizationPipeline::heuristicStructuredExtraction(transcript);
}

QCoro::Task<QString> composeBrief(QString cleanedTranscript, MeetingSummaryDraft draft) {
    if (!draft.summary.isEmpty()) {
        co_return draft.summary;
    }
    co_return cleanedTranscript.isEmpty() ? MeetingTextRules::capturedSummary : cleanedTranscript;
}

} // namespace

MeetingSummarizationPipeline::MeetingSummarizationPipeline(
    std::shared_ptr<const MeetingLanguageModelClient> client, CloudProviderConsent consent)
    : MeetingSummarizationPipeline(
          MeetingTranscriptAssembler::merge,
          defaultStructuredExtractor(
              std::make_shared<const MeetingAISummarizationExtractor>(std::move(client)),
              std::move(consent)),
          defaultBriefComposer()) {}

MeetingSummarizationPipeline::MeetingSummarizationPipeline(TranscriptAssembler assembleTranscript,
                                                           StructuredExtractor structuredExtractor,
                                                           BriefComposer briefComposer)
    : assembleTranscript_(std::move(assembleTranscript))
    , structuredExtractor_(std::move(structuredExtractor))
    , briefComposer_(std::move(briefComposer)) {}

QCoro::Task<MeetingSummaryArtifact> MeetingSummarizationPipeline::summarize(
    QList<MeetingTranscriptArtifact> transcriptArtifacts,
    std::optional<MeetingSummarizationConfiguration> configuration, QDateTime createdAt) const {
    // The whole list is checked before assembly, so one blocked transcript stops the run even when
    // the others are good. An empty list has nothing to block it and goes on to the assembler.
    for (const MeetingTranscriptArtifact& artifact : std::as_const(transcriptArtifacts)) {
        if (!passesQualityGate(artifact.qualityReport.state)) {
            throw MeetingSummarizationError::transcriptQualityBlocked(artifact.qualityReport.state);
        }
    }
    const QString cleaned = cleanTranscript(assembleTranscript_(transcriptArtifacts));
    // The cleaned text and the configuration are copied, not moved, because the brief composer
    // needs both afterwards.
    QCoro::Task<MeetingSummaryDraft> extraction = structuredExtractor_(cleaned, configuration);
    const MeetingSummaryDraft draft = co_await std::move(extraction);
    QCoro::Task<QString> composition = briefComposer_(cleaned, draft, configuration);
    const QString brief = co_await std::move(composition);
    // The brief is trimmed here, whichever composer made it; the draft's lists go in as the
    // extractor left them.
    co_return MeetingSummaryArtifact{
        .id = QUuid::createUuid(),
        .summaryText = brief.trimmed(),
        .actionItems = draft.actionItems,
        .decisions = draft.decisions,
        .risks = draft.risks,
        .openQuestions = draft.openQuestions,
        .createdAt = createdAt,
    };
}

QCoro::Task<MeetingSummaryArtifact> MeetingSummarizationPipeline::summarize(
    const MeetingCaptureRecord& meeting,
    std::optional<MeetingSummarizationConfiguration> configuration, QDateTime createdAt) const {
    // This overload is not a coroutine: the transcripts are read during the call itself and passed
    // on by value, so the record has to live only until the call returns, not until the task ends.
    return summarize(meeting.transcriptArtifacts(), std::move(configuration), std::move(createdAt));
}

// Line breaks survive because the heuristic judges the text line by line. "You:   hello", a blank
// line and "  fine " become "You: hello" and "fine".
QString MeetingSummarizationPipeline::cleanTranscript(const QString& text) {
    QStringList cleaned;
    for (const QString& line : MeetingTextRules::lines(text)) {
        QString tidy = MeetingTextRules::collapsingWhitespace(line);
        if (!tidy.isEmpty()) {
            cleaned.append(std::move(tidy));
        }
    }
    return cleaned.join(u'\n');
}

MeetingSummarizationPipeline::StructuredExtractor
MeetingSummarizationPipeline::defaultStructuredExtractor(
    std::shared_ptr<const MeetingAISummarizationExtractor> extractor,
    CloudProviderConsent consent) {
    return [extractor = std::move(extractor), consent = std::move(consent)](
               QString cleanedTranscript,
               std::optional<MeetingSummarizationConfiguration> configuration)
               -> QCoro::Task<MeetingSummaryDraft> {
        // A configuration without a provider takes the heuristic path, just like no configuration
        // at all. The consent is copied for each call, so the function can be called again.
        if (configuration && configuration->provider) {
            return extractWithModel(extractor, std::move(cleanedTranscript),
                                    std::move(*configuration), consent);
        }
        return extractWithHeuristic(std::move(cleanedTranscript));
    };
}

MeetingSummarizationPipeline::BriefComposer MeetingSummarizationPipeline::defaultBriefComposer() {
    return [](QString cleanedTranscript, MeetingSummaryDraft draft,
              std::optional<MeetingSummarizationConfiguration>) -> QCoro::Task<QString> {
        return composeBrief(std::move(cleanedTranscript), std::move(draft));
    };
}

MeetingSummaryDraft
MeetingSummarizationPipeline::heuristicStructuredExtraction(const QString& transcript) {
    MeetingSummaryDraft draft;
    QStringList lines;
    // Labels go first so that the tests below see the spoken words: "You: Please send the plan"
    // has to begin with "please " to count as an action item.
    for (const QString& line : MeetingTextRules::lines(transcript)) {
        lines.append(MeetingTextRules::withoutSpeakerLabel(line));
    }
    draft.summary = MeetingTextRules::openingSummary(lines);
    // The tests are independent, so one line can land in several lists: "Agreed, but is the date
    // tight?" becomes an open question, a decision and a risk. Keywords are matched against the
    // lowered copy, while the lists receive the line in its own case.
    for (const QString& line : std::as_const(lines)) {
        const QString lowered = UnicodeTextSupport::lowercased(line);
        if (line.contains(u'?')) {
            draft.openQuestions.append(line);
        }
        if (MeetingTextRules::containsAny(
                lowered, {u"need to", u"follow up", u"todo", u"action", u"next step"}) ||
            lowered.startsWith(u"please ")) {
            draft.actionItems.append(line);
        }
        if (MeetingTextRules::containsAny(
                lowered, {u"decided", u"agreed", u"approved", u"ship ", u"we will"})) {
            draft.decisions.append(line);
        }
        if (MeetingTextRules::containsAny(
                lowered, {u"risk", u"concern", u"blocked", u"blocker", u"issue", u"tight"})) {
            draft.risks.append(line);
        }
    }
    // Pointers are used so that the loop changes the draft's own lists and not copies of them.
    // Equality is case-sensitive and is judged after label removal, so the same words from "You: "
    // and "Remote/System: " count once.
    for (QStringList* list :
         {&draft.actionItems, &draft.decisions, &draft.risks, &draft.openQuestions}) {
        list->removeDuplicates();
    }
    return draft;
}

} // namespace velmora
