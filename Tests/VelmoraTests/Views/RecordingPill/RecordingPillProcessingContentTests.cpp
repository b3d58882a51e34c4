/*
 * Drives a real recording pill view through an AppState on a manual clock and checks what it shows
 * while a recording is captured, closed, transcribed and polished. The first test feeds the status
 * rules directly; the others change the state or click the pill's own buttons, then read the
 * labels, icons and sizes of the content on display. The fixture's style string picks the panel or
 * the notch layout. Content references are held across state changes, so the same widget has to
 * update in place. Along the way, screenshots are saved of the main looks.
 */
#include "Design/ComponentTestSupport.h"
#include "Models/AppStateHarness.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/RecordingPill/RecordingPillInlineStatus.h"
#include "Velmora/Views/RecordingPill/RecordingPillNotchProcessingContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillNotchRecordingContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillPausedContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillProcessingContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillProcessingStatus.h"
#include "Velmora/Views/RecordingPill/RecordingPillRoundButton.h"
#include "Velmora/Views/RecordingPill/RecordingPillSpinner.h"
#include "Velmora/Views/RecordingPill/RecordingPillTextPreview.h"
#include "Velmora/Views/RecordingPill/RecordingPillView.h"
#include "Velmora/Views/RecordingPill/WaveformView.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using std::chrono::seconds;
using Phase = RecordingPillPhase;

// The table runs from strongest to weakest source for the subtitle: closing the capture beats the
// notice, the notice beats the workflow's stage, and "Processing audio" is left when none of them
// has something new to say. A stage that matches the label apart from case and trailing dots
// counts as nothing new, while "Transcribing file…" adds a word and is shown.
TEST(RecordingPillProcessingStatus, SubtitleAndIndicatorByPriority) {
    struct Case {
        RecordingPillProcessingStatus::Inputs inputs;
        const char* subtitle;
        const char* symbol;
    };
    const QString notice = QStringLiteral("Using the local model instead.");
    const QString stage = QStringLiteral("Transcribing with Base");
    const Case cases[] = {
        {{Phase::finishingRecording, true, notice, stage, false},
         "Closing audio capture",
         "stop.circle"},
        {{Phase::transcribing, false, notice, stage, false},
         "Using the local model instead.",
         "waveform.and.magnifyingglass"},
        {{Phase::transcribing, false, std::nullopt, stage, false},
         "Transcribing with Base",
         "waveform.and.magnifyingglass"},
        {{Phase::polishing, false, std::nullopt, std::nullopt, true},
         "Processing audio",
         "wand.and.stars"},
        // The workflow's stage only says the label again: not twice.
        {{Phase::transcribing, false, std::nullopt, QStringLiteral("Transcribing…"), false,
          QStringLiteral("Transcribing")},
         "Processing audio",
         "waveform.and.magnifyingglass"},
        {{Phase::transcribing, false, std::nullopt, QStringLiteral("transcribing..."), false,
          QStringLiteral("Transcribing")},
         "Processing audio",
         "waveform.and.magnifyingglass"},
        {{Phase::transcribing, false, std::nullopt, QStringLiteral("Transcribing file…"), false,
          QStringLiteral("Transcribing")},
         "Transcribing file…",
         "waveform.and.magnifyingglass"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.subtitle);
        const RecordingPillProcessingStatus status =
            RecordingPillProcessingStatus::make(example.inputs);
        EXPECT_EQ(status.subtitle, QString::fromUtf8(example.subtitle));
        EXPECT_EQ(status.indicatorSymbol, QString::fromLatin1(example.symbol));
        // The colour follows the enhancing flag, not the symbol or the subtitle.
        EXPECT_EQ(status.indicatorColor,
                  example.inputs.isEnhancing ? VLColor::accent() : VLColor::processingBlue());
    }
}

class RecordingPillProcessingContentTests : public ::testing::Test {
protected:
    // The empty handler means a click on stop starts no workflow, so a test has to move the state
    // on to processing itself. The view is shown because its layout and visibility are under test.
    RecordingPillProcessingContentTests() {
        state.onStopRecording = [] {
        };
        view.resize(400, 200);
        view.show();
    }

