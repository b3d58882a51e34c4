/*
 * Checks the transcript view from its placeholder and search through the raw text picker to
 * quality, diagnostics and reprocess cards. The fixture's show() turns artifacts into a record,
 * the record into a snapshot, and passes that to one view that is reused within a test. Results
 * are read back through shown() and texts(), which count visible widgets only. The display mode
 * belongs to the view and survives new content, so the order of show() calls and mode changes
 * matters.
 */
#include "MeetingDetailTestSupport.h"
#include "MeetingsTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Views/Meetings/Detail/MeetingCapsule.h"
#include "Velmora/Views/Meetings/Detail/MeetingTranscriptView.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessPlanner.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSupport.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::saveScreenshot;

// Googletest builds a new fixture for each test, so a raw mode set in one test does not reach the
// next. Within a test, repeated show() calls act on the same view.
class MeetingTranscriptViewTest : public testing::Test {
protected:
    // With the default arguments there is no search and no reprocess callback; the empty callback
    // is what leaves the reprocess buttons disabled.
    void show(const QList<MeetingTranscriptArtifact>& artifacts, const QString& search = {},
              MeetingTranscriptView::Reprocess reprocess = {}) {
        MeetingCaptureRecord record =
            test::meetingRecord(QStringLiteral("Imported call"), MeetingCaptureStatus::ready);
        record.setTranscriptArtifacts(artifacts);
        view.setContent(MeetingPresentationSupport::snapshot(record, test::meetingNow), search,
                        std::move(reprocess));
        test::showAtWidth(view, 720);
    }
    // Finds widgets by name and keeps the visible ones. isVisible() is also false when an ancestor
    // is hidden, so the view itself has to be on screen; an empty result can mean hidden as well
    // as absent.
    template <typename Widget>
    QList<Widget*> shown(const QString& name) const {
        QList<Widget*> found;
        for (Widget* widget : view.findChildren<Widget*>(name)) {
            if (widget->isVisible()) {
                found << widget;
            }
        }
        return found;
    }
    // The visible labels' texts in tree order, so comparing the list checks number, order and
    // wording together.
    QStringList texts(const QString& name) const {
        QStringList result;
        for (const QLabel* label : shown<QLabel>(name)) {
            result << label->text();
        }
        return result;
    }

    // Declared before the view so that the design scope is still there when the view is destroyed.
    const test::DesignSystemScope design;
    MeetingTranscriptView view;
};

TEST_F(MeetingTranscriptViewTest, PlaceholderNoMatchesAndSearchByTextOrLabel) {
    // With no transcript at all the placeholder wins over the search message, even though a search
    // text is set.
    show({}, QStringLiteral("anything"));
    EXPECT_EQ(texts(QStringLiteral("transcriptMessage")),
              QStringList{QStringLiteral("No transcript yet.")});
    EXPECT_TRUE(saveScreenshot(view, QStringLiteral("meeting-transcript-placeholder")));

    // The first artifact has a raw text that differs from the cleaned one, and the second has
    // none. That difference is what the search checks below depend on.
    const QList<MeetingTranscriptArtifact> artifacts{
        test::transcript(QStringLiteral("You"), QStringLiteral("We ship on Tuesday."),
                         QStringLiteral("we uh ship on tuesday")),
        test::transcript(QStringLiteral("Remote"), QStringLiteral("Pricing goes first.")),
    };
    show(artifacts, QStringLiteral("zebra"));
    EXPECT_EQ(texts(QStringLiteral("transcriptMessage")),
              QStringList{QStringLiteral("No matches for \"zebra\"")});
    // When the search leaves no card, there is nothing for the picker to switch, so it goes too.
    EXPECT_TRUE(shown<QWidget>(QStringLiteral("transcriptTextPicker")).isEmpty());
    EXPECT_TRUE(saveScreenshot(view, QStringLiteral("meeting-transcript-no-matches")));

    // The word "you" is in neither cleaned text, so the match must come from the label "You". It
    // also shows that case is ignored.
    show(artifacts, QStringLiteral("you"));
    EXPECT_EQ(texts(QStringLiteral("transcriptLabel")), QStringList{QStringLiteral("You")});
    // Whole card, not cut.
    EXPECT_EQ(texts(QStringLiteral("transcriptText")),
              QStringList{QStringLiteral("We ship on Tuesday.")});
    // Raw text alone never matches, also in raw mode.
    view.setTextDisplayMode(TranscriptTextDisplayMode::raw);
    show(artifacts, QStringLiteral("uh ship"));
    // The words "uh ship" stand only in the raw text. A single message means that no card matched,
    // although raw text is the one on display.
    EXPECT_EQ(texts(QStringLiteral("transcriptMessage")).size(), 1);
}

