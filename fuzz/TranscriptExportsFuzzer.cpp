// Transcripts written out as export files: the input's texts as library
// records and as one meeting's segments, in every format. The texts are the
// "text" strings of a JSON array of objects, as a transcript's JSON holds
// them (its escapes can spell text that is not valid UTF-16, a lone
// surrogate), or else the input read as UTF-8 and split at the record
// separator 0x1E. In the subtitle formats a cue must stay one cue whatever
// its text holds: a timing line, then lines that are neither blank nor a
// timing, where CR, LF and CR LF all end a line as players read them.
#include "Support/FuzzCheck.h"
#include "VelmoraCore/Library/Exports/TranscriptExportSupport.h"
#include "VelmoraCore/Meetings/Exports/MeetingTranscriptExportSupport.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

constexpr qsizetype maximumTexts = 8;

QStringList textsOf(const QByteArray& input) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(input, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return QString::fromUtf8(input).split(QChar(0x1E)).mid(0, maximumTexts);
    }
    QStringList texts;
    for (const QJsonValue& record : document.array()) {
        if (texts.size() == maximumTexts) {
            break;
        }
        texts.append(record.toObject().value(QLatin1String("text")).toString());
    }
    return texts;
}

// The lines of subtitles as a player reads them; no regular expression,
// which matches nothing in text that is not valid UTF-16.
QStringList linesOf(QString subtitles) {
    subtitles.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    subtitles.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return subtitles.split(QLatin1Char('\n'));
}

bool isTimingLine(const QString& line) {
    return line.contains(QStringLiteral("-->"));
}

// Whether subtitles are whole cues, each ended by one blank line or more;
// WebVTT's start with their header.
bool holdsWholeCues(const QString& subtitles, bool webVTT) {
    const QStringList lines = linesOf(subtitles);
    qsizetype index = 0;
    if (webVTT) {
        if (lines.size() < 2 || lines[0] != QStringLiteral("WEBVTT") || !lines[1].isEmpty()) {
            return false;
        }
        index = 2;
    }
    while (true) {
        while (index < lines.size() && lines[index].isEmpty()) {
            ++index;
        }
        if (index == lines.size()) {
            return true;
        }
        if (!webVTT) {
            bool isNumber = false;
            lines[index].toLongLong(&isNumber);
            if (!isNumber) {
                return false;
            }
            ++index;
        }
        if (index == lines.size() || !isTimingLine(lines[index])) {
            return false;
        }
        for (++index; index < lines.size() && !lines[index].isEmpty(); ++index) {
            if (lines[index].trimmed().isEmpty() || isTimingLine(lines[index])) {
                return false;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList texts =
        textsOf(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QDateTime createdAt = QDateTime::fromSecsSinceEpoch(1714555800, Qt::UTC);

    QList<TranscriptExportItem> items;
    MeetingTranscriptArtifact artifact;
    for (qsizetype index = 0; index < texts.size(); ++index) {
        const double start = 2.5 * static_cast<double>(index);
        TranscriptExportItem item;
        item.text = texts[index];
        item.duration = 2.0;
        item.createdAt = createdAt;
        item.backend = QStringLiteral("whisper");
        items.append(item);
        MeetingTranscriptSegment segment;
        segment.startTime = start;
        segment.endTime = start + 2.0;
        segment.text = texts[index];
        artifact.segments.append(segment);
    }
    artifact.text = texts.join(QLatin1Char(' '));
    artifact.createdAt = createdAt;
    MeetingPresentationSnapshot snapshot;
    snapshot.title = QStringLiteral("Meeting");
    snapshot.transcriptArtifacts.append(artifact);

    for (const TranscriptExportFormat format : allTranscriptExportFormats) {
        TranscriptExportSupport::data(format, items, QStringLiteral("Dantrel"), createdAt);
    }
    fuzzCheck(holdsWholeCues(TranscriptExportSupport::renderSRT(items), false),
              "a transcript's SubRip export holds whole cues");
    fuzzCheck(holdsWholeCues(TranscriptExportSupport::renderVTT(items), true),
              "a transcript's WebVTT export holds whole cues");
    for (const MeetingTranscriptExportFormat format : allMeetingTranscriptExportFormats) {
        const QString rendered =
            MeetingTranscriptExportSupport::render(snapshot, snapshot.title, {format});
        if (format == MeetingTranscriptExportFormat::subRip ||
            format == MeetingTranscriptExportFormat::webVTT) {
            fuzzCheck(holdsWholeCues(rendered, format == MeetingTranscriptExportFormat::webVTT),
                      "a meeting's subtitle export holds whole cues");
        }
    }
    MeetingTranscriptExportSupport::fullMeetingMarkdown(snapshot);
    return 0;
}