    // Runs while the view member is being built. The callbacks capture the fixture and read its
    // members when called, so a test may change styleRaw after construction and still get the
    // other layout.
    RecordingPillView::Settings settings() {
        RecordingPillView::Settings result;
        result.clock = &harness.clock;
        result.revealFile = [](const std::filesystem::path&) {
        };
        result.displayStyleRaw = [this] {
            return styleRaw;
        };
        // With a limit of 120 seconds the timer's warning begins at 96, which is 80 percent.
        result.maxRecordingDuration = [] {
            return 120.0;
        };
        // Stands in for the window around the pill: the view takes the height it asks for, with
        // any fraction cut off.
        result.onContentHeightChange = [this](double height) {
            view.resize(400, static_cast<int>(height));
        };
        return result;
    }

    // Sets the start date before entering the recording state, because the timer reads it on that
    // change. Without a date the elapsed time would stay at zero until a later tick.
    void startRecording() {
        state.setRecordingState(RecordingState::starting());
        state.recordingStartDate() = harness.wallClock();
        state.setRecordingState(RecordingState::recording());
    }

    // Pending layout and paint events are handled first, so the picture shows the state just set.
    void shoot(const QString& name) {
        QApplication::processEvents();
        dantrel::test::saveScreenshot(view, QStringLiteral("RecordingPill-") + name);
    }

    // The order of these members matters: the view comes last because it takes the state and
    // settings(), which reads the harness clock. It is also destroyed first, while everything its
    // callbacks use still exists.
    test::DesignSystemScope design;
    test::AppStateHarness harness;
    AppState& state = harness.makeState();
    QString styleRaw = QStringLiteral("panel");
    RecordingPillView view{state, settings()};
};

TEST_F(RecordingPillProcessingContentTests, PanelRowBecomesThePreviewOnceTextExists) {
    startRecording();
    state.setRecordingState(RecordingState::processing());
    // The reference stays in use to the end of the test; the status row and the preview both
    // belong to this one content.
    RecordingPillProcessingContent& content = *view.processingContent();
    EXPECT_EQ(view.currentContent(), &content);
    EXPECT_FALSE(content.showsPreview());
    EXPECT_EQ(content.statusRow()->icon(), QStringLiteral("waveform.and.magnifyingglass"));
    EXPECT_EQ(content.statusRow()->subtitle(), QStringLiteral("Processing audio"));
    EXPECT_EQ(content.statusRow()->cancelButton()->toolTip(),
              QStringLiteral("Cancel transcription"));
    shoot(QStringLiteral("processing"));
    // The workflow's own stage names the label again: said once.
    state.setProcessingStage(QStringLiteral("Transcribing…"));
    EXPECT_EQ(content.statusRow()->title(), QStringLiteral("Transcribing"));
    EXPECT_EQ(content.statusRow()->subtitle(), QStringLiteral("Processing audio"));
    shoot(QStringLiteral("processing-transcribing-stage"));

    // Raw text is what turns the row into a preview. The enhancing flag then changes the icon and
    // brings up the spinner, and clearing it below hides the spinner again.
    state.setRawTranscription(QStringLiteral("first draft of the words that were heard"));
    state.setIsEnhancing(true);
    state.setProcessingStage(QStringLiteral("Polishing"));
    EXPECT_TRUE(content.showsPreview());
    EXPECT_EQ(content.preview()->icon(), QStringLiteral("wand.and.stars"));
    EXPECT_EQ(content.preview()->titleLabel()->text(), QStringLiteral("Polishing"));
    EXPECT_TRUE(content.spinner()->isVisibleTo(&content));
    // 16 times 0.65 is 10.4, which gives a whole width of 10.
    EXPECT_EQ(content.spinner()->width(), 10); // 16 at 0.65
    EXPECT_EQ(view.pillHeight(), 132.0);
    shoot(QStringLiteral("processing-preview"));
    state.setIsEnhancing(false);
    EXPECT_FALSE(content.spinner()->isVisibleTo(&content));
}