TEST_F(MeetingTranscriptViewTest, TheRawPickerSwitchesEveryCardAndFallsBackToCleanedText) {
    const QList<MeetingTranscriptArtifact> artifacts{
        test::transcript(QStringLiteral("You"), QStringLiteral("We ship on Tuesday."),
                         QStringLiteral("we uh ship on tuesday")),
        test::transcript(QStringLiteral("Remote"), QStringLiteral("Pricing goes first.")),
    };
    show(artifacts);
    ASSERT_EQ(shown<QWidget>(QStringLiteral("transcriptTextPicker")).size(), 1);
    // value(0) gives a null pointer for an empty list, where at(0) would assert, so a missing
    // segment is reported by the check below.
    auto* raw = shown<QAbstractButton>(QStringLiteral("transcriptTextSegment_raw")).value(0);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->text(), QStringLiteral("Raw transcript"));
    // A view that has not been touched starts with the cleaned text.
    EXPECT_TRUE(shown<QAbstractButton>(QStringLiteral("transcriptTextSegment_cleaned"))
                    .value(0)
                    ->isChecked());
    EXPECT_EQ(texts(QStringLiteral("transcriptText")),
              (QStringList{QStringLiteral("We ship on Tuesday."),
                           QStringLiteral("Pricing goes first.")}));
    raw->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.textDisplayMode(), TranscriptTextDisplayMode::raw);
    // The first card changes to its raw text. The second has no raw text and keeps its cleaned
    // one, so it does not turn blank.
    EXPECT_EQ(texts(QStringLiteral("transcriptText")),
              (QStringList{QStringLiteral("we uh ship on tuesday"),
                           QStringLiteral("Pricing goes first.")}));
    EXPECT_TRUE(saveScreenshot(view, QStringLiteral("meeting-transcript-raw")));

    // Raw equal to cleaned everywhere: no picker, the mode kept.
    show({test::transcript(QStringLiteral("You"), QStringLiteral("Same."),
                           QStringLiteral("Same."))});
    EXPECT_TRUE(shown<QWidget>(QStringLiteral("transcriptTextPicker")).isEmpty());
    // Hiding the picker must not reset the choice: the raw mode set by the click above is still in
    // force.
    EXPECT_EQ(view.textDisplayMode(), TranscriptTextDisplayMode::raw);
}

