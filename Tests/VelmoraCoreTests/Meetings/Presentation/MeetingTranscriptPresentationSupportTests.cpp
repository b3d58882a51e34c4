/*
 * Checks the functions that turn transcript cards, quality states and import audio diagnostics
 * into the text and flags a transcript view shows. The tests build their inputs in memory, share
 * no state and can run in any order. Where many inputs matter, a table is walked in a loop and
 * SCOPED_TRACE names the row that failed. Expected wording is spelled out in full, so a change of
 * wording in the presentation code has to be made here too.
 */
#include "VelmoraCore/Meetings/Presentation/MeetingTranscriptPresentationSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace meetingTranscriptPresentationSupportTests {

namespace Presentation = MeetingTranscriptPresentationSupport;

// An empty speaker becomes nullopt, not an empty label, so displayLabel() falls back to the role
// and gives "You". rawText stays nullopt unless passed, which keeps "no raw text" apart from "raw
// text equal to the text".
MeetingTranscriptArtifact artifact(const QString& speaker, const QString& text,
                                   std::optional<QString> rawText = std::nullopt) {
    MeetingTranscriptArtifact made;
    made.id = QUuid::createUuid();
    made.sourceRole = MeetingTranscriptSourceRole::you;
    made.speakerLabel = speaker.isEmpty() ? std::nullopt : std::optional(speaker);
    made.text = text;
    made.rawText = std::move(rawText);
    return made;
}

// Reduces the cards to their labels in order, so one list comparison shows both which cards were
// kept and whether their order held.
QStringList labels(const QList<MeetingTranscriptArtifact>& artifacts) {
    QStringList shown;
    for (const MeetingTranscriptArtifact& item : artifacts) {
        shown << item.displayLabel();
    }
    return shown;
}

TEST(MeetingTranscriptPresentationSupportTest, SearchKeepsWholeCardsByTextOrLabelNeverByRawText) {
    // The raw texts hold the fillers "uh" and "um", which appear in no text or label here, so a
    // search for them finds a card only if raw text is searched.
    const QList<MeetingTranscriptArtifact> artifacts{
        artifact(QStringLiteral("Maya"), QStringLiteral("Launch on Tuesday."),
                 QStringLiteral("launch on uh tuesday")),
        artifact(QString(), QStringLiteral("Pricing."), QStringLiteral("um pricing")),
        artifact(QStringLiteral("Jonas"), QStringLiteral("QA needs two days.")),
    };
    struct Case {
        const char* name;
        QString search;
        QStringList expected;
    };
    // A single blank is a real search: it occurs in "Launch on Tuesday." and "QA needs two days."
    // but not in "Pricing." or "You", so the middle card drops out. Likewise " pricing " keeps its
    // blanks and matches nothing, while a trimmed search would have found the middle card.
    const Case cases[] = {
        {"empty search keeps all in order",
         QString(),
         {QStringLiteral("Maya"), QStringLiteral("You"), QStringLiteral("Jonas")}},
        {"text, any case", QStringLiteral("TUESDAY"), {QStringLiteral("Maya")}},
        {"the role's label", QStringLiteral("you"), {QStringLiteral("You")}},
        {"the speaker's label", QStringLiteral("jon"), {QStringLiteral("Jonas")}},
        {"raw text only is not searched", QStringLiteral("uh tuesday"), {}},
        {"raw filler only", QStringLiteral("um"), {}},
        {"a blank filters", QStringLiteral(" "), {QStringLiteral("Maya"), QStringLiteral("Jonas")}},
        {"blanks around are kept", QStringLiteral(" pricing "), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labels(Presentation::filteredArtifacts(artifacts, c.search)), c.expected);
    }
    EXPECT_EQ(Presentation::noMatchesText(QStringLiteral("zebra")),
              QStringLiteral("No matches for \"zebra\""));
}

TEST(MeetingTranscriptPresentationSupportTest, RawToggleOnlyWhenSomeRawTextDiffers) {
    const MeetingTranscriptArtifact noRaw = artifact(QStringLiteral("A"), QStringLiteral("Same."));
    // Raw text that equals the cleaned text must not bring up the toggle, as switching would
    // change nothing on screen.
    const MeetingTranscriptArtifact sameRaw =
        artifact(QStringLiteral("B"), QStringLiteral("Same."), QStringLiteral("Same."));
    const MeetingTranscriptArtifact differentRaw =
        artifact(QStringLiteral("C"), QStringLiteral("Clean."), QStringLiteral("uh clean"));
    EXPECT_FALSE(Presentation::canShowRawTranscript({}));
    EXPECT_FALSE(Presentation::canShowRawTranscript({noRaw, sameRaw}));
    // One differing card is enough, even as the last of the list.
    EXPECT_TRUE(Presentation::canShowRawTranscript({noRaw, sameRaw, differentRaw}));

    EXPECT_EQ(Presentation::shownText(differentRaw, TranscriptTextDisplayMode::cleaned),
              QStringLiteral("Clean."));
    EXPECT_EQ(Presentation::shownText(differentRaw, TranscriptTextDisplayMode::raw),
              QStringLiteral("uh clean"));
    // Raw mode falls back to the cleaned text where there is no raw text.
    EXPECT_EQ(Presentation::shownText(noRaw, TranscriptTextDisplayMode::raw),
              QStringLiteral("Same."));
}

