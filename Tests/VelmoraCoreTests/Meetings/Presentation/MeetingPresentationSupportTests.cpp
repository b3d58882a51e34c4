/*
 * Checks how a stored meeting record is turned into the snapshot that a view displays. Small
 * builders create records, assets, transcripts and summaries, and each test sets only the fields
 * it is about. Two tests check the snapshot as a whole, with full data and with almost none. The
 * others take its parts one by one: status label, source label, transcript placeholder and speaker
 * ratios. Several write the raw status text directly, since that is what the record stores and it
 * can hold values the enum lacks.
 */
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSupport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace MeetingPresentationSupport;

const QDateTime start(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());

// The meeting has neither start nor end, so a test that needs a duration or an elapsed time must
// set them itself.
MeetingCaptureRecord meeting(MeetingCaptureStatus status,
                             std::optional<QString> failureReason = std::nullopt) {
    return MeetingCaptureRecord::make(QStringLiteral("Weekly sync"), start, std::nullopt,
                                      std::nullopt, status, failureReason, QString(), std::nullopt);
}

MeetingAsset asset(MeetingAssetKind kind) {
    return {QUuid::createUuid(), kind, QStringLiteral("/tmp/a.wav"), std::nullopt, start};
}

// A speaker's name can come from the speaker label, the source label or the role. The defaults
// leave all three without information, so a test names only the one it relies on.
MeetingTranscriptArtifact
transcript(const QString& text, std::optional<QString> speakerLabel = std::nullopt,
           const QString& sourceLabel = QString(),
           MeetingTranscriptSourceRole role = MeetingTranscriptSourceRole::unknown) {
    MeetingTranscriptArtifact result;
    result.id = QUuid::createUuid();
    result.text = text;
    result.speakerLabel = std::move(speakerLabel);
    result.sourceLabel = sourceLabel;
    result.sourceRole = role;
    result.createdAt = start;
    return result;
}

// The four lists are the same in every summary and only the text differs, so the text alone tells
// which summary was picked.
MeetingSummaryArtifact summary(const char* text) {
    return {QUuid::createUuid(),
            QString::fromUtf8(text),
            {QStringLiteral("act")},
            {QStringLiteral("decide")},
            {QStringLiteral("risk")},
            {QStringLiteral("ask")},
            start};
}

TEST(MeetingPresentationSupportTest, SnapshotPresentsTheRecordAndItsLatestSummary) {
    MeetingCaptureRecord record = meeting(MeetingCaptureStatus::ready);
    record.startedAt = start;
    // 12 * 60 + 5 is 725 seconds, which the snapshot shows as 12:05.
    record.endedAt = start.addSecs(12 * 60 + 5);
    record.setTemplateId(BuiltInMeetingTemplates::clientCall().id);
    record.setAssets({asset(MeetingAssetKind::microphone), asset(MeetingAssetKind::systemAudio)});
    // The texts have 3 and 7 characters, 10 in all, which gives the ratios 0.3 and 0.7 below. The
    // second transcript has no label, so its name, Remote/System, comes from its role. The list is
    // kept in a variable because each artifact gets a random id that the expected snapshot must
    // repeat.
    const QList<MeetingTranscriptArtifact> transcripts{
        transcript(QStringLiteral("abc"), QStringLiteral("You")),
        transcript(QStringLiteral("defghij"), std::nullopt, QString(),
                   MeetingTranscriptSourceRole::remoteSystem)};
    record.setTranscriptArtifacts(transcripts);
    // All three carry the same creation time, so the expected "third" shows that the last one in
    // the list wins.
    record.setSummaryArtifacts({summary("first"), summary("second"), summary("third")});
    const QList<MeetingParticipant> participants{
        MeetingParticipant::make(QUuid::createUuid(), QStringLiteral("Ana"), std::nullopt, true)};
    record.setParticipants(participants);
    const QList<MeetingTopic> topics{MeetingTopic::make(QUuid::createUuid(), QStringLiteral("X"))};
    record.setTopics(topics);

    // The transcript placeholder is filled in even though transcripts exist, so a view has to
    // check the list before showing it. The empty list between participants and topics stays empty
    // because the summary's "act" is reported only as a summary action item.
    const MeetingPresentationSnapshot expected{
        QStringLiteral("Weekly sync"),
        QStringLiteral("Ready"),
        QStringLiteral("Live capture"),
        QStringLiteral("12:05"),
        QStringLiteral("Client Call"),
        transcripts,
        QStringLiteral("No transcript yet."),
        true,
        QStringLiteral("third"),
        {QStringLiteral("act")},
        {QStringLiteral("decide")},
        {QStringLiteral("risk")},
        {QStringLiteral("ask")},
        {{QStringLiteral("You"), 0.3, 3}, {QStringLiteral("Remote/System"), 0.7, 7}},
        participants,
        {},
        topics,
    };
    EXPECT_EQ(snapshot(record, start), expected);
}

