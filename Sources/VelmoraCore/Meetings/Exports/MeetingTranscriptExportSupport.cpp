/*
 * Turns a meeting snapshot into export text through small string builders that end in one list of
 * parts joined by a separator. The render function picks the layout: plain text and Markdown share
 * the transcript, warning and summary builders and differ in headings and list style, JSON builds
 * an object tree, and the two subtitle formats share one cue loop. The full Markdown export reuses
 * the Markdown parts and adds sections before joining. Nothing is kept between calls, so data
 * passes only through arguments and return values.
 */
#include "MeetingTranscriptExportSupport.h"

#include "VelmoraCore/Library/Exports/SubtitleCue.h"
#include "VelmoraCore/Support/PrettyPrintedJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace velmora::MeetingTranscriptExportSupport {

namespace {

// Stands between headings, bodies and Markdown parts, and also between subtitle cues, where the
// blank line is what ends a cue; changing it for the prose layouts would break the subtitle files.
const QString paragraphBreak = QStringLiteral("\n\n");

// Decides the decimal separator of the cue times, which text form the cue gives, and whether cues
// are numbered. The WebVTT header is not part of this choice; the render function puts it in
// front.
enum class SubtitleStyle {
    subRip,
    webVTT,
};

// A time split into whole seconds and milliseconds. Negative times and
// times that are not numbers read as zero; the milliseconds are rounded and
// held below 1000, so 59.9996 s is 59 s 999 ms, never a minute.
struct SplitTime {
    qint64 wholeSeconds = 0;
    qint64 milliseconds = 0;
};

SplitTime splitTime(double seconds) {
    // NaN needs its own test because every ordered comparison with it is false, so it would pass
    // both range checks and reach the integer cast, which is undefined for it.
    if (std::isnan(seconds) || seconds < 0) {
        return {};
    }
    // The largest qint64 has no exact double and would round up to this value, so the limit is
    // written as the power of two itself. Anything from here up, infinity included, is held at the
    // largest qint64, since casting it would be undefined.
    constexpr double firstOutOfRange = 9223372036854775808.0; // 2^63
    if (seconds >= firstOutOfRange) {
        return {std::numeric_limits<qint64>::max(), 0};
    }
    const qint64 whole = static_cast<qint64>(seconds);
    // A fraction of 0.9996 rounds to 1000, which would print four digits in a three-digit field;
    // the clamp holds it at 999 instead of carrying into the seconds.
    const qint64 milliseconds =
        std::clamp<qint64>(std::llround((seconds - double(whole)) * 1000.0), 0, 999);
    return {whole, milliseconds};
}

// The width is a minimum: 5 at width 2 gives "05", while 125 at width 2 stays "125", so long times
// grow wider and lose no digits.
QString padded(qint64 value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Minutes, not bounded by the hour, and seconds: 3725.5 s reads 62:05.500.
QString inlineTimestamp(double seconds) {
    // For 3725.5 s the split is 3725 and 500; 3725 / 60 gives 62 minutes and 3725 % 60 gives 5
    // seconds.
    const SplitTime time = splitTime(seconds);
    return padded(time.wholeSeconds / 60, 2) + QLatin1Char(':') +
           padded(time.wholeSeconds % 60, 2) + QLatin1Char('.') + padded(time.milliseconds, 3);
}

// Unlike the inline form, this one has an hours field: 3725.5 s reads 01:02:05,500 in SubRip and
// 01:02:05.500 in WebVTT. The separator is the only difference between the two styles, and SubRip
// players expect the comma.
QString subtitleTimestamp(double seconds, SubtitleStyle style) {
    const SplitTime time = splitTime(seconds);
    const QChar separator = style == SubtitleStyle::subRip ? u',' : u'.';
    return padded(time.wholeSeconds / 3600, 2) + QLatin1Char(':') +
           padded(time.wholeSeconds % 3600 / 60, 2) + QLatin1Char(':') +
           padded(time.wholeSeconds % 60, 2) + separator + padded(time.milliseconds, 3);
}

// Each item on its own line behind the prefix.
QString prefixedLines(const QString& prefix, const QStringList& items) {
    QStringList lines;
    lines.reserve(items.size());
    for (const QString& item : items) {
        lines.append(prefix + item);
    }
    // Joining puts line feeds only between items, so the block has none at its end and an empty
    // list gives an empty string. Callers test for an empty list first, to avoid a heading with
    // nothing below it.
    return lines.join(QLatin1Char('\n'));
}

QString bullets(const QStringList& items) {
    return prefixedLines(QStringLiteral("- "), items);
}

QString uncheckedTasks(const QStringList& items) {
    return prefixedLines(QStringLiteral("- [ ] "), items);
}

// One text per element, in order.
template <typename Element, typename Describe>
QStringList described(const QList<Element>& elements, Describe describe) {
    QStringList texts;
    texts.reserve(elements.size());
    for (const Element& element : elements) {
        texts.append(describe(element));
    }
    return texts;
}

// Markdown markers such as "## " belong to the heading passed in, which lets plain text and
// Markdown share this helper.
QString section(const QString& heading, const QString& body) {
    return heading + paragraphBreak + body;
}

// "[start --> end] text".
QString timedLine(const MeetingTranscriptSegment& segment) {
    return QLatin1Char('[') + inlineTimestamp(segment.startTime) + QStringLiteral(" --> ") +
           inlineTimestamp(segment.endTime) + QStringLiteral("] ") + segment.text;
}

// With timestamps the body is built from the segments and the artifact's own text is not used;
// without them it is the other way round. An artifact that has no segments still gets its text,
// behind a zero start time and with no end time.
QString transcriptBody(const MeetingTranscriptArtifact& artifact, bool includeTimestamps) {
    if (!includeTimestamps) {
        return artifact.text;
    }
    if (artifact.segments.isEmpty()) {
        return QStringLiteral("[00:00.000] ") + artifact.text;
    }
    return described(artifact.segments, timedLine).join(QLatin1Char('\n'));
}

QString transcriptBlocks(const QList<MeetingTranscriptArtifact>& artifacts, bool includeTimestamps,
                         bool markdown) {
    // Plain text gets an empty prefix, so the label stands alone on its line; in Markdown the
    // third level places each speaker below the "## Transcript" heading.
    const QString headingPrefix = markdown ? QStringLiteral("### ") : QString();
    const auto block = [&](const MeetingTranscriptArtifact& artifact) {
        return headingPrefix + artifact.displayLabel() + QLatin1Char('\n') +
               transcriptBody(artifact, includeTimestamps);
    };
    return described(artifacts, block).join(paragraphBreak);
}

// The state line comes before the issue messages of the same artifact. Issues are listed whatever
// the state is, so an artifact rated good can still add lines and cause a warning section.
QStringList qualityWarningLines(const QList<MeetingTranscriptArtifact>& artifacts) {
    QStringList lines;
    for (const MeetingTranscriptArtifact& artifact : artifacts) {
        const QString label = artifact.displayLabel();
        const TranscriptionQualityReport& report = artifact.qualityReport;
        if (report.state != TranscriptQualityState::good) {
            lines.append(label + QStringLiteral(": Transcript quality: ") +
                         toRawValue(report.state));
        }
        for (const TranscriptionQualityIssue& issue : report.issues) {
            lines.append(label + QStringLiteral(": ") + issue.message);
        }
    }
    return lines;
}

// The whole percent of a share, truncated: 0.666 is 66 %. A hair of
// tolerance keeps a share such as 29 / 100, which the binary double holds as
// a little less than 0.29, at 29 rather than 28.
qint64 wholePercent(double ratio) {
    // Written as a negated comparison so that NaN ends here too, along with zero and negative
    // shares; "ratio <= 0" would let NaN through to the cast.
    if (!(ratio > 0)) {
        return 0;
    }
    // Shares above 1 are capped at 100 %. Since each share is cut down on its own, a line need not
    // add up to 100: three equal shares read 33 % each, 99 % together.
    return static_cast<qint64>(std::floor(std::min(ratio, 1.0) * 100.0 + 1e-9));
}

QString talkTimeLine(const QList<SpeakerRatio>& ratios) {
    const auto entry = [](const SpeakerRatio& ratio) {
        return ratio.label + QStringLiteral(": ") + QString::number(wholePercent(ratio.ratio)) +
               QLatin1Char('%');
    };
    return QStringLiteral("**Talk time:** ") + described(ratios, entry).join(QStringLiteral(" | "));
}

using ListRenderer = QString (*)(const QStringList&);

// Callers fill this by position and all the fields are strings, so a swapped pair compiles and
// puts headings over the wrong lists. Keep the order here in step with both callers.
struct SummaryHeadings {
    QString summary;
    QString actionItems;
    QString decisions;
    QString risks;
    QString openQuestions;
};

// The summary's sections in order, each only when the meeting has a summary
// and, for the lists, when the list is not empty.
QStringList summarySections(const MeetingPresentationSnapshot& snapshot,
                            const SummaryHeadings& headings, ListRenderer actionItemList) {
    if (!snapshot.hasSummary) {
        return {};
    }
    // The summary section depends on the flag alone, so it appears even when the summary text is
    // empty; only the lists are left out when empty.
    QStringList sections{section(headings.summary, snapshot.summaryText)};
    const auto addList = [&sections](const QString& heading, const QStringList& items,
                                     ListRenderer render) {
        if (!items.isEmpty()) {
            sections.append(section(heading, render(items)));
        }
    };
    // Action items are the one list whose look depends on the layout: plain bullets in plain text,
    // unchecked boxes in Markdown.
    addList(headings.actionItems, snapshot.actionItems, actionItemList);
    addList(headings.decisions, snapshot.decisions, bullets);
    addList(headings.risks, snapshot.risks, bullets);
    addList(headings.openQuestions, snapshot.openQuestions, bullets);
    return sections;
}

// This layout writes no title, duration or talk time. Warnings come first so that they are read
// before the transcript, and a snapshot with no transcripts, summary or warnings gives an empty
// string.
QString plainText(const MeetingPresentationSnapshot& snapshot, bool includeTimestamps) {
    QStringList sections;
    const QStringList warnings = qualityWarningLines(snapshot.transcriptArtifacts);
    if (!warnings.isEmpty()) {
        sections.append(section(QStringLiteral("QUALITY WARNING"), bullets(warnings)));
    }
    if (!snapshot.transcriptArtifacts.isEmpty()) {
        sections.append(
            section(QStringLiteral("TRANSCRIPT"),
                    transcriptBlocks(snapshot.transcriptArtifacts, includeTimestamps, false)));
    }
    sections += summarySections(snapshot,
                                {QStringLiteral("SUMMARY"), QStringLiteral("ACTION ITEMS"),
                                 QStringLiteral("DECISIONS"), QStringLiteral("RISKS"),
                                 QStringLiteral("OPEN QUESTIONS")},
                                bullets);
    return sections.join(QStringLiteral("\n\n---\n\n"));
}

// Returns the parts unjoined so that the full meeting export can append its own sections and join
// everything once. The transcript heading is written even when there are no transcripts, unlike in
// plain text.
QStringList markdownParts(const MeetingPresentationSnapshot& snapshot, bool includeTimestamps) {
    QStringList parts{QStringLiteral("# ") + snapshot.title};
    // Source and duration share one line, so a snapshot without a duration shows neither.
    if (snapshot.durationLabel) {
        parts.append(QStringLiteral("**Duration:** ") + *snapshot.durationLabel +
                     QStringLiteral(" | **Source:** ") + snapshot.sourceLabel);
    }
    if (!snapshot.speakerRatios.isEmpty()) {
        parts.append(talkTimeLine(snapshot.speakerRatios));
    }
    const QStringList warnings = qualityWarningLines(snapshot.transcriptArtifacts);
    if (!warnings.isEmpty()) {
        parts.append(section(QStringLiteral("## Quality Warning"), bullets(warnings)));
    }
    parts.append(section(QStringLiteral("## Transcript"),
                         transcriptBlocks(snapshot.transcriptArtifacts, includeTimestamps, true)));
    parts += summarySections(snapshot,
                             {QStringLiteral("## Summary"), QStringLiteral("## Action Items"),
                              QStringLiteral("## Decisions"), QStringLiteral("## Risks"),
                              QStringLiteral("## Open Questions")},
                             uncheckedTasks);
    return parts;
}

QString markdown(const MeetingPresentationSnapshot& snapshot, bool includeTimestamps) {
    return markdownParts(snapshot, includeTimestamps).join(paragraphBreak);
}

// "[x] text" for a completed item, "[ ] text" otherwise, then " — " and
// whichever of assignee and deadline it names.
QString trackedActionItem(const MeetingActionItem& item) {
    // Only the completed status ticks the box. The leading "- " comes later from the bullet list,
    // and together they form a Markdown task item.
    const QString box =
        item.status == ActionItemStatus::completed ? QStringLiteral("[x]") : QStringLiteral("[ ]");
    QStringList details;
    // An empty string counts as missing, just like no value, so no stray comma or dash is left.
    // The order of the braces sets the output order, assignee before deadline.
    for (const std::optional<QString>& detail : {item.assigneeName, item.deadline}) {
        if (detail && !detail->isEmpty()) {
            details.append(*detail);
        }
    }
    const QString entry = box + QLatin1Char(' ') + item.text;
    return details.isEmpty()
               ? entry
               : entry + QStringLiteral(" \u2014 ") + details.join(QStringLiteral(", "));
}

// The name, and the role in parentheses when it has one.
QString participantEntry(const MeetingParticipant& participant) {
    if (participant.role && !participant.role->isEmpty()) {
        return participant.name + QStringLiteral(" (") + *participant.role + QLatin1Char(')');
    }
    return participant.name;
}

QString topicName(const MeetingTopic& topic) {
    return topic.name;
}

QJsonObject diagnosticsDictionary(const TranscriptionImportAudioDiagnostics& diagnostics) {
    QJsonArray warnings;
    for (const TranscriptionImportAudioWarning warning : diagnostics.warnings) {
        warnings.append(toRawValue(warning));
    }
    return QJsonObject{
        {QStringLiteral("durationSeconds"), diagnostics.durationSeconds},
        {QStringLiteral("channelCount"), diagnostics.channelCount},
        {QStringLiteral("sampleRate"), diagnostics.sampleRate},
        {QStringLiteral("warnings"), warnings},
        {QStringLiteral("silenceRatio"), diagnostics.silenceRatio},
        {QStringLiteral("clippingRatio"), diagnostics.clippingRatio},
    };
}

// Optional facts are left out as keys when absent, not written as null, so a reader of the export
// must test for the key.
QJsonObject transcriptObject(const MeetingTranscriptArtifact& artifact, bool includeTimestamps) {
    QJsonObject object{
        {QStringLiteral("speaker"), artifact.displayLabel()},
        {QStringLiteral("text"), artifact.text},
        {QStringLiteral("qualityState"), toRawValue(artifact.qualityReport.state)},
    };
    if (artifact.language) {
        object.insert(QStringLiteral("language"), *artifact.language);
    }
    // With the flag set, "segments" is present even as an empty array; without it the key is
    // missing. Times go in as raw numbers, without the clamping and rounding that the text
    // timestamps get.
    if (includeTimestamps) {
        QJsonArray segments;
        for (const MeetingTranscriptSegment& segment : artifact.segments) {
            segments.append(QJsonObject{
                {QStringLiteral("startTime"), segment.startTime},
                {QStringLiteral("endTime"), segment.endTime},
                {QStringLiteral("text"), segment.text},
            });
        }
        object.insert(QStringLiteral("segments"), segments);
    }
    if (artifact.importDiagnostics) {
        object.insert(QStringLiteral("importDiagnostics"),
                      diagnosticsDictionary(*artifact.importDiagnostics));
    }
    if (!artifact.qualityReport.issues.isEmpty()) {
        QJsonArray issues;
        for (const TranscriptionQualityIssue& issue : artifact.qualityReport.issues) {
            issues.append(QJsonObject{
                {QStringLiteral("kind"), toRawValue(issue.kind)},
                {QStringLiteral("message"), issue.message},
            });
        }
        object.insert(QStringLiteral("qualityIssues"), issues);
    }
    return object;
}

QString json(const MeetingPresentationSnapshot& snapshot, const QString& title,
             bool includeTimestamps) {
    QJsonArray transcripts;
    for (const MeetingTranscriptArtifact& artifact : snapshot.transcriptArtifacts) {
        transcripts.append(transcriptObject(artifact, includeTimestamps));
    }
    // The title is the caller's argument, not the snapshot's. QJsonObject does not keep insertion
    // order, so moving these entries around does not rearrange the export.
    QJsonObject object{
        {QStringLiteral("title"), title},
        {QStringLiteral("source"), snapshot.sourceLabel},
        {QStringLiteral("status"), snapshot.statusLabel},
        {QStringLiteral("includeTimestamps"), includeTimestamps},
        {QStringLiteral("transcripts"), transcripts},
    };
    if (snapshot.durationLabel) {
        object.insert(QStringLiteral("duration"), *snapshot.durationLabel);
    }
    if (snapshot.templateName) {
        object.insert(QStringLiteral("template"), *snapshot.templateName);
    }
    // These are the same flat lines the text layouts show; the transcript objects above carry the
    // state and issues again in structured form.
    const QStringList warnings = qualityWarningLines(snapshot.transcriptArtifacts);
    if (!warnings.isEmpty()) {
        object.insert(QStringLiteral("qualityWarnings"), QJsonArray::fromStringList(warnings));
    }
    // With a summary all four lists are written, empty ones as empty arrays, whereas the text
    // layouts drop empty lists. Without a summary none of these keys appear.
    if (snapshot.hasSummary) {
        object.insert(QStringLiteral("summary"), snapshot.summaryText);
        object.insert(QStringLiteral("actionItems"),
                      QJsonArray::fromStringList(snapshot.actionItems));
        object.insert(QStringLiteral("decisions"), QJsonArray::fromStringList(snapshot.decisions));
        object.insert(QStringLiteral("risks"), QJsonArray::fromStringList(snapshot.risks));
        object.insert(QStringLiteral("openQuestions"),
                      QJsonArray::fromStringList(snapshot.openQuestions));
    }
    if (!snapshot.speakerRatios.isEmpty()) {
        QJsonArray talkTime;
        for (const SpeakerRatio& ratio : snapshot.speakerRatios) {
            talkTime.append(QJsonObject{
                {QStringLiteral("speaker"), ratio.label},
                {QStringLiteral("percentage"), wholePercent(ratio.ratio)},
            });
        }
        object.insert(QStringLiteral("talkTime"), talkTime);
    }
    // One value that cannot be rendered costs the whole document, not just its own key. Only this
    // exception type is turned into "{}"; others pass on to the caller.
    try {
        return PrettyPrintedJson::render(object);
    } catch (const std::invalid_argument&) {
        return QStringLiteral("{}");
    }
}

// Every segment of every transcript, in snapshot order and not sorted by
// time; a transcript without segments is one cue of its whole text over
// the first second.
QList<SubtitleCue> subtitleCues(const QList<MeetingTranscriptArtifact>& artifacts) {
    QList<SubtitleCue> cues;
    for (const MeetingTranscriptArtifact& artifact : artifacts) {
        if (artifact.segments.isEmpty()) {
            cues.append(SubtitleCue::make(0.0, 1.0, artifact.text));
            continue;
        }
        for (const MeetingTranscriptSegment& segment : artifact.segments) {
            cues.append(SubtitleCue::make(segment.startTime, segment.endTime, segment.text));
        }
    }
    return cues;
}

QString subtitle(const MeetingPresentationSnapshot& snapshot, SubtitleStyle style) {
    QStringList cues;
    // Counts across all transcripts and does not restart for each one. It is raised before use, so
    // the first SubRip cue is 1; WebVTT cues carry no number and leave it at 0.
    qsizetype number = 0;
    for (const SubtitleCue& cue : subtitleCues(snapshot.transcriptArtifacts)) {
        QString text = subtitleTimestamp(cue.start, style) + QStringLiteral(" --> ") +
                       subtitleTimestamp(cue.end, style) + QLatin1Char('\n') +
                       (style == SubtitleStyle::subRip ? cue.subRipText() : cue.webVTTText());
        if (style == SubtitleStyle::subRip) {
            text.prepend(QString::number(++number) + QLatin1Char('\n'));
        }
        cues.append(text);
    }
    return cues.join(paragraphBreak);
}

} // namespace

// Only the JSON branch uses the title, and the subtitle branches pass no timestamp flag on.
QString render(const MeetingPresentationSnapshot& snapshot, const QString& title,
               const MeetingTranscriptExportRequest& request) {
    switch (request.format) {
    case MeetingTranscriptExportFormat::plainText:
        return plainText(snapshot, request.includeTimestamps);
    case MeetingTranscriptExportFormat::markdown:
        return markdown(snapshot, request.includeTimestamps);
    case MeetingTranscriptExportFormat::json:
        return json(snapshot, title, request.includeTimestamps);
    case MeetingTranscriptExportFormat::subRip:
        return subtitle(snapshot, SubtitleStyle::subRip);
    case MeetingTranscriptExportFormat::webVTT:
        // The signature must be the first line and be followed by a blank line before any cue.
        return QStringLiteral("WEBVTT\n\n") + subtitle(snapshot, SubtitleStyle::webVTT);
    }
    Q_UNREACHABLE();
    return {};
}

QString sanitizedFilename(const QString& title) {
    // Trimming comes before the test, so a title of spaces alone also gets the fallback name.
    // "Q1/Q2: plan" becomes "Q1-Q2- plan".
    QString stem = title.trimmed();
    if (stem.isEmpty()) {
        return QStringLiteral("meeting-transcript");
    }
    stem.replace(QLatin1Char('/'), QLatin1Char('-'));
    stem.replace(QLatin1Char(':'), QLatin1Char('-'));
    return stem;
}

// The added sections do not depend on the summary flag, so they can appear for a meeting without a
// summary. With one, the summary's action items and the tracked ones come from separate snapshot
// lists, and both are shown.
QString fullMeetingMarkdown(const MeetingPresentationSnapshot& snapshot) {
    QStringList parts = markdownParts(snapshot, false);
    const auto addSection = [&parts](const QString& heading, const QStringList& entries) {
        if (!entries.isEmpty()) {
            parts.append(section(heading, bullets(entries)));
        }
    };
    addSection(QStringLiteral("## Tracked Action Items"),
               described(snapshot.structuredActionItems, trackedActionItem));
    addSection(QStringLiteral("## Participants"),
               described(snapshot.participants, participantEntry));
    addSection(QStringLiteral("## Topics"), described(snapshot.topics, topicName));
    return parts.join(paragraphBreak);
}

} // namespace velmora::MeetingTranscriptExportSupport