TEST_F(MeetingTranscriptViewTest, ImportedTranscriptWithDiagnosticsQualityAndRecommendations) {
    MeetingTranscriptArtifact imported =
        test::transcript(QString(), QStringLiteral("thanks thanks thanks thanks"));
    // Without a speaker label the card's heading has to come from the source role, which gives
    // "Imported file" below.
    imported.speakerLabel.reset();
    imported.sourceRole = MeetingTranscriptSourceRole::importedFile;
    imported.language = QStringLiteral("de");
    imported.qualityReport = {TranscriptQualityState::likelyBroken,
                              {{TranscriptionQualityIssueKind::repeatedLoop,
                                QStringLiteral("The same phrase repeats many times.")},
                               {TranscriptionQualityIssueKind::incompleteCapture,
                                QStringLiteral("The recording ends early.")}}};
    TranscriptionImportAudioDiagnostics diagnostics;
    // The fraction is dropped, not rounded: 75.9 seconds shows as 1:15, while rounding to 76 would
    // give 1:16.
    diagnostics.durationSeconds = 75.9;
    // A count of one also checks the singular "1 channel" in the summary line.
    diagnostics.channelCount = 1;
    diagnostics.sampleRate = 44100;
    diagnostics.warnings = {TranscriptionImportAudioWarning::longSilenceDetected,
                            TranscriptionImportAudioWarning::clippingDetected};
    imported.importDiagnostics = diagnostics;
    const TranscriptionReprocessRecommendation speechAware =
        test::recommendation(QStringLiteral("speech-aware"), QStringLiteral("Speech-aware pass"),
                             QStringLiteral("Skips long silences between turns."));
    const TranscriptionReprocessRecommendation left =
        test::recommendation(QStringLiteral("left"), QStringLiteral("Left channel"),
                             QStringLiteral("Uses the left channel only."));
    imported.reprocessRecommendations = {speechAware, left};

    show({imported});
    EXPECT_EQ(texts(QStringLiteral("transcriptLabel")),
              QStringList{QStringLiteral("Imported file")});
    EXPECT_EQ(texts(QStringLiteral("transcriptLanguage")), QStringList{QStringLiteral("DE")});
    // The state likelyBroken together with a repeated-loop issue gives this wording on the badge.
    EXPECT_EQ(shown<MeetingCapsule>(QStringLiteral("transcriptQualityBadge")).value(0)->labelText(),
              QStringLiteral("Likely repeated-loop failure"));
    EXPECT_EQ(texts(QStringLiteral("audioDiagnosticsSummary")),
              QStringList{QStringLiteral("1:15, 1 channel, 44100 Hz")});
    QStringList warnings;
    for (const VLSymbolLabel* row :
         shown<VLSymbolLabel>(QStringLiteral("audioDiagnosticsWarning"))) {
        warnings << row->text();
    }
    // The warnings keep the order in which the diagnostics list them.
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("Long silence was detected."),
                                     QStringLiteral("Clipping was detected.")}));
    QStringList issueSymbols;
    for (const VLSymbolLabel* row : shown<VLSymbolLabel>(QStringLiteral("qualityIssue"))) {
        issueSymbols << row->symbol();
    }
    // The symbol depends on the kind of issue: the loop gets "repeat" and the early end gets the
    // waveform with an exclamation mark.
    EXPECT_EQ(issueSymbols, (QStringList{QStringLiteral("repeat"),
                                         QStringLiteral("waveform.badge.exclamationmark")}));
    EXPECT_EQ(texts(QStringLiteral("reprocessDetail")),
              (QStringList{QStringLiteral("Skips long silences between turns."),
                           QStringLiteral("Uses the left channel only.")}));
    // There are two recommendations but one note, so the note belongs to the card and not to its
    // rows.
    EXPECT_EQ(texts(QStringLiteral("reprocessNote")),
              QStringList{QStringLiteral("Current transcript and summary stay visible until the "
                                         "replacement succeeds.")});
    // No callback: every button disabled.
    const QList<QAbstractButton*> buttons =
        shown<QAbstractButton>(QStringLiteral("reprocessButton"));
    // Guards the indexed access to both buttons.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons.at(0)->text(), QStringLiteral("Reprocess with Speech-aware pass"));
    EXPECT_FALSE(buttons.at(0)->isEnabled());
    EXPECT_FALSE(buttons.at(1)->isEnabled());
    EXPECT_TRUE(saveScreenshot(view, QStringLiteral("meeting-transcript-imported")));

    // Collects what the callback receives, so that number, artifact and recommendation can be
    // checked in one comparison.
    std::vector<std::pair<QUuid, QString>> requests;
    // The same artifact again, this time with a callback, which makes the buttons usable.
    show({imported}, {},
         [&](const MeetingTranscriptArtifact& artifact,
             const TranscriptionReprocessRecommendation& recommendation) {
             requests.emplace_back(artifact.id, recommendation.id());
         });
    // Index 1 is the second recommendation, "left". Clicking it shows that a button passes on its
    // own recommendation and not the first one. The visible-only lookup matters here, since the
    // earlier call had buttons of the same name.
    shown<QAbstractButton>(QStringLiteral("reprocessButton")).at(1)->click();
    EXPECT_EQ(requests,
              (std::vector<std::pair<QUuid, QString>>{{imported.id, QStringLiteral("left")}}));
    // Showing the artifact a second time replaces its card and does not add another.
    EXPECT_EQ(shown<QWidget>(QStringLiteral("transcriptCard")).size(), 1);
}