TEST(MeetingPresentationSupportTest, SnapshotWithoutSummaryOrTimesShowsPlaceholders) {
    MeetingCaptureRecord record = meeting(MeetingCaptureStatus::draft);
    record.startedAt = start;
    // A random id matches no known template, so the name is left out instead of being replaced by
    // a default.
    record.setTemplateId(QUuid::createUuid());
    const MeetingPresentationSnapshot result = snapshot(record, start);
    EXPECT_FALSE(result.hasSummary);
    EXPECT_EQ(result.summaryText, summaryPlaceholder.toString());
    EXPECT_TRUE(result.actionItems.isEmpty() && result.decisions.isEmpty() &&
                result.risks.isEmpty() && result.openQuestions.isEmpty());
    // The meeting has a start but no end, and the time passed to snapshot() does not stand in for
    // the end.
    EXPECT_EQ(result.durationLabel, std::nullopt);
    EXPECT_EQ(result.templateName, std::nullopt);
    EXPECT_EQ(result.sourceLabel, QStringLiteral("Meeting"));
    EXPECT_EQ(result.transcriptPlaceholder, QStringLiteral("No transcript yet."));
}

TEST(MeetingPresentationSupportTest, StatusAndSourceLabels) {
    struct Case {
        QString statusRawValue;
        std::optional<QString> failureReason;
        QString label;
    };
    // A reason turns only a ready meeting into "Needs review", and only if it is more than
    // whitespace; a failed one stays "Failed". Raw values are case sensitive, so "Ready" is not
    // recognised and reads as "Draft".
    const QList<Case> cases{
        {"ready", std::nullopt, "Ready"},
        {"ready", QStringLiteral(" \n "), "Ready"},
        {"ready", QStringLiteral("Summary failed"), "Needs review"},
        {"failed", QStringLiteral("Summary failed"), "Failed"},
        {"summarizing", std::nullopt, "Summarizing"},
        {"Ready", std::nullopt, "Draft"},
    };
    for (const Case& entry : cases) {
        MeetingCaptureRecord record = meeting(MeetingCaptureStatus::draft, entry.failureReason);
        // Overwrites the status set by the helper, because the enum could not express the
        // unrecognised spelling.
        record.statusRawValue = entry.statusRawValue;
        EXPECT_EQ(statusLabel(record), entry.label) << entry.statusRawValue.toStdString();
    }

    using Kind = MeetingAssetKind;
    // One live track is enough for "Live capture", but an imported file wins over a microphone
    // track beside it. A mixed output says nothing about the origin and reads like no assets at
    // all.
    const QList<std::pair<QList<Kind>, QString>> sources{
        {{}, "Meeting"},
        {{Kind::mixedOutput}, "Meeting"},
        {{Kind::systemAudio}, "Live capture"},
        {{Kind::microphone, Kind::importedFile}, "Imported file"},
    };
    for (const auto& [kinds, label] : sources) {
        MeetingCaptureRecord record = meeting(MeetingCaptureStatus::ready);
        QList<MeetingAsset> assets;
        for (const Kind kind : kinds) {
            assets.append(asset(kind));
        }
        record.setAssets(assets);
        EXPECT_EQ(sourceLabel(record), label) << label.toStdString();
    }
}

