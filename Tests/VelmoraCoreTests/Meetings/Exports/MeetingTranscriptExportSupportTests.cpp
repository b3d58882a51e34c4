/*
 * Checks how a meeting snapshot is rendered as plain text, markdown, JSON, SubRip and WebVTT, and
 * as the full meeting markdown. A test builds its own snapshot, often with sampleSnapshot or
 * withOneTranscript, and sends it through request and rendered to the exporter. The result is
 * compared with golden files, literal strings, parsed JSON or the cues ffmpeg reads back. The
 * shared constants are never modified, so the tests do not depend on their order. File name
 * cleaning and the format tables are checked at the end without a snapshot.
 */
#include "VelmoraCore/Meetings/Exports/MeetingTranscriptExportSupport.h"
#include "VelmoraCoreTests/Library/Exports/DecimalCommaLocale.h"
#include "VelmoraCoreTests/Library/Exports/ExportGoldenFile.h"
#include "VelmoraCoreTests/Library/Exports/SubtitleFileCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {
namespace meetingTranscriptExportSupportTests {

using namespace MeetingTranscriptExportSupport;

// Holds both a colon and a slash, the two characters sanitizedFilename replaces, while the
// document heading has to show them unchanged.
const QString title = QStringLiteral("Q3: Plan/Review");
const QDateTime created(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
// Random on each run, like the other ids here, so an export that printed an id could not match a
// fixed golden file.
const QUuid meetingID = QUuid::createUuid();

// Leaves the labels, source role, quality report and diagnostics at their defaults; callers set
// just what their case needs. The text and the segments are independent, and some tests make them
// differ to see which one an export uses.
MeetingTranscriptArtifact artifact(const QString& text, QList<MeetingTranscriptSegment> segments) {
    MeetingTranscriptArtifact result;
    result.id = QUuid::createUuid();
    result.text = text;
    result.segments = std::move(segments);
    result.createdAt = created;
    return result;
}

MeetingActionItem actionItem(const char* text, ActionItemStatus status,
                             std::optional<QString> assignee, std::optional<QString> deadline) {
    return {QUuid::createUuid(),
            QString::fromUtf8(text),
            std::move(assignee),
            std::move(deadline),
            status,
            meetingID,
            created};
}

// Three sources: the user with timed segments; the remote side, judged
// likely broken, with import diagnostics and segments before zero and past
// an hour; an imported file without segments whose report is good but has
// an issue.
MeetingPresentationSnapshot sampleSnapshot() {
    // The segments meet at 4.25 without a gap, and the text joins the same two sentences with a
    // line break.
    MeetingTranscriptArtifact you = artifact(
        QStringLiteral("Hello team.\nLet's start."),
        {{0.0, 4.25, QStringLiteral("Hello team.")}, {4.25, 6.0, QStringLiteral("Let's start.")}});
    // The padding is deliberate: a label printed untrimmed would show up in the golden comparison.
    you.speakerLabel = QStringLiteral("  You  ");
    you.sourceRole = MeetingTranscriptSourceRole::you;
    you.language = QStringLiteral("en");

    // No speaker label is set here. The JSON test expects the speaker "Remote/System", so the name
    // has to come from the source role.
    MeetingTranscriptArtifact remote =
        artifact(QStringLiteral("Thanks. We shipped v2/v3."),
                 {{-0.2, 2.5, QStringLiteral("Thanks.")},
                  {3725.5, 3729.9996, QStringLiteral("We shipped v2/v3.")}});
    remote.sourceRole = MeetingTranscriptSourceRole::remoteSystem;
    remote.qualityReport = {TranscriptQualityState::likelyBroken,
                            {{TranscriptionQualityIssueKind::repeatedLoop,
                              QStringLiteral("Repeated phrase detected.")}}};
    TranscriptionImportAudioDiagnostics diagnostics;
    diagnostics.durationSeconds = 3725.5;
    diagnostics.channelCount = 2;
    diagnostics.sampleRate = 48000;
    diagnostics.warnings = {TranscriptionImportAudioWarning::stereoSourceWillBeMixedToMono,
                            TranscriptionImportAudioWarning::clippingDetected};
    // Set although the JSON test lists the exact diagnostics keys without it: per-channel data
    // must stay out of the export.
    diagnostics.channelDiagnostics = {AudioChannelActivity{}};
    diagnostics.silenceRatio = 0.125;
    diagnostics.clippingRatio = 0.01;
    remote.importDiagnostics = diagnostics;

    MeetingTranscriptArtifact imported = artifact(QStringLiteral("No timing here."), {});
    // Both labels hold only spaces, which is a different input from labels that are not set at
    // all.
    imported.speakerLabel = QStringLiteral("   ");
    imported.sourceLabel = QStringLiteral(" ");
    imported.sourceRole = MeetingTranscriptSourceRole::importedFile;
    imported.qualityReport.issues = {
        {TranscriptionQualityIssueKind::incompleteCapture, QStringLiteral("Audio ended early.")}};

    MeetingPresentationSnapshot snapshot;
    snapshot.title = title;
    snapshot.statusLabel = QStringLiteral("Needs review");
    snapshot.sourceLabel = QStringLiteral("Imported file");
    snapshot.durationLabel = QStringLiteral("62:05");
    snapshot.templateName = QStringLiteral("Client Call");
    snapshot.transcriptArtifacts = {you, remote, imported};
    // A marker text: if it turns up in an export, the placeholder was taken for a transcript.
    snapshot.transcriptPlaceholder = QStringLiteral("never exported");
    snapshot.hasSummary = true;
    snapshot.summaryText = QStringLiteral("We agreed on the plan.");
    // These plain strings belong to the summary and vanish when hasSummary is false. The
    // structured items below are a separate list, which the full markdown keeps under its own
    // heading.
    snapshot.actionItems = {QStringLiteral("Send notes"), QStringLiteral("Book room")};
    snapshot.decisions = {QStringLiteral("Ship v3")};
    snapshot.openQuestions = {QStringLiteral("Budget?")};
    // In doubles 29.0 / 100.0 * 100 comes out just under 29, so plain truncation would print 28%.
    snapshot.speakerRatios = {{QStringLiteral("You"), 29.0 / 100.0, 29},
                              {QStringLiteral("Remote/System"), 0.5, 50},
                              {QStringLiteral("Imported file"), 21.0 / 100.0, 21}};
    // The second argument covers three inputs: a filled string, an empty string and no value.
    snapshot.participants = {
        MeetingParticipant::make(QUuid::createUuid(), QStringLiteral("Ana"), QStringLiteral("PM"),
                                 true),
        MeetingParticipant::make(QUuid::createUuid(), QStringLiteral("Ben"), QString(), false),
        MeetingParticipant::make(QUuid::createUuid(), QStringLiteral("Cy"), std::nullopt, false)};
    // "Call vendor" has an assignee that is present but empty, while "Book room" has none.
    // Deadlines are free text, so "Friday" and "2026-01-05" are both valid.
    snapshot.structuredActionItems = {
        actionItem("Send notes", ActionItemStatus::completed, QStringLiteral("Ana"), std::nullopt),
        actionItem("Book room", ActionItemStatus::carried, std::nullopt, QStringLiteral("Friday")),
        actionItem("Draft budget", ActionItemStatus::open, QStringLiteral("Ben"),
                   QStringLiteral("2026-01-05")),
        actionItem("Call vendor", ActionItemStatus::open, QString(), std::nullopt)};
    snapshot.topics = {MeetingTopic::make(QUuid::createUuid(), QStringLiteral("Roadmap")),
                       MeetingTopic::make(QUuid::createUuid(), QStringLiteral("Hiring"))};
    return snapshot;
}

// Timestamps are off unless asked for. The subtitle formats write their cue times either way, as
// the WebVTT and SubRip tests that omit the flag show.
MeetingTranscriptExportRequest request(MeetingTranscriptExportFormat format,
                                       bool includeTimestamps = false) {
    return {format, includeTimestamps};
}

// Passes the shared title even when the snapshot has another one. Tests with the titles "T" and
// "Empty" expect those in the markdown heading, so the heading follows the snapshot and not this
// argument.
QString rendered(const MeetingPresentationSnapshot& snapshot,
                 const MeetingTranscriptExportRequest& exportRequest) {
    return render(snapshot, title, exportRequest);
}

// Takes no arguments and returns nothing so that it can be handed as it is to
// underDecimalCommaLocale, which repeats the whole comparison under another locale.
void expectEveryExportMatchesItsGolden() {
    using Format = MeetingTranscriptExportFormat;
    const QList<std::pair<MeetingTranscriptExportRequest, QString>> cases{
        {request(Format::plainText), "meeting.txt"},
        {request(Format::plainText, true), "meeting-timestamps.txt"},
        {request(Format::markdown), "meeting.md"},
        {request(Format::markdown, true), "meeting-timestamps.md"},
        {request(Format::json), "meeting.json"},
        {request(Format::json, true), "meeting-timestamps.json"},
        {request(Format::subRip, true), "meeting.srt"},
        {request(Format::webVTT, true), "meeting.vtt"},
    };
    const MeetingPresentationSnapshot snapshot = sampleSnapshot();
    for (const auto& [exportRequest, golden] : cases) {
        test::expectMatchesExportGolden(rendered(snapshot, exportRequest).toUtf8(), golden);
    }
    // Outside the table because the full meeting document has its own function, which takes
    // neither a format nor a timestamp choice.
    test::expectMatchesExportGolden(fullMeetingMarkdown(snapshot).toUtf8(),
                                    QStringLiteral("meeting-full.md"));
}

// Uses EXPECT because the ASSERT macros need a function returning void. After a parse error the
// document is null and the returned object empty, so the caller's checks on keys and values fail
// as well.
QJsonObject parsedJson(const MeetingPresentationSnapshot& snapshot, bool includeTimestamps) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        rendered(snapshot, request(MeetingTranscriptExportFormat::json, includeTimestamps))
            .toUtf8(),
        &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

// Everything but the title and the transcript stays at its default, so a test can spell out the
// complete expected output.
MeetingPresentationSnapshot withOneTranscript(MeetingTranscriptArtifact transcript) {
    MeetingPresentationSnapshot snapshot;
    snapshot.title = QStringLiteral("T");
    snapshot.transcriptArtifacts = {std::move(transcript)};
    return snapshot;
}

TEST(MeetingTranscriptExportSupportTest, EveryExportMatchesItsGoldenFile) {
    expectEveryExportMatchesItsGolden();
}

TEST(MeetingTranscriptExportSupportTest, DecimalCommaLocaleChangesNoNumber) {
    // The golden files are the same as in the plain run. A number formatted through the locale,
    // such as 0,125 for 0.125, would differ from them.
    test::underDecimalCommaLocale(expectEveryExportMatchesItsGolden);
}

TEST(MeetingTranscriptExportSupportTest, JsonReadsBackWithTheSnapshotsValues) {
    const MeetingPresentationSnapshot snapshot = sampleSnapshot();
    const QJsonObject timed = parsedJson(snapshot, true);
    EXPECT_EQ(timed.value(QStringLiteral("title")).toString(), title);
    EXPECT_TRUE(timed.value(QStringLiteral("includeTimestamps")).toBool());
    EXPECT_EQ(timed.value(QStringLiteral("risks")).toArray(), QJsonArray());
    const QJsonArray transcripts = timed.value(QStringLiteral("transcripts")).toArray();
    // An ASSERT, since the fixed positions used below are only valid with three transcripts.
    ASSERT_EQ(transcripts.size(), 3);
    const QJsonObject remote = transcripts.at(1).toObject();
    EXPECT_EQ(remote.value(QStringLiteral("speaker")).toString(), QStringLiteral("Remote/System"));
    const QJsonArray segments = remote.value(QStringLiteral("segments")).toArray();
    ASSERT_EQ(segments.size(), 2);
    // JSON carries the raw seconds: -0.2 is not clamped to zero and 3729.9996 is not cut to
    // milliseconds, unlike the times in the text formats. The doubles survive writing and reading
    // exactly, so EXPECT_EQ is enough.
    EXPECT_EQ(segments.at(0).toObject().value(QStringLiteral("startTime")).toDouble(), -0.2);
    EXPECT_EQ(segments.at(1).toObject().value(QStringLiteral("endTime")).toDouble(), 3729.9996);
    const QJsonObject diagnostics = remote.value(QStringLiteral("importDiagnostics")).toObject();
    // QJsonObject returns its keys sorted, so this list has to stay alphabetical. It is also
    // complete: a new diagnostics field in the export fails here until it is added.
    EXPECT_EQ(diagnostics.keys(), QStringList({"channelCount", "clippingRatio", "durationSeconds",
                                               "sampleRate", "silenceRatio", "warnings"}));
    EXPECT_EQ(diagnostics.value(QStringLiteral("sampleRate")).toDouble(), 48000.0);
    EXPECT_EQ(transcripts.at(2).toObject().value(QStringLiteral("segments")).toArray(),
              QJsonArray());

    const QJsonObject untimed = parsedJson(snapshot, false);
    EXPECT_FALSE(untimed.value(QStringLiteral("includeTimestamps")).toBool());
    for (const QJsonValue& transcript : untimed.value(QStringLiteral("transcripts")).toArray()) {
        // Without timestamps the key is left out altogether, not written as an empty array.
        EXPECT_FALSE(transcript.toObject().contains(QStringLiteral("segments")));
    }
}

TEST(MeetingTranscriptExportSupportTest, SubtitlesLoadInFfmpegWithEveryCue) {
    const MeetingPresentationSnapshot snapshot = sampleSnapshot();
    // Five cues: two from each transcript with segments, and one made from the whole text of the
    // imported file, which has none.
    const QStringList texts{"Hello team.", "Let's start.", "Thanks.", "We shipped v2/v3.",
                            "No timing here."};
    test::expectFfmpegKeepsEveryCue(
        rendered(snapshot, request(MeetingTranscriptExportFormat::subRip, true)),
        QStringLiteral("srt"), 5, texts);
    test::expectFfmpegKeepsEveryCue(
        rendered(snapshot, request(MeetingTranscriptExportFormat::webVTT, true)),
        QStringLiteral("vtt"), 5, texts);
}

TEST(MeetingTranscriptExportSupportTest, BlankLinesInACueAreLeftOutSoPlayersKeepTheRest) {
    // A blank line ends a cue in both subtitle formats, so "second" would be lost to a player. The
    // segment has three line breaks and the transcript text two, which lets the checks below tell
    // which of them was exported.
    const MeetingPresentationSnapshot snapshot = withOneTranscript(artifact(
        QStringLiteral("first\n\nsecond"), {{1.0, 2.0, QStringLiteral("first\n\n\nsecond")}}));
    const QString vtt = rendered(snapshot, request(MeetingTranscriptExportFormat::webVTT));
    EXPECT_EQ(vtt, QStringLiteral("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nfirst\nsecond"));
    test::expectFfmpegKeepsEveryCue(vtt, QStringLiteral("vtt"), 1, {"first", "second"});
    // Plain text without timestamps takes the transcript text and keeps its blank line; only cues
    // are condensed.
    EXPECT_TRUE(rendered(snapshot, request(MeetingTranscriptExportFormat::plainText))
                    .endsWith(QStringLiteral("first\n\nsecond")));
}

TEST(MeetingTranscriptExportSupportTest, CueTextLikeSubtitleSyntaxStaysOneCueOfText) {
    QList<MeetingTranscriptSegment> segments;
    double start = 0.0;
    for (const QString& text : test::cueTextsLikeSubtitleSyntax()) {
        // Each cue lasts one second and the next starts two seconds after it, at 0, 2, 4 and so
        // on, so no cues overlap or touch when ffmpeg reads them.
        segments.append({start, start + 1.0, text});
        start += 2.0;
    }
    const MeetingPresentationSnapshot snapshot =
        withOneTranscript(artifact(QStringLiteral("whole"), segments));
    EXPECT_EQ(test::cueTextsReadByFfmpeg(
                  rendered(snapshot, request(MeetingTranscriptExportFormat::webVTT)),
                  QStringLiteral("vtt")),
              test::cueTextsLikeSubtitleSyntax());
    // SubRip has its own expected list, as the same texts do not all read back from it in the same
    // form as from WebVTT.
    EXPECT_EQ(test::cueTextsReadByFfmpeg(
                  rendered(snapshot, request(MeetingTranscriptExportFormat::subRip)),
                  QStringLiteral("srt")),
              test::cueTextsLikeSubtitleSyntaxInSubRip());
}

TEST(MeetingTranscriptExportSupportTest, MeetingWithoutTranscriptsOrSummary) {
    MeetingPresentationSnapshot snapshot;
    snapshot.title = QStringLiteral("Empty");
    snapshot.sourceLabel = QStringLiteral("Meeting");
    snapshot.statusLabel = QStringLiteral("Draft");
    // hasSummary is left alone, so the summary text and the two lists filled here must stay out of
    // every output below.
    snapshot.summaryText = QStringLiteral("placeholder");
    snapshot.actionItems = {QStringLiteral("left over")};
    snapshot.risks = {QStringLiteral("left over")};
    using Format = MeetingTranscriptExportFormat;
    // With no transcripts, plain text and SubRip are empty, without even a heading. Markdown keeps
    // its title and transcript heading, and WebVTT keeps the signature line the format requires.
    EXPECT_EQ(rendered(snapshot, request(Format::plainText, true)), QString());
    EXPECT_EQ(rendered(snapshot, request(Format::markdown)),
              QStringLiteral("# Empty\n\n## Transcript\n\n"));
    EXPECT_EQ(rendered(snapshot, request(Format::subRip)), QString());
    EXPECT_EQ(rendered(snapshot, request(Format::webVTT)), QStringLiteral("WEBVTT\n\n"));
    EXPECT_EQ(fullMeetingMarkdown(snapshot), QStringLiteral("# Empty\n\n## Transcript\n\n"));
    const QJsonObject json = parsedJson(snapshot, false);
    // The source and status labels reach the JSON although the markdown above shows neither of
    // them.
    EXPECT_EQ(json.keys(),
              QStringList({"includeTimestamps", "source", "status", "title", "transcripts"}));
    // toArray also gives an empty array for a missing key; it is the key list above that proves
    // "transcripts" is present.
    EXPECT_EQ(json.value(QStringLiteral("transcripts")).toArray(), QJsonArray());
}

TEST(MeetingTranscriptExportSupportTest, SummarySectionsFollowHasSummaryAndTheirLists) {
    // The sample fills the summary text and several lists, so a missing section here is due to the
    // flag and not to missing data.
    MeetingPresentationSnapshot snapshot = sampleSnapshot();
    snapshot.hasSummary = false;
    const QString plain = rendered(snapshot, request(MeetingTranscriptExportFormat::plainText));
    const QString markdown = fullMeetingMarkdown(snapshot);
    for (const char* heading : {"SUMMARY", "ACTION ITEMS", "DECISIONS", "OPEN QUESTIONS"}) {
        EXPECT_FALSE(plain.contains(QString::fromLatin1(heading))) << heading;
    }
    // The tracked section does not trip this check: "## Tracked Action Items" does not contain "##
    // Action Items", since a word stands between the marks and the rest.
    for (const char* heading : {"## Summary", "## Action Items", "## Decisions"}) {
        EXPECT_FALSE(markdown.contains(QString::fromLatin1(heading))) << heading;
    }
    EXPECT_TRUE(markdown.contains(QStringLiteral("## Tracked Action Items")));
    const QJsonObject json = parsedJson(snapshot, false);
    for (const char* key : {"summary", "actionItems", "decisions", "risks", "openQuestions"}) {
        EXPECT_FALSE(json.contains(QString::fromLatin1(key))) << key;
    }
}

TEST(MeetingTranscriptExportSupportTest, NoDurationMeansNoMetadataLineButJsonKeepsTheSource) {
    MeetingPresentationSnapshot snapshot = sampleSnapshot();
    snapshot.durationLabel = std::nullopt;
    snapshot.templateName = std::nullopt;
    snapshot.speakerRatios.clear();
    // The snapshot still has a source and a status label, yet the quality warning has to follow
    // the title directly. Those labels alone do not bring a metadata line into the markdown.
    const QString markdown = rendered(snapshot, request(MeetingTranscriptExportFormat::markdown));
    EXPECT_TRUE(markdown.startsWith(QStringLiteral("# Q3: Plan/Review\n\n## Quality Warning\n\n")))
        << markdown.toStdString();
    const QJsonObject json = parsedJson(snapshot, false);
    EXPECT_FALSE(json.contains(QStringLiteral("duration")));
    EXPECT_FALSE(json.contains(QStringLiteral("template")));
    EXPECT_FALSE(json.contains(QStringLiteral("talkTime")));
    EXPECT_EQ(json.value(QStringLiteral("source")).toString(), QStringLiteral("Imported file"));
}

// Negative and NaN times become zero. Milliseconds are rounded, so 0.0005 gives 001, but never
// carry into the next second: 59.9996 would round to 1000 and stays at 999. Inline times count
// minutes without hours, so 3725.5 is 62:05.500 inline and 01:02:05,500 in SubRip. Neither the
// minutes nor the hours are cut to two digits, as 360000 seconds shows.
TEST(MeetingTranscriptExportSupportTest, TimestampsClampRoundAndCountPastTheHour) {
    struct Case {
        double seconds;
        QString inlineTime;
        QString subRipTime;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<Case> cases{
        {-0.2, "00:00.000", "00:00:00,000"},   {nan, "00:00.000", "00:00:00,000"},
        {0.0005, "00:00.001", "00:00:00,001"}, {59.9996, "00:59.999", "00:00:59,999"},
        {3725.5, "62:05.500", "01:02:05,500"}, {360000.0, "6000:00.000", "100:00:00,000"},
        {12.3, "00:12.300", "00:00:12,300"},
    };
    for (const Case& entry : cases) {
        // Start and end are the same value, which also shows that a cue of zero length is still
        // written.
        const MeetingPresentationSnapshot snapshot = withOneTranscript(
            artifact(QStringLiteral("x"), {{entry.seconds, entry.seconds, QStringLiteral("x")}}));
        EXPECT_TRUE(rendered(snapshot, request(MeetingTranscriptExportFormat::plainText, true))
                        .endsWith(QStringLiteral("[%1 --> %1] x").arg(entry.inlineTime)))
            << entry.seconds;
        EXPECT_EQ(rendered(snapshot, request(MeetingTranscriptExportFormat::subRip)),
                  QStringLiteral("1\n%1 --> %1\nx").arg(entry.subRipTime))
            << entry.seconds;
    }
}

TEST(MeetingTranscriptExportSupportTest, QualityWarningsListStateAndIssuesSeparately) {
    struct Case {
        TranscriptionQualityReport report;
        QString warnings;
    };
    // One issue shared by two cases, once with a good state and once with a failed one.
    const TranscriptionQualityIssue empty{TranscriptionQualityIssueKind::emptyTranscript,
                                          QStringLiteral("Nothing was heard.")};
    // A state other than good gives a line of its own, and each issue gives another after it. A
    // good state is silent, but its issues are still listed; only a good report without issues
    // leaves out the whole section.
    const QList<Case> cases{
        {TranscriptionQualityReport::good(), QString()},
        {{TranscriptQualityState::good, {empty}}, "QUALITY WARNING\n\n- S: Nothing was heard."},
        {{TranscriptQualityState::partial, {}},
         "QUALITY WARNING\n\n- S: Transcript quality: partial"},
        {{TranscriptQualityState::processingFailed, {empty}},
         "QUALITY WARNING\n\n- S: Transcript quality: processingFailed\n- S: Nothing was heard."},
    };
    for (const Case& entry : cases) {
        MeetingTranscriptArtifact transcript = artifact(QStringLiteral("x"), {});
        // Appears twice in the expected text, as the prefix of each warning line and as the
        // heading above the transcript.
        transcript.sourceLabel = QStringLiteral("S");
        transcript.qualityReport = entry.report;
        const QString plain = rendered(withOneTranscript(transcript),
                                       request(MeetingTranscriptExportFormat::plainText));
        // The rule "---" belongs to the warning section: without warnings the document starts at
        // TRANSCRIPT, with no separator in front.
        const QString expected =
            (entry.warnings.isEmpty() ? QString()
                                      : entry.warnings + QStringLiteral("\n\n---\n\n")) +
            QStringLiteral("TRANSCRIPT\n\nS\nx");
        EXPECT_EQ(plain, expected);
    }
}

TEST(MeetingTranscriptExportSupportTest, TalkTimeShowsWholePercentsTruncated) {
    // Fractions are dropped, so 0.666 gives 66% and 0.009 gives 0%. The two divisions guard the
    // other side: 57.0 / 100.0 * 100 lands just below 57 in doubles and must still print 57%.
    const QList<std::pair<double, QString>> cases{
        {0.666, "66%"}, {0.334, "33%"}, {29.0 / 100.0, "29%"}, {57.0 / 100.0, "57%"},
        {1.0, "100%"},  {0.0, "0%"},    {0.009, "0%"},
    };
    for (const auto& [ratio, percent] : cases) {
        MeetingPresentationSnapshot snapshot;
        snapshot.title = QStringLiteral("T");
        // The last value stays 1 while the ratio changes, so the printed percentage can only come
        // from the ratio.
        snapshot.speakerRatios = {{QStringLiteral("A"), ratio, 1}};
        EXPECT_EQ(rendered(snapshot, request(MeetingTranscriptExportFormat::markdown)),
                  QStringLiteral("# T\n\n**Talk time:** A: ") + percent +
                      QStringLiteral("\n\n## Transcript\n\n"))
            << ratio;
    }
}

// JSON has no number for infinity, and one such value replaces the whole document with "{}".
// Without timestamps the segments are not written, the infinite end time is never reached and the
// export is normal.
TEST(MeetingTranscriptExportSupportTest, JsonThatCannotBeWrittenIsAnEmptyObject) {
    const MeetingPresentationSnapshot snapshot = withOneTranscript(
        artifact(QStringLiteral("x"),
                 {{0.0, std::numeric_limits<double>::infinity(), QStringLiteral("x")}}));
    EXPECT_EQ(rendered(snapshot, request(MeetingTranscriptExportFormat::json, true)),
              QStringLiteral("{}"));
    EXPECT_NE(rendered(snapshot, request(MeetingTranscriptExportFormat::json, false)),
              QStringLiteral("{}"));
}

TEST(MeetingTranscriptExportSupportTest, SanitizedFilenameOnlyReplacesSlashesAndColons) {
    // Each character is replaced separately, so "a//b" becomes "a--b". Outer whitespace is
    // trimmed, a title with nothing else gets the fixed name, and a backslash is kept.
    const QList<std::pair<QString, QString>> cases{
        {"Q3: Plan/Review", "Q3- Plan-Review"},
        {"a//b", "a--b"},
        {"   ", "meeting-transcript"},
        {"\n\t", "meeting-transcript"},
        {"  Back\\slash Stays  ", "Back\\slash Stays"},
    };
    for (const auto& [meetingTitle, stem] : cases) {
        EXPECT_EQ(sanitizedFilename(meetingTitle), stem) << meetingTitle.toStdString();
    }
}

// The expected lists follow the order of allMeetingTranscriptExportFormats, so adding, moving or
// renaming a format fails here.
TEST(MeetingTranscriptExportSupportTest, FormatsKeepTheirRawValuesAndExtensions) {
    QStringList rawValues;
    QStringList extensions;
    for (const MeetingTranscriptExportFormat format : allMeetingTranscriptExportFormats) {
        rawValues.append(toRawValue(format));
        extensions.append(fileExtension(format));
        // Raw values must convert back to the same format, which also keeps them distinct from
        // each other.
        EXPECT_EQ(meetingTranscriptExportFormatFromRawValue(toRawValue(format)), format);
    }
    EXPECT_EQ(rawValues, QStringList({"plainText", "markdown", "json", "subRip", "webVTT"}));
    EXPECT_EQ(extensions, QStringList({"txt", "md", "json", "srt", "vtt"}));
    // "srt" is the extension of subRip and not its raw value, so the lookup must not accept it.
    EXPECT_EQ(meetingTranscriptExportFormatFromRawValue(QStringLiteral("srt")), std::nullopt);
}

} // namespace meetingTranscriptExportSupportTests
} // namespace
} // namespace velmora