TEST_F(MeetingTranscriptViewTest, ReprocessCardSaysTheKeepsCurrentNoteOnce) {
    // A stereo call that looped with a silent channel gets all three local
    // passes, and each planned detail ends with the same sentence.
    MeetingTranscriptArtifact looped =
        test::transcript(QStringLiteral("You"), QStringLiteral("okay okay okay okay"));
    TranscriptionImportAudioDiagnostics stereo;
    stereo.durationSeconds = 40;
    stereo.channelCount = 2;
    stereo.sampleRate = 48000;
    stereo.warnings = {TranscriptionImportAudioWarning::silentChannelDetected};
    looped.importDiagnostics = stereo;
    // The recommendations come from the real planner instead of the test helper, so the detail
    // texts have the form the view receives from it.
    looped.reprocessRecommendations = TranscriptionReprocessPlanner::recommendations(
        {TranscriptQualityState::likelyBroken,
         {{TranscriptionQualityIssueKind::repeatedLoop, QStringLiteral("Loops.")}}},
        stereo, QStringLiteral("en"));
    // One pass for the current mix, one for the left channel and one for the right.
    ASSERT_EQ(looped.reprocessRecommendations.size(), 3);

    show({looped});
    const QString note = TranscriptionReprocessRecommendation::keepsCurrentNote.toString();
    QStringList cardTexts;
    // Takes every label inside the card, whatever its name, so a repeated note is found in a
    // detail row as well as in the note's own label.
    for (const QLabel* label : shown<QWidget>(QStringLiteral("transcriptReprocessCard"))
                                   .value(0)
                                   ->findChildren<QLabel*>()) {
        cardTexts << label->text();
    }
    // The texts are joined before counting, so occurrences inside longer sentences count too. If
    // the three details kept their closing sentence, the count would be above 1.
    EXPECT_EQ(cardTexts.join(QLatin1Char('\n')).count(note), 1)
        << cardTexts.join(u'|').toStdString();
    // These are the planned details without the shared closing sentence; the language code "en"
    // appears in them as "EN".
    EXPECT_EQ(texts(QStringLiteral("reprocessDetail")),
              (QStringList{QStringLiteral("Reprocess locally using EN, speech-aware segmentation, "
                                          "reset decoder context, and the current mix."),
                           QStringLiteral("Reprocess locally using EN, speech-aware segmentation, "
                                          "reset decoder context, and the left channel only."),
                           QStringLiteral("Reprocess locally using EN, speech-aware segmentation, "
                                          "reset decoder context, and the right channel only.")}));
    EXPECT_EQ(texts(QStringLiteral("reprocessNote")), QStringList{note});
    EXPECT_TRUE(saveScreenshot(view, QStringLiteral("meeting-transcript-reprocess-note-once")));
}

TEST_F(MeetingTranscriptViewTest, CardsLeaveOutWhatHasNothingToSay) {
    MeetingTranscriptArtifact partial =
        test::transcript(QStringLiteral("Remote"), QStringLiteral("Half a sentence"));
    partial.language.reset();
    // A partial state with an empty issue list: the badge has something to say, but a card that
    // lists issues would be empty.
    partial.qualityReport = {TranscriptQualityState::partial, {}};
    partial.importDiagnostics = TranscriptionImportAudioDiagnostics::unknown();
    MeetingTranscriptArtifact warnedOnly =
        test::transcript(QStringLiteral("File"), QStringLiteral("Quiet words"));
    // The values are as unknown as in the first artifact, and the added warning alone is what
    // makes the diagnostics card appear.
    warnedOnly.importDiagnostics = TranscriptionImportAudioDiagnostics::unknown().addingWarnings(
        {TranscriptionImportAudioWarning::lowVolumeDetected});
    show({partial, warnedOnly});
    // A badge without issues, no language, no card for unreadable diagnostics.
    EXPECT_EQ(shown<MeetingCapsule>(QStringLiteral("transcriptQualityBadge")).size(), 1);
    EXPECT_TRUE(shown<QWidget>(QStringLiteral("transcriptQualityCard")).isEmpty());
    // One entry for two cards: the first had its language reset, so this one belongs to the
    // second.
    EXPECT_EQ(texts(QStringLiteral("transcriptLanguage")), QStringList{QStringLiteral("EN")});
    // The single line comes from the artifact with the warning. Unknown values are written out as
    // zeros and "unknown sample rate" so that the warning still has a summary above it.
    EXPECT_EQ(texts(QStringLiteral("audioDiagnosticsSummary")),
              QStringList{QStringLiteral("0:00, 0 channels, unknown sample rate")});
    EXPECT_TRUE(shown<QWidget>(QStringLiteral("transcriptReprocessCard")).isEmpty());
}

} // namespace
} // namespace velmora