TEST(MeetingPresentationSupportTest, TranscriptPlaceholderFollowsTheStatus) {
    struct Case {
        QString statusRawValue;
        bool imported;
        std::optional<QString> failureReason;
        std::optional<double> secondsSinceStart;
        QString placeholder;
    };
    // Only an imported file shows elapsed time while processing; a live capture with a start 30 s
    // ago keeps the plain text. The import wording changes between 599.9 s and 600 s. For a failed
    // meeting the reason is shown untrimmed, and without one the text depends on whether the audio
    // was imported. A reason on a ready meeting is ignored here, and an unknown status reads like
    // a draft.
    const QList<Case> cases{
        {"draft", false, std::nullopt, std::nullopt, "No transcript yet."},
        {"recording", false, std::nullopt, std::nullopt,
         "Transcript will appear after capture is processed."},
        {"processing", false, std::nullopt, 30,
         "Transcript will appear after capture is processed."},
        {"processing", true, std::nullopt, std::nullopt,
         "Importing and transcribing the meeting file..."},
        {"processing", true, std::nullopt, 0.4,
         "Importing and transcribing the meeting file. Elapsed: 1 sec."},
        {"processing", true, std::nullopt, 599.9,
         "Importing and transcribing the meeting file. Elapsed: 9 min."},
        {"processing", true, std::nullopt, 600,
         "Import has been processing for 10 min. This is taking longer than expected; cancel if "
         "needed and retry from the preserved source audio."},
        {"processing", true, std::nullopt, 3900,
         "Import has been processing for 1h 5m. This is taking longer than expected; cancel if "
         "needed and retry from the preserved source audio."},
        {"transcribing", false, std::nullopt, std::nullopt, "Transcribing audio tracks..."},
        {"summarizing", false, std::nullopt, std::nullopt,
         "Transcript ready. Generating summary..."},
        {"failed", true, QStringLiteral(" Disk full "), std::nullopt, " Disk full "},
        {"failed", true, std::nullopt, std::nullopt,
         "Import failed before a transcript was ready."},
        {"failed", false, std::nullopt, std::nullopt,
         "Live capture stopped before a transcript was ready."},
        {"ready", false, QStringLiteral("Summary failed"), std::nullopt, "No transcript yet."},
        {"unknown", false, std::nullopt, std::nullopt, "No transcript yet."},
    };
    // Any time would do as the reference, because each start is counted back from it.
    const QDateTime now = start.addSecs(7200);
    for (const Case& entry : cases) {
        MeetingCaptureRecord record = meeting(MeetingCaptureStatus::draft, entry.failureReason);
        record.statusRawValue = entry.statusRawValue;
        record.setAssets({asset(entry.imported ? MeetingAssetKind::importedFile
                                               : MeetingAssetKind::microphone)});
        // Cases without a value leave the start unset, which is how the import text without an
        // elapsed time is reached.
        if (entry.secondsSinceStart) {
            record.startedAt = now.addMSecs(-qint64(*entry.secondsSinceStart * 1000));
        }
        EXPECT_EQ(transcriptPlaceholder(record, now), entry.placeholder)
            << entry.placeholder.toStdString();
    }
}

TEST(MeetingPresentationSupportTest, SpeakerRatiosShareTheCharactersOfTwoOrMoreTranscripts) {
    using Role = MeetingTranscriptSourceRole;
    struct Case {
        const char* name;
        QList<MeetingTranscriptArtifact> transcripts;
        QList<SpeakerRatio> ratios;
    };
    // One transcript gives no ratios, and neither do two empty ones, where the total to divide by
    // would be 0. In the last case the joined family emoji counts as 1 and "ab " as 3 with its
    // space, so the shares are 1/4 and 3/4. A blank speaker label falls back to the trimmed source
    // label, then to the role. Equal labels are not merged, and an empty transcript keeps its
    // entry with ratio 0.
    const QList<Case> cases{
        {"one transcript", {transcript(QStringLiteral("hello"))}, {}},
        {"two empty transcripts", {transcript(QString()), transcript(QString())}, {}},
        {"three and seven characters",
         {transcript(QStringLiteral("abc"), QStringLiteral("You")),
          transcript(QStringLiteral("defghij"), QStringLiteral("Remote/System"))},
         {{QStringLiteral("You"), 0.3, 3}, {QStringLiteral("Remote/System"), 0.7, 7}}},
        {"an emoji is one character; labels fall back",
         {transcript(QStringLiteral("👩‍👩‍👧"), QStringLiteral("  "),
                     QStringLiteral(" Desk ")),
          transcript(QStringLiteral("ab "), QStringLiteral(" "), QString(), Role::you),
          transcript(QString(), std::nullopt, QString(), Role::you)},
         {{QStringLiteral("Desk"), 0.25, 1},
          {QStringLiteral("You"), 0.75, 3},
          {QStringLiteral("You"), 0.0, 0}}},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(computeSpeakerRatios(entry.transcripts), entry.ratios) << entry.name;
    }
}

} // namespace
} // namespace velmora
