/*
 * Drives meeting transcripts through the summarization pipeline: a quality gate, assembling,
 * cleaning, structured extraction and a brief, ending in a summary artifact. The first tests call
 * the static cleaning and heuristic steps directly or plug in recording stages, which shows the
 * order of calls and the text handed on. The later ones use the default extractor with a fixture
 * that stands in for the AI provider and counts requests. Their tasks run to the end through
 * runTask, so results and exceptions arrive as from ordinary calls.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Meetings/MeetingTranscriptAssembler.h"
#include "VelmoraCore/Meetings/Summaries/MeetingAISummarizationExtractor.h"
#include "VelmoraCore/Meetings/Summaries/MeetingSummarizationError.h"
#include "VelmoraCore/Meetings/Summaries/MeetingSummarizationPipeline.h"
#include "VelmoraCoreTests/Meetings/MeetingProviderFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace velmora {
namespace {

// A fixed time handed to the pipeline, so that the artifact's creation time can be compared
// exactly.
const QDateTime createdAt = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

// The state defaults to good, which passes the quality gate; tests of the gate set another one.
MeetingTranscriptArtifact artifact(const QString& label, const QString& text,
                                   TranscriptQualityState state = TranscriptQualityState::good) {
    MeetingTranscriptArtifact made;
    made.id = QUuid::createUuid();
    made.sourceLabel = label;
    made.sourceRole = MeetingTranscriptSourceRole::unknown;
    made.text = text;
    made.qualityReport.state = state;
    return made;
}

// Runs the coroutine to its end before returning. A pipeline passed as a temporary therefore lives
// long enough, and an exception from the gate or a stage reaches the calling test.
MeetingSummaryArtifact
summarize(const MeetingSummarizationPipeline& pipeline,
          const QList<MeetingTranscriptArtifact>& artifacts,
          std::optional<MeetingSummarizationConfiguration> configuration = std::nullopt) {
    return dantrel::test::runTask(
        pipeline.summarize(artifacts, std::move(configuration), createdAt));
}

// Stages that record what they were given and answer fixed values.
struct RecordingStages {
    // Names of the stages in the order they ran. It grows over several runs, so a test that checks
    // it per run has to clear it first.
    QStringList calls;
    QString extractedFrom;
    // The summary has white space at both ends to make the final trimming visible, and the four
    // lists hold different letters so that a mix-up between them would show.
    MeetingSummaryDraft draft{.summary = QStringLiteral("  Draft summary \n"),
                              .actionItems = {QStringLiteral("a")},
                              .decisions = {QStringLiteral("d")},
                              .risks = {QStringLiteral("r")},
                              .openQuestions = {QStringLiteral("q")}};
    // While unset, the brief stage passes the draft's summary through; once set, it replaces that
    // summary.
    std::optional<QString> brief;

    // The stages capture this, so the struct must outlive the pipeline and stay in place. They
    // read draft and brief when they run, not when the pipeline is built.
    MeetingSummarizationPipeline pipeline() {
        return MeetingSummarizationPipeline(
            [this](const QList<MeetingTranscriptArtifact>& artifacts) {
                calls.append(QStringLiteral("assemble"));
                // The untidy tail is added after merging, so it can reach the extractor in tidy
                // form only if cleaning happens between assembling and extraction.
                return MeetingTranscriptAssembler::merge(artifacts) +
                       QStringLiteral("\n\n  extra   line ");
            },
            [this](QString cleaned, std::optional<MeetingSummarizationConfiguration>)
                -> QCoro::Task<MeetingSummaryDraft> {
                calls.append(QStringLiteral("extract"));
                extractedFrom = cleaned;
                co_return draft;
            },
            [this](QString, MeetingSummaryDraft given,
                   std::optional<MeetingSummarizationConfiguration>) -> QCoro::Task<QString> {
                calls.append(QStringLiteral("brief"));
                co_return brief.value_or(given.summary);
            });
    }
};

// The text is split into lines, white space inside a line shrinks to single spaces, the ends are
// trimmed, and lines with nothing left are dropped.
TEST(MeetingSummarizationPipelineTest, CleanTranscriptTidiesEachLineAndDropsEmptyOnes) {
    struct CleanCase {
        std::string label;
        QString text;
        QString expected;
    };
    // In the first row "a\t  b" becomes "a b", the empty and the blank line vanish, and " c" loses
    // its space. The second row splits at vertical tab, form feed, next line and the Unicode line
    // and paragraph separators as well as at CR, LF and CRLF.
    const CleanCase cases[] = {
        {"runs of white space and empty lines", "a\t  b\n\n   \n c", "a b\nc"},
        {"every newline kind splits",
         "one\r\ntwo\rthree\u000Bfour\u000Cfive\u0085six\u2028seven\u2029eight",
         "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight"},
        {"no-break and other spaces are white space", "x\u00A0\u2003y ", "x y"},
        {"nothing left", " \n\t\n", ""},
    };
    for (const CleanCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        EXPECT_EQ(MeetingSummarizationPipeline::cleanTranscript(entry.text), entry.expected);
    }
}

// One line may land in several lists, since the keyword groups are tested independently. A leading
// label is removed first if the part before the colon is a single word.
TEST(MeetingSummarizationPipelineTest, TheHeuristicReadsKeywordsInLinesWithoutOneWordLabels) {
    struct HeuristicCase {
        std::string label;
        QString transcript;
        MeetingSummaryDraft expected;
    };
    // "At 10:30" keeps its start because "At 10" contains a space, as does "Speaker 2". Duplicates
    // are compared with their case, so "We agreed." is listed once but "we agreed." joins it.
    // Keywords match inside longer words: "transaction" contains "action" and "tissue" contains
    // "issue". The dotted capital İ lower-cases to an i plus a combining dot, so "SHİP" does not
    // turn into "ship". With no text at all, a fixed sentence serves as the summary.
    const HeuristicCase cases[] = {
        {"a question that is also an action",
         "You: We need to follow up?",
         {.summary = "We need to follow up?",
          .actionItems = {"We need to follow up?"},
          .openQuestions = {"We need to follow up?"}}},
        {"a label with a space stays",
         "Speaker 2: we decided to ship it",
         {.summary = "Speaker 2: we decided to ship it",
          .decisions = {"Speaker 2: we decided to ship it"}}},
        {"a one-word label goes",
         "Note: the deadline is tight",
         {.summary = "the deadline is tight", .risks = {"the deadline is tight"}}},
        {"please needs its space",
         "Please send the notes\nPleased with the demo",
         {.summary = "Please send the notes Pleased with the demo",
          .actionItems = {"Please send the notes"}}},
        {"equal lines once, in order",
         "We agreed.\nA risky TODO\nWe agreed.\nwe agreed.",
         {.summary = "We agreed. A risky TODO",
          .actionItems = {"A risky TODO"},
          .decisions = {"We agreed.", "we agreed."},
          .risks = {"A risky TODO"}}},
        {"the summary reads the first two lines",
         "You: Hello\nRemote/System: Hi there\nMore",
         {.summary = "Hello Hi there"}},
        {"a time keeps its colon",
         "At 10:30 the blocker was raised",
         {.summary = "At 10:30 the blocker was raised",
          .risks = {"At 10:30 the blocker was raised"}}},
        {"plain containment",
         "A transaction and a tissue; ship later",
         {.summary = "A transaction and a tissue; ship later",
          .actionItems = {"A transaction and a tissue; ship later"},
          .decisions = {"A transaction and a tissue; ship later"},
          .risks = {"A transaction and a tissue; ship later"}}},
        {"full Unicode lower-casing", "WE WİLL SHİP\nİSSUE", {.summary = "WE WİLL SHİP İSSUE"}},
        {"a label alone leaves an empty line", "You:\nSecond", {.summary = "Second"}},
        {"no lines", "", {.summary = "Meeting transcript captured."}},
    };
    for (const HeuristicCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        EXPECT_EQ(MeetingSummarizationPipeline::heuristicStructuredExtraction(entry.transcript),
                  entry.expected);
    }
}

// The states good and reviewRecommended pass; the other states in the table stop the run with an
// error that carries the state.
TEST(MeetingSummarizationPipelineTest, TheFirstBlockingArtifactStopsTheRunBeforeAnyStage) {
    RecordingStages stages;
    const MeetingSummarizationPipeline pipeline = stages.pipeline();
    struct GateCase {
        std::string label;
        QList<MeetingTranscriptArtifact> artifacts;
        std::optional<TranscriptQualityState> blockedBy;
    };
    using State = TranscriptQualityState;
    // In the third row two artifacts would block. The error names incompleteCapture because it
    // comes first in the list, not because of how severe it is.
    const GateCase cases[] = {
        {"review recommended passes",
         {artifact("Mic", "x", State::good), artifact("Sys", "y", State::reviewRecommended)},
         std::nullopt},
        {"partial blocks", {artifact("Mic", "x", State::partial)}, State::partial},
        {"the first blocking one is named",
         {artifact("Mic", "x", State::good), artifact("Sys", "y", State::incompleteCapture),
          artifact("Imp", "z", State::likelyBroken)},
         State::incompleteCapture},
        {"low confidence blocks",
         {artifact("Mic", "", State::lowConfidence)},
         State::lowConfidence},
        {"a failed transcript blocks",
         {artifact("Mic", "x", State::processingFailed)},
         State::processingFailed},
    };
    for (const GateCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        // One recorder serves the whole table, so calls left from a passing row would spoil the
        // check for emptiness in a blocked one.
        stages.calls.clear();
        if (!entry.blockedBy) {
            summarize(pipeline, entry.artifacts);
            EXPECT_EQ(stages.calls, (QStringList{"assemble", "extract", "brief"}));
            continue;
        }
        try {
            summarize(pipeline, entry.artifacts);
            // Reached only if the gate let the artifacts through; without it, a missing exception
            // would go unnoticed.
            ADD_FAILURE() << "not blocked";
        } catch (const MeetingSummarizationError& error) {
            EXPECT_EQ(error, MeetingSummarizationError::transcriptQualityBlocked(*entry.blockedBy));
        }
        // The gate has to come before assembling, so not even the first stage may have run.
        EXPECT_TRUE(stages.calls.isEmpty());
    }
    // Both accessors give the same kind of sentence, with the state's case name at the end.
    EXPECT_EQ(MeetingSummarizationError::transcriptQualityBlocked(State::partial).message(),
              "Summary is blocked because transcript quality is partial.");
    EXPECT_STREQ(MeetingSummarizationError::transcriptQualityBlocked(State::likelyBroken).what(),
                 "Summary is blocked because transcript quality is likelyBroken.");
}

// Follows one run from the artifacts to the result: the extractor sees merged and cleaned text,
// and the draft's lists arrive unchanged while the summary is trimmed.
TEST(MeetingSummarizationPipelineTest, TheStagesRunInOrderOnTheCleanedText) {
    RecordingStages stages;
    const MeetingSummaryArtifact result = summarize(
        stages.pipeline(), {artifact("Mic", "  hello \t world "), artifact("Sys", "fine")});

    // The label is put in front of each text by the merge. Cleaning then turns "hello \t world"
    // into "hello world" and drops the empty line before "extra line".
    EXPECT_EQ(stages.extractedFrom, "Mic: hello world\nSys: fine\nextra line");
    EXPECT_FALSE(result.id.isNull());
    EXPECT_EQ(result.summaryText, "Draft summary");
    EXPECT_EQ(result.actionItems, QStringList{"a"});
    EXPECT_EQ(result.decisions, QStringList{"d"});
    EXPECT_EQ(result.risks, QStringList{"r"});
    EXPECT_EQ(result.openQuestions, QStringList{"q"});
    EXPECT_EQ(result.createdAt, createdAt);

    // Only the brief reaches the summary text.
    stages.brief = QStringLiteral("\n Brief. ");
    // An empty list of artifacts has nothing to block it, so the stages still run and the brief
    // "\n Brief. " is trimmed to "Brief."
    EXPECT_EQ(summarize(stages.pipeline(), {}).summaryText, "Brief.");
}

// The exception must keep its own type and message. Wrapping it in a summarization error would
// make the catch below miss it.
TEST(MeetingSummarizationPipelineTest, AFailingStageFailsTheRunUnchanged) {
    const MeetingSummarizationPipeline pipeline(
        MeetingTranscriptAssembler::merge,
        [](QString,
           std::optional<MeetingSummarizationConfiguration>) -> QCoro::Task<MeetingSummaryDraft> {
            throw std::invalid_argument("extractor broke");
            // Never runs, but the keyword makes the lambda a coroutine. Without it the body would
            // be a plain function that throws when called, not a task that fails.
            co_return MeetingSummaryDraft{};
        },
        MeetingSummarizationPipeline::defaultBriefComposer());
    try {
        summarize(pipeline, {artifact("Mic", "x")});
        ADD_FAILURE() << "no failure";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "extractor broke");
    }
}

// The fallbacks go from the draft's summary to the cleaned transcript and then to a fixed
// sentence.
TEST(MeetingSummarizationPipelineTest, TheDefaultBriefFallsBackToTheTranscript) {
    struct BriefCase {
        std::string label;
        QString cleaned;
        QString draftSummary;
        QString expected;
    };
    // The summary is tested for being empty without trimming, so three spaces are kept as they are
    // and do not bring in the transcript.
    const BriefCase cases[] = {
        {"the draft's summary", "text", "Summary", "Summary"},
        {"spaces are a summary", "text", "   ", "   "},
        {"an empty summary gives the transcript", "line one\nline two", "", "line one\nline two"},
        {"nothing at all", "", "", "Meeting transcript captured."},
    };
    // Called without the pipeline around it, because the pipeline trims the brief and would hide
    // the row with the spaces.
    const MeetingSummarizationPipeline::BriefComposer brief =
        MeetingSummarizationPipeline::defaultBriefComposer();
    for (const BriefCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        EXPECT_EQ(dantrel::test::runTask(brief(entry.cleaned,
                                               MeetingSummaryDraft{.summary = entry.draftSummary},
                                               std::nullopt)),
                  entry.expected);
    }
}

// Joins the real merge, the default extractor and the default brief, with the provider replaced by
// the fixture.
class MeetingSummarizationPipelineDefaultsTest : public testing::Test {
protected:
    // Builds a new pipeline per call, but they all share the fixture's consent and client, so an
    // acknowledgement or a queued answer holds for pipelines made later in the same test.
    MeetingSummarizationPipeline pipeline() {
        return MeetingSummarizationPipeline(
            MeetingTranscriptAssembler::merge,
            MeetingSummarizationPipeline::defaultStructuredExtractor(
                std::make_shared<const MeetingAISummarizationExtractor>(fixture_.client()),
                fixture_.consent),
            MeetingSummarizationPipeline::defaultBriefComposer());
    }

    // GoogleTest creates a new object of this class for each test, so requests and consent do not
    // carry over.
    test::MeetingProviderFixture fixture_;
};

// Neither a missing configuration nor one that has hints but no provider may lead to a request;
// the keyword heuristic answers in both cases.
TEST_F(MeetingSummarizationPipelineDefaultsTest, WithoutAProviderTheHeuristicSummarizes) {
    const QList<MeetingTranscriptArtifact> artifacts{
        artifact("You", "We need to   follow up?"),
        artifact("Remote/System", "Sure, the risk is low"),
    };
    // The merge puts "You:" and "Remote/System:" before the texts and the heuristic takes them off
    // again, being one-word labels. The first line is both an action and a question, while "risk"
    // puts the second among the risks.
    const MeetingSummaryArtifact expected{
        .id = QUuid(),
        .summaryText = "We need to follow up? Sure, the risk is low",
        .actionItems = {"We need to follow up?"},
        .decisions = {},
        .risks = {"Sure, the risk is low"},
        .openQuestions = {"We need to follow up?"},
        .createdAt = createdAt,
    };
    const MeetingSummarizationConfiguration hintsOnly{.templateHints = "Standup"};
    for (const auto& configuration :
         {std::optional<MeetingSummarizationConfiguration>(), std::optional(hintsOnly)}) {
        MeetingSummaryArtifact result = summarize(pipeline(), artifacts, configuration);
        // The pipeline gives each result a new ID, so it is cleared to match the null one in the
        // expected value.
        result.id = QUuid();
        EXPECT_EQ(result, expected);
    }
    MeetingSummaryArtifact empty = summarize(pipeline(), {});
    EXPECT_EQ(empty.summaryText, "Meeting transcript captured.");
    EXPECT_TRUE(empty.actionItems.isEmpty() && empty.decisions.isEmpty() && empty.risks.isEmpty() &&
                empty.openQuestions.isEmpty());
    EXPECT_EQ(fixture_.server.requestCount(), 0u);
}

// With a provider, consent and a key, the summary comes from the model's reply and the pipeline's
// keyword heuristic is not used.
TEST_F(MeetingSummarizationPipelineDefaultsTest, AProviderTakesTheCleanedTextAndTheHints) {
    // Consent is recorded before the run, as the extractor was given the fixture's consent along
    // with its client.
    fixture_.acknowledge(AIProvider::openAI);
    fixture_.answer(AIProvider::openAI,
                    QStringLiteral(R"({"summary": "  Model summary ", "risks": ["Scope"]})"));
    const MeetingSummaryArtifact result =
        summarize(pipeline(), {artifact("Mic", "hello\n  world")},
                  MeetingSummarizationConfiguration{.provider = AIProvider::openAI,
                                                    .apiKey = QStringLiteral("sk-x"),
                                                    .templateHints = QStringLiteral("Standup")});
    EXPECT_EQ(result.summaryText, "Model summary");
    EXPECT_EQ(result.risks, QStringList{"Scope"});

    const QJsonObject body =
        test::MeetingProviderFixture::bodyOf(fixture_.server.requests().back());
    // The first message holds the system prompt with the template hints, the second the
    // transcript. The line break inside the artifact has become a space, which cleaning alone
    // would not do, since it keeps breaks between lines that have text.
    const QJsonArray messages = body.value("messages").toArray();
    EXPECT_EQ(messages[0].toObject().value("content").toString(),
              MeetingAISummarizationExtractor::buildSystemPrompt(QStringLiteral("Standup")));
    EXPECT_EQ(messages[1].toObject().value("content").toString(),
              "Meeting transcript:\n\nMic: hello world");

    // A provider without a key still goes to the extractor, which falls back.
    MeetingSummaryArtifact fallback =
        summarize(pipeline(), {artifact("Mic", "Please ship it")},
                  MeetingSummarizationConfiguration{.provider = AIProvider::openAI});
    // The kept "Mic:" and the empty action list tell the two fallbacks apart: the pipeline's
    // heuristic would remove the label and list "Please ship it" as an action.
    EXPECT_EQ(fallback.summaryText, "Mic: Please ship it");
    EXPECT_TRUE(fallback.actionItems.isEmpty()) << "the extractor's own heuristic";
    // Still the one request from the first run, so the run without a key sent nothing.
    EXPECT_EQ(fixture_.server.requestCount(), 1u);
}

// The overload for a record reads the artifacts from the record's storage and then follows the
// same path, gate included.
TEST_F(MeetingSummarizationPipelineDefaultsTest,
       AMeetingRecordIsSummarizedFromItsStoredTranscripts) {
    MeetingCaptureRecord meeting = MeetingCaptureRecord::make(
        QStringLiteral("Sync"), createdAt, std::nullopt, std::nullopt,
        MeetingCaptureStatus::processing, std::nullopt, QString(), std::nullopt);
    meeting.setTranscriptArtifacts({artifact("Mic", "We agreed to ship Friday")});
    MeetingSummaryArtifact stored =
        dantrel::test::runTask(pipeline().summarize(meeting, std::nullopt, createdAt));
    // The stored label "Mic" is a single word, so the heuristic removes it from the summary and
    // from the decision.
    EXPECT_EQ(stored.summaryText, "We agreed to ship Friday");
    EXPECT_EQ(stored.decisions, QStringList{"We agreed to ship Friday"});

    meeting.setTranscriptArtifacts({artifact("Mic", "x", TranscriptQualityState::partial)});
    EXPECT_THROW(dantrel::test::runTask(pipeline().summarize(meeting, std::nullopt, createdAt)),
                 MeetingSummarizationError);

    // Writes the raw bytes past the setter, which would store a valid list. Bytes that cannot be
    // decoded count as no artifacts: the run gives the fixed sentence and does not throw.
    meeting.transcriptArtifactsStorage = QByteArrayLiteral("{not a list");
    const MeetingSummaryArtifact undecodable =
        dantrel::test::runTask(pipeline().summarize(meeting, std::nullopt, createdAt));
    EXPECT_EQ(undecodable.summaryText, "Meeting transcript captured.");
    EXPECT_TRUE(undecodable.decisions.isEmpty());
}

} // namespace
} // namespace velmora