TEST(MeetingTranscriptPresentationSupportTest, QualityBadgesAndIssueSymbols) {
    // A good transcript has no badge at all: the result is nullopt, not an empty string.
    const std::pair<TranscriptQualityState, std::optional<QString>> badges[] = {
        {TranscriptQualityState::good, std::nullopt},
        {TranscriptQualityState::reviewRecommended, QStringLiteral("Review")},
        {TranscriptQualityState::lowConfidence, QStringLiteral("Low confidence")},
        {TranscriptQualityState::likelyBroken, QStringLiteral("Likely repeated-loop failure")},
        {TranscriptQualityState::incompleteCapture, QStringLiteral("Incomplete capture")},
        {TranscriptQualityState::partial, QStringLiteral("Partial")},
        {TranscriptQualityState::processingFailed, QStringLiteral("Failed")},
    };
    for (const auto& [state, text] : badges) {
        SCOPED_TRACE(toRawValue(state).toStdString());
        EXPECT_EQ(Presentation::qualityBadgeText(state), text);
    }
    EXPECT_EQ(Presentation::issueSymbol(TranscriptionQualityIssueKind::repeatedLoop),
              QStringLiteral("repeat"));
    EXPECT_EQ(Presentation::issueSymbol(TranscriptionQualityIssueKind::incompleteCapture),
              QStringLiteral("waveform.badge.exclamationmark"));
    EXPECT_EQ(Presentation::issueSymbol(TranscriptionQualityIssueKind::emptyTranscript),
              QStringLiteral("text.badge.xmark"));
}

TEST(MeetingTranscriptPresentationSupportTest, DiagnosticsSummaryLineAndWhenACardShows) {
    struct Case {
        double duration;
        qint64 channels;
        double rate;
        QString expected;
    };
    // The duration drops its fraction and counts minutes past the hour: 75.9 s is 1:15, not 1:16,
    // and 3725 s is 62 * 60 + 5, so 62:05. Only a count of 1 takes the singular "channel", so 0 is
    // plural. A rate of zero or below reads as unknown, and 48000.5 is shown without its fraction.
    const Case cases[] = {
        {75.9, 1, 44100.0, QStringLiteral("1:15, 1 channel, 44100 Hz")},
        {3725, 2, 48000.5, QStringLiteral("62:05, 2 channels, 48000 Hz")},
        {0, 0, 0, QStringLiteral("0:00, 0 channels, unknown sample rate")},
        {12, 6, -1, QStringLiteral("0:12, 6 channels, unknown sample rate")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        TranscriptionImportAudioDiagnostics diagnostics;
        diagnostics.durationSeconds = c.duration;
        diagnostics.channelCount = c.channels;
        diagnostics.sampleRate = c.rate;
        EXPECT_EQ(Presentation::audioDiagnosticsSummary(diagnostics), c.expected);
    }

    // A sample rate alone does not bring up the card, but the same diagnostics with one warning
    // added do.
    TranscriptionImportAudioDiagnostics unreadable = TranscriptionImportAudioDiagnostics::unknown();
    unreadable.sampleRate = 44100;
    EXPECT_FALSE(Presentation::showsAudioDiagnostics(unreadable));
    EXPECT_TRUE(Presentation::showsAudioDiagnostics(
        unreadable.addingWarnings({TranscriptionImportAudioWarning::clippingDetected})));
    // A channel count is enough by itself, with no warning and no duration or rate set by the
    // test.
    TranscriptionImportAudioDiagnostics channelsOnly;
    channelsOnly.channelCount = 1;
    EXPECT_TRUE(Presentation::showsAudioDiagnostics(channelsOnly));
}

TEST(MeetingTranscriptPresentationSupportTest, EveryImportWarningHasItsText) {
    EXPECT_EQ(Presentation::warningText(TranscriptionImportAudioWarning::lowSpeechCoverageDetected),
              QStringLiteral("Only a small part of the file looked speech-like; speech-aware "
                             "reprocess is safer."));
    EXPECT_EQ(
        Presentation::warningText(TranscriptionImportAudioWarning::stereoSourceWillBeMixedToMono),
        QStringLiteral("Stereo source was mixed to mono for this pass."));
    // Two warnings sharing a text would collapse into one here and leave the list shorter than the
    // number of warnings. Walking the whole array means a warning added to it is checked without
    // touching this test.
    QStringList texts;
    for (const TranscriptionImportAudioWarning warning : allTranscriptionImportAudioWarnings) {
        texts << Presentation::warningText(warning);
    }
    texts.removeDuplicates();
    EXPECT_EQ(texts.size(), static_cast<qsizetype>(allTranscriptionImportAudioWarnings.size()));
}

} // namespace meetingTranscriptPresentationSupportTests
} // namespace
} // namespace velmora
