/*
 * Assembles the display snapshot of a meeting from its stored record. The snapshot function calls
 * the public label, placeholder and ratio functions, which can also be used one at a time. Asset
 * kinds decide whether a meeting counts as imported or live, and the status picks the transcript
 * placeholder. The record is taken by const reference throughout, and missing data turns into an
 * empty optional, an empty list or a placeholder text.
 */
#include "MeetingPresentationSupport.h"

#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Meetings/Presentation/MeetingImportProgressPresentationSupport.h"
#include "VelmoraCore/Support/RecordingDurationFormatter.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

namespace velmora::MeetingPresentationSupport {

namespace {

// One entry per asset in stored order, duplicates included; the callers merely ask whether a kind
// occurs.
QList<MeetingAssetKind> assetKinds(const MeetingCaptureRecord& record) {
    QList<MeetingAssetKind> kinds;
    for (const MeetingAsset& asset : record.assets()) {
        kinds.append(asset.kind);
    }
    return kinds;
}

// None both when the meeting names no template and when its id matches no built-in one.
std::optional<QString> templateName(const MeetingCaptureRecord& record) {
    const std::optional<QUuid> templateId = record.templateId();
    if (!templateId) {
        return std::nullopt;
    }
    const std::optional<MeetingTemplate> builtIn =
        BuiltInMeetingTemplates::templateFor(*templateId);
    if (!builtIn) {
        return std::nullopt;
    }
    return builtIn->name;
}

QString failedPlaceholder(const MeetingCaptureRecord& record, bool isImported) {
    // The reason's sentence: the engine's own words kept on the lines after
    // it name files and libraries, and are read by the failure's notice.
    if (record.failureReason) {
        return record.failureReason->section(u'\n', 0, 0);
    }
    return isImported ? QStringLiteral("Import failed before a transcript was ready.")
                      : QStringLiteral("Live capture stopped before a transcript was ready.");
}

} // namespace

MeetingPresentationSnapshot snapshot(const MeetingCaptureRecord& record, const QDateTime& now) {
    const std::optional<MeetingSummaryArtifact> summary = latestSummary(record);
    // Read once and used twice, for the transcript list and for the speaker ratios, so both
    // describe the same transcripts and the list is not decoded again.
    const QList<MeetingTranscriptArtifact> artifacts = record.transcriptArtifacts();

    MeetingPresentationSnapshot result;
    result.title = record.title;
    result.statusLabel = statusLabel(record);
    result.sourceLabel = sourceLabel(record);
    result.durationLabel = durationLabel(record);
    result.templateName = templateName(record);
    result.transcriptArtifacts = artifacts;
    result.transcriptPlaceholder = transcriptPlaceholder(record, now);
    result.hasSummary = summary.has_value();
    // A summary with empty text stays empty here; the placeholder stands for having no summary at
    // all. hasSummary lets a surface tell the placeholder from real text.
    result.summaryText = summary ? summary->summaryText : summaryPlaceholder.toString();
    if (summary) {
        result.actionItems = summary->actionItems;
        result.decisions = summary->decisions;
        result.risks = summary->risks;
        result.openQuestions = summary->openQuestions;
    }
    result.speakerRatios = computeSpeakerRatios(artifacts);
    result.participants = record.participants();
    result.structuredActionItems = record.actionItems();
    result.topics = record.topics();
    return result;
}

std::optional<MeetingSummaryArtifact> latestSummary(const MeetingCaptureRecord& record) {
    const QList<MeetingSummaryArtifact> summaries = record.summaryArtifacts();
    if (summaries.isEmpty()) {
        return std::nullopt;
    }
    // Latest means last in stored order, not newest by a date, so new summaries have to be
    // appended to be picked up here.
    return summaries.last();
}

QString statusLabel(const MeetingCaptureRecord& record) {
    // Checked first, because the status alone would read "Ready" and hide that something needs
    // attention.
    if (record.needsReview()) {
        return QStringLiteral("Needs review");
    }
    return statusLabel(record.status());
}

QString statusLabel(MeetingCaptureStatus status) {
    // The label is derived from the stored key, so changing a status's raw value also changes what
    // the user reads. Only the first character is touched: "ready" becomes "Ready".
    const QString rawValue = toRawValue(status);
    return rawValue.left(1).toUpper() + rawValue.mid(1);
}

QString sourceLabel(const MeetingCaptureRecord& record) {
    const QList<MeetingAssetKind> kinds = assetKinds(record);
    // The imported file wins over any track: a meeting holding both an imported file and a
    // microphone asset reads "Imported file".
    if (kinds.contains(MeetingAssetKind::importedFile)) {
        return QStringLiteral("Imported file");
    }
    if (kinds.contains(MeetingAssetKind::microphone) ||
        kinds.contains(MeetingAssetKind::systemAudio)) {
        return QStringLiteral("Live capture");
    }
    return QStringLiteral("Meeting");
}

std::optional<QString> durationLabel(const MeetingCaptureRecord& record) {
    if (!record.startedAt || !record.endedAt) {
        return std::nullopt;
    }
    // Milliseconds to seconds: a start and end 725000 ms apart give 725.0, which is 12 minutes and
    // 5 seconds.
    const double seconds = double(record.startedAt->msecsTo(*record.endedAt)) / 1000.0;
    return RecordingDurationFormatter::format(seconds);
}

QString transcriptPlaceholder(const MeetingCaptureRecord& record, const QDateTime& now) {
    const bool isImported = assetKinds(record).contains(MeetingAssetKind::importedFile);
    const QString awaitingProcessing =
        QStringLiteral("Transcript will appear after capture is processed.");
    // Draft and ready leave the switch and share the empty-transcript text at the end. Without a
    // default case, a compiler can warn when a new status is not handled here.
    switch (record.status()) {
    case MeetingCaptureStatus::recording:
    case MeetingCaptureStatus::captured:
        return awaitingProcessing;
    case MeetingCaptureStatus::processing:
        return isImported
                   ? MeetingImportProgressPresentationSupport::processingPlaceholder(record, now)
                   : awaitingProcessing;
    case MeetingCaptureStatus::transcribing:
        return QStringLiteral("Transcribing audio tracks...");
    case MeetingCaptureStatus::summarizing:
        return QStringLiteral("Transcript ready. Generating summary...");
    case MeetingCaptureStatus::failed:
        return failedPlaceholder(record, isImported);
    case MeetingCaptureStatus::draft:
    case MeetingCaptureStatus::ready:
        break;
    }
    return emptyTranscriptPlaceholder.toString();
}

QList<SpeakerRatio> computeSpeakerRatios(const QList<MeetingTranscriptArtifact>& artifacts) {
    // A lone transcript would always hold the whole share, which says nothing about who spoke how
    // much.
    if (artifacts.size() < 2) {
        return {};
    }
    QList<SpeakerRatio> ratios;
    ratios.reserve(artifacts.size());
    qint64 total = 0;
    for (const MeetingTranscriptArtifact& artifact : artifacts) {
        // Counts graphemes and not UTF-16 units, so an emoji or a letter with combining accents
        // does not weigh more than a plain letter.
        const qint64 count = UnicodeTextSupport::graphemeCount(artifact.text);
        // The share starts at 0.0 because the total is known only after the loop; the second loop
        // fills it in.
        ratios.append(SpeakerRatio{artifact.displayLabel(), 0.0, count});
        total += count;
    }
    // Guards the division below: with only empty transcripts it would be 0 by 0.
    if (total < 1) {
        return {};
    }
    for (SpeakerRatio& ratio : ratios) {
        // Counts of 30 and 10 give 0.75 and 0.25. An empty transcript beside a filled one keeps
        // its entry, with a share of 0.
        ratio.ratio = double(ratio.characterCount) / double(total);
    }
    return ratios;
}

} // namespace velmora::MeetingPresentationSupport