// A recording of no length is dropped on the first click and the state goes straight to idle. One
// of 45 seconds stays in processing and raises the discard question instead.
TEST_F(RecordingPillProcessingContentTests, CancelAsksFirstOnlyForLongRecordings) {
    startRecording();
    state.setRecordingState(RecordingState::processing());
    view.processingContent()->statusRow()->cancelButton()->click();
    EXPECT_EQ(state.recordingState(), RecordingState::idle());
    EXPECT_EQ(view.discardAlert(), nullptr);

    startRecording();
    // Moves the start back after startRecording() has set it to now, which makes the recording 45
    // seconds long without advancing the clock.
    state.recordingStartDate() = harness.wallClock().addSecs(-45);
    state.setRecordingState(RecordingState::processing());
    // With text present the preview is on show, so the click below goes through the preview's
    // cancel button and not the row's.
    state.setRawTranscription(QStringLiteral("some words"));
    view.processingContent()->previewCancelButton()->click();
    EXPECT_EQ(state.recordingState(), RecordingState::processing());
    EXPECT_NE(view.discardAlert(), nullptr);
    state.setShowCancelConfirmation(false);
}

// Walks one recording through the notch style in order: recording, paused, resumed, stop
// requested, processing, and then a new start. Each step builds on the state the previous one
// left.
TEST_F(RecordingPillProcessingContentTests, NotchLayoutsForEachPhase) {
    styleRaw = QStringLiteral("notch");
    view.resize(400, 132);
    startRecording();
    RecordingPillNotchRecordingContent& recording = *view.notchRecordingContent();
    EXPECT_EQ(view.currentContent(), &recording);
    EXPECT_EQ(recording.waveform()->size(), QSize(84, 12));
    EXPECT_FALSE(recording.partialTextLabel()->isVisibleTo(&recording));
    // 96 of 120 seconds is exactly the 80 percent mark, so the limit joins the text and the
    // accessible description carries the warning too.
    harness.clock.advance(seconds(96));
    EXPECT_EQ(recording.timerLabel()->text(), QStringLiteral("1:36/2:00"));
    EXPECT_EQ(recording.timerLabel()->accessibleDescription(),
              QStringLiteral("approaching time limit"));
    EXPECT_EQ(recording.timerLabel()->font().pixelSize(), 12);
    recording.setPartialText(QStringLiteral("partial words"));
    EXPECT_TRUE(recording.partialTextLabel()->isVisibleTo(&recording));
    shoot(QStringLiteral("notch-recording"));

    state.pauseRecording();
    EXPECT_EQ(view.currentContent(), view.notchPausedContent());
    EXPECT_EQ(view.notchPausedContent()->elapsedLabel()->font().pixelSize(), 12);
    EXPECT_EQ(view.notchPausedContent()->elapsedLabel()->text(), QStringLiteral("1:36"));
    shoot(QStringLiteral("notch-paused"));
    view.notchPausedContent()->resumeButton()->click();
    EXPECT_EQ(state.recordingState(), RecordingState::recording());

    // Since the stop handler does nothing, the state has not moved on yet. The pill shows the
    // closing phase at once on the strength of the stop request alone.
    view.notchRecordingContent()->stopButton()->click();
    RecordingPillNotchProcessingContent& processing = *view.notchProcessingContent();
    EXPECT_EQ(view.currentContent(), &processing);
    EXPECT_EQ(processing.secondRow()->fullText(), QStringLiteral("Closing audio capture"));
    EXPECT_EQ(processing.secondRow()->lineLimit(), 1);
    EXPECT_EQ(processing.indicatorSymbol(), QStringLiteral("stop.circle"));
    shoot(QStringLiteral("notch-finishing"));
    state.setRecordingState(RecordingState::processing());
    state.setRawTranscription(QStringLiteral("the raw words"));
    state.setIsEnhancing(true);
    // The raw text replaces the status in the second row and may take two lines, where the status
    // had one.
    EXPECT_EQ(processing.secondRow()->fullText(), QStringLiteral("the raw words"));
    EXPECT_EQ(processing.secondRow()->lineLimit(), 2);
    EXPECT_TRUE(processing.spinner()->isVisibleTo(&processing));
    // 16 times 0.7 is 11.2, which gives 11.
    EXPECT_EQ(processing.spinner()->width(), 11); // 16 at 0.7
    shoot(QStringLiteral("notch-processing"));

    // Starting looks the same in both styles.
    state.cancelRecording(true);
    state.setRecordingState(RecordingState::starting());
    EXPECT_EQ(view.currentContent(), view.startingContent());
    shoot(QStringLiteral("notch-starting"));
}

} // namespace
} // namespace velmora
