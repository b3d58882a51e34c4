/*
 * Drives the recording pill widget through real application state changes and a hand-advanced
 * clock, and checks which content it shows, its size, border, spoken text and menus. The fixture
 * stands in for the hosting window: it feeds the view settings through lambdas over its own
 * fields, counts the callbacks and resizes the view to the heights it reports. A test sets a
 * state, advances the clock and reads the view straight after, running the event loop only where
 * work is deferred, such as layout, prebuilding or deletion. The last two tests leave the fixture
 * aside and exercise the recording content directly.
 */
#include "Design/ComponentTestSupport.h"
#include "Models/AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/RecordingPill/DantrelStateBeam.h"
#include "Velmora/Views/RecordingPill/RecordingPillCompleteContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillErrorContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillInlineStatus.h"
#include "Velmora/Views/RecordingPill/RecordingPillNotchCompleteContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillPausedContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillProcessingContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillRecordingContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillRoundButton.h"
#include "Velmora/Views/RecordingPill/RecordingPillSlideEffect.h"
#include "Velmora/Views/RecordingPill/RecordingPillTimer.h"
#include "Velmora/Views/RecordingPill/RecordingPillView.h"
#include "Velmora/Views/RecordingPill/WaveformView.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A pill over a real application state, sized as its window would be.
class RecordingPillViewTests : public ::testing::Test {
protected:
    // The stop callback only counts. The application state stays in recording after a stop, so a
    // test can look at the view between the click and the workflow's next state, which it then
    // sets itself.
    RecordingPillViewTests() {
        state.onStopRecording = [this] {
            ++stopCalls;
        };
        // Gives the view its starting height by hand, since the height callback resizes it only
        // when it reports a change. The fraction is dropped by the cast.
        view.resize(view.width(), static_cast<int>(view.contentHeight()));
    }

    // Runs while the view member is being initialised, so it must touch only fields declared above
    // that member. The lambdas capture the fixture and read its fields at call time, which lets a
    // test change the style or the limit after the view exists.
    RecordingPillView::Settings settings() {
        RecordingPillView::Settings result;
        // The view and the state harness share one clock, so advancing it moves the displayed time
        // without real waiting.
        result.clock = &harness.clock;
        result.revealFile = [](const std::filesystem::path&) {
        };
        result.displayStyleRaw = [this] {
            return styleRaw;
        };
        result.maxRecordingDuration = [this] {
            return maxDuration;
        };
        // Plays the window's part: it records the height, then resizes the view to it at the fixed
        // width of 392. Without the resize the pill would grow inside a view that stayed at its
        // old height.
        result.onContentHeightChange = [this](double height) {
            reportedHeights.push_back(height);
            view.resize(392, static_cast<int>(height));
        };
        result.onOpenSettings = [this] {
            ++settingsOpened;
        };
        result.onOpenHistory = [this] {
            ++libraryOpened;
        };
        return result;
    }

    // Walks through starting before recording, as a real take does, and sets the start date in
    // between so that elapsed time has its origin by the time the recording state is announced. It
    // is also called again within one test to begin another take.
    void startRecording() {
        state.setRecordingState(RecordingState::starting());
        state.recordingStartDate() = harness.wallClock();
        state.setRecordingState(RecordingState::recording());
    }

    // Pending layout and state updates are run first, so the picture shows the settled pill and
    // not the one before the last change.
    void shoot(const QString& name) {
        QApplication::processEvents();
        dantrel::test::saveScreenshot(view, QStringLiteral("RecordingPill-") + name);
    }

    test::DesignSystemScope design;
    test::AppStateHarness harness;
    // Bound to a state made by the harness, so the harness has to be declared before it.
    AppState& state = harness.makeState();
    QString styleRaw = QStringLiteral("panel");
    // Seconds. With 0 the timer shows the elapsed time alone, as in 0:12; a test that wants the
    // limit shown sets this before it starts recording.
    double maxDuration = 0;
    // Heights in the order they were reported, so back() is the size the window should have now.
    std::vector<double> reportedHeights;
    int stopCalls = 0;
    int settingsOpened = 0;
    int libraryOpened = 0;
    // Declared last on purpose. Its settings point at the clock and at the fields above, so these
    // must be constructed before it and destroyed after it; moving it up would hand it a state
    // reference that is not bound yet.
    RecordingPillView view{state, settings()};
};

TEST_F(RecordingPillViewTests, FollowsADictationThroughItsPhases) {
    view.resize(392, 200);
    view.show();
    EXPECT_EQ(view.currentContent(), nullptr); // idle: nothing drawn
    EXPECT_EQ(view.recordingAccessibilityValue(), QStringLiteral("Ready to record"));

    state.setRecordingState(RecordingState::starting());
    EXPECT_EQ(view.currentContent(), view.startingContent());
    EXPECT_EQ(view.startingContent()->title(), QStringLiteral("Starting…"));
    EXPECT_EQ(view.startingContent()->subtitle(), QStringLiteral("Preparing microphone"));
    EXPECT_EQ(view.borderColor(), VLColor::withOpacity(VLColor::primary(), 0.3));
    EXPECT_EQ(view.recordingAccessibilityValue(),
              QStringLiteral("Starting recording, preparing microphone"));
    shoot(QStringLiteral("starting"));

    state.recordingStartDate() = harness.wallClock();
    state.setRecordingState(RecordingState::recording());
    state.setAudioLevels({0.2F, 0.7F});
    harness.clock.advance(seconds(12));
    EXPECT_EQ(view.currentContent(), view.recordingContent());
    EXPECT_EQ(view.recordingContent()->timerLabel()->text(), QStringLiteral("0:12"));
    EXPECT_EQ(view.recordingAccessibilityValue(), QStringLiteral("Recording, 0:12"));
    EXPECT_EQ(view.pillHeight(), 40.0);
    EXPECT_EQ(view.recordingContent()->waveform()->height(), 20);
    shoot(QStringLiteral("recording"));

    state.pauseRecording();
    // Time spent paused does not count: 12 s recorded, 5 s paused and 1 s after resuming read 0:13
    // further down, not 0:18.
    harness.clock.advance(seconds(5));
    EXPECT_EQ(view.currentContent(), view.pausedContent());
    EXPECT_EQ(view.pausedContent()->elapsedLabel()->text(), QStringLiteral("0:12"));
    EXPECT_EQ(view.recordingAccessibilityValue(), QStringLiteral("Paused at 0:12"));
    EXPECT_EQ(view.borderColor(), VLColor::withOpacity(VLColor::warning(), 0.25));
    shoot(QStringLiteral("paused"));

    state.resumeRecording();
    harness.clock.advance(seconds(1));
    EXPECT_EQ(view.recordingContent()->timerLabel()->text(), QStringLiteral("0:13"));

    // Stop shows the closing of the recording before the workflow moves.
    view.recordingContent()->stopButton()->click();
    // The state is still recording here, because the fixture's callback only counted the click.
    // The switch to the processing content comes from the view's own stop request, which lasts
    // until the state really changes and is then cleared.
    EXPECT_EQ(stopCalls, 1);
    EXPECT_TRUE(view.stopRequested());
    EXPECT_EQ(view.currentContent(), view.processingContent());
    EXPECT_EQ(view.processingContent()->statusRow()->title(),
              QStringLiteral("Finishing recording"));
    EXPECT_EQ(view.processingContent()->statusRow()->subtitle(),
              QStringLiteral("Closing audio capture"));
    shoot(QStringLiteral("finishing"));

    state.setRecordingState(RecordingState::processing());
    EXPECT_FALSE(view.stopRequested());
    EXPECT_FALSE(view.timer().isRunning());
}

// Every widget keeps its style rules, so a content is built only when its
// style and state first need it, and shows the state it was built in.
TEST_F(RecordingPillViewTests, BuildsEachContentWhenItsStyleAndStateFirstNeedIt) {
    // Looks the widget up by object name among the view's children instead of calling the view's
    // accessors, so asking whether a content exists cannot be what builds it.
    const auto built = [this](const char* name) {
        return view.findChild<QWidget*>(QLatin1StringView(name)) != nullptr;
    };
    for (const char* name : {"startingContent", "recordingContent", "processingContent"}) {
        EXPECT_TRUE(built(name)) << name;
    }
    for (const char* name : {"pausedContent", "completeContent", "errorContent",
                             "notchRecordingContent", "notchProcessingContent"}) {
        EXPECT_FALSE(built(name)) << name;
    }

    startRecording();
    state.setRecordingState(RecordingState::processing());
    // Entering processing does not build the result content on the spot; one pass of the event
    // loop does, ahead of the complete state. Only the style in use is prepared, so the notch
    // version stays absent.
    EXPECT_FALSE(built("completeContent"));
    QCoreApplication::processEvents(); // while the engine transcribes
    EXPECT_TRUE(built("completeContent"));
    EXPECT_FALSE(built("notchCompleteContent"));

    state.setRecordingState(RecordingState::error(RecordingFailure::noSpeechDetected()));
    EXPECT_EQ(view.currentContent(), view.errorContent());
    EXPECT_EQ(view.errorContent()->objectName(), QStringLiteral("errorContent"));
    EXPECT_FALSE(built("pausedContent"));

    // The other style, built the moment it is shown, already reads the state.
    styleRaw = QStringLiteral("notch");
    // The panel's paused content was never needed, and pausing in the notch style must not create
    // it either. The notch content is first built after 7 s have passed, so its 0:07 shows that it
    // reads the current state on creation and does not wait for the next update.
    startRecording();
    harness.clock.advance(seconds(7));
    state.pauseRecording();
    EXPECT_EQ(view.currentContent(), view.notchPausedContent());
    EXPECT_EQ(view.notchPausedContent()->elapsedLabel()->text(), QStringLiteral("0:07"));
    EXPECT_FALSE(built("pausedContent"));
}

TEST_F(RecordingPillViewTests, WarnsNearTheLimitButNeverStops) {
    maxDuration = 120;
    startRecording();
    view.show();
    // The two checks bracket the point where the warning starts for a limit of 120 s: at 95 s the
    // label is the plain 1:35, and at 96 s, which is 80 percent of the limit, it becomes 1:36/2:00
    // with the warning colour and description.
    harness.clock.advance(seconds(95));
    EXPECT_EQ(view.recordingContent()->timerLabel()->text(), QStringLiteral("1:35"));
    EXPECT_TRUE(view.recordingContent()->timerLabel()->accessibleDescription().isEmpty());
    harness.clock.advance(seconds(1));
    EXPECT_EQ(view.recordingContent()->timerLabel()->text(), QStringLiteral("1:36/2:00"));
    EXPECT_EQ(view.recordingContent()->timerLabel()->accessibleDescription(),
              QStringLiteral("approaching time limit"));
    EXPECT_EQ(view.recordingContent()->timerLabel()->palette().color(QPalette::WindowText),
              VLColor::warning());
    shoot(QStringLiteral("limit"));
    // Brings the take to 156 s, well past the limit of 120 s, and the state is still recording:
    // the view warns but leaves stopping to others.
    harness.clock.advance(seconds(60));
    EXPECT_EQ(state.recordingState(), RecordingState::recording());

    // The paused row shows the time alone.
    state.pauseRecording();
    EXPECT_EQ(view.pausedContent()->elapsedLabel()->text(), QStringLiteral("2:36"));
}

TEST_F(RecordingPillViewTests, GrowsForTextAndReportsWholeHeights) {
    startRecording();
    view.show();
    EXPECT_EQ(view.contentHeight(), 108.0); // 24 + 40 + 44
    // The pill is inset by 40 on both sides, so 40 + 312 + 40 gives the window's width of 392, and
    // its top lies 24 below the window's edge.
    EXPECT_EQ(view.pillRect(), QRectF(40, 24, 312, 40));
    EXPECT_FALSE(reportedHeights.empty());
    EXPECT_EQ(reportedHeights.back(), 108.0);

    state.setEngineFallbackNotice(
        QStringLiteral("Using Whisper because the Parakeet model is missing."));
    EXPECT_TRUE(view.hasTextContent());
    // The text row raises the pill from 40 to 132 and leaves the margins alone, so the window
    // needs 24 + 132 + 44 = 200. The waveform shrinks from 20 to 14 in the taller layout.
    EXPECT_EQ(view.pillHeight(), 132.0);
    EXPECT_EQ(reportedHeights.back(), 200.0);
    EXPECT_EQ(view.recordingContent()->waveform()->height(), 14);
    EXPECT_TRUE(view.recordingContent()->noticeLabel()->isVisibleTo(view.recordingContent()));
    EXPECT_FALSE(view.recordingContent()->streamingLabel()->isVisibleTo(view.recordingContent()));
    shoot(QStringLiteral("notice"));

    // Clearing the notice has to report the smaller height too, or the window would keep the room
    // made for the text.
    state.setEngineFallbackNotice(std::nullopt);
    EXPECT_EQ(reportedHeights.back(), 108.0);
}

TEST_F(RecordingPillViewTests, StyleIsNotchOnlyForTheExactWord) {
    // Matching is by exact word: a capital letter, a trailing space or an empty value all fall
    // back to the panel style.
    const std::pair<const char*, RecordingDisplayStyle> cases[] = {
        {"notch", RecordingDisplayStyle::notch},  {"Notch", RecordingDisplayStyle::panel},
        {"", RecordingDisplayStyle::panel},       {"panel", RecordingDisplayStyle::panel},
        {"notch ", RecordingDisplayStyle::panel},
    };
    for (const auto& [raw, style] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(RecordingPillView::styleFromRaw(QString::fromUtf8(raw)), style);
    }

    styleRaw = QStringLiteral("notch");
    startRecording();
    EXPECT_EQ(view.cornerRadius(), 18.0);
    EXPECT_EQ(view.shadowRadius(), 8.0);
    EXPECT_EQ(view.pillHeight(), 42.0);
    const QRectF pill = view.pillRect();
    // A point half a pixel inside the top left corner belongs to the shape, so that corner is not
    // rounded. At the bottom, a point 1 in from both edges lies about 24 from the centre of an arc
    // of radius 18, hence outside it.
    EXPECT_TRUE(view.pillShape().contains(pill.topLeft() + QPointF(0.5, 0.5))); // square on top
    EXPECT_FALSE(view.pillShape().contains(pill.bottomLeft() + QPointF(1, -1)));
    styleRaw = QStringLiteral("panel");
    // No state change is needed between the two styles: the radius and the shape follow the raw
    // setting as soon as it is read again.
    EXPECT_EQ(view.cornerRadius(), 20.0);
    EXPECT_FALSE(view.pillShape().contains(view.pillRect().topLeft() + QPointF(1, 1)));
}

TEST_F(RecordingPillViewTests, TellsAssistiveTechnologyAboutErrorsAndResults) {
    state.setRecordingState(RecordingState::error(RecordingFailure::noSpeechDetected()));
    // Silence is treated as a mild outcome and keeps the neutral border, while a failed start
    // turns it to the error colour. The spoken value leads with a title and a colon in both cases.
    EXPECT_EQ(view.borderColor(), VLColor::withOpacity(VLColor::pillBorder(), 0.5));
    EXPECT_TRUE(
        view.recordingAccessibilityValue().startsWith(QStringLiteral("No speech detected: ")));
    state.setRecordingState(
        RecordingState::error(RecordingFailure::startFailed(QStringLiteral("busy"))));
    EXPECT_EQ(view.borderColor(), VLColor::withOpacity(VLColor::error(), 0.2));
    EXPECT_TRUE(
        view.recordingAccessibilityValue().startsWith(QStringLiteral("Transcription Failed: ")));

    state.setCompletionTitle(QStringLiteral("Pasted"));
    state.setCompletionDetail(QStringLiteral("Notes"));
    state.setLastTranscription(QStringLiteral("three small words"));
    state.setRecordingState(RecordingState::complete());
    // The spoken result joins the title, the word count of the last transcription and the detail:
    // "three small words" gives 3 words.
    EXPECT_EQ(view.recordingAccessibilityValue(), QStringLiteral("Pasted, 3 words, Notes"));
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Recording display"));
}

// A take the microphone's loss cut short says so beside the text, whole, in
// both styles and beside the clipboard's note; the mark is the clipboard's
// only when the text was only copied.
TEST_F(RecordingPillViewTests, ShowsTheMicrophonesLossWholeBesideTheResult) {
    const QString loss = QStringLiteral(
        "Recording stopped: the microphone went away. Dantrel kept what it heard (2.4 s).");
    const QString copied = QStringLiteral("Copied to clipboard. Press Ctrl+V to paste.");
    struct Case {
        const char* name;
        const char* style;
        bool onlyCopied;
    };
    for (const Case& row : {Case{"panel", "panel", false}, Case{"panel-copied", "panel", true},
                            Case{"notch", "notch", false}, Case{"notch-copied", "notch", true}}) {
        SCOPED_TRACE(row.name);
        styleRaw = QString::fromUtf8(row.style);
        // Going back to idle makes each row a fresh completion. The title, detail, text and note
        // are all set before the complete state, so the content is shown with them already in
        // place.
        state.setRecordingState(RecordingState::idle());
        state.setCompletionTitle(QStringLiteral("Pasted"));
        // The explicit optional gives both branches of the conditional a common type; a plain
        // QString and nullopt have none.
        state.setCompletionDetail(row.onlyCopied ? std::optional<QString>(copied) : std::nullopt);
        state.setLastTranscription(QStringLiteral("the first words before the microphone went"));
        state.setInterruptionNote(loss);
        state.setRecordingState(RecordingState::complete());
        view.show();
        shoot(QStringLiteral("microphone-loss-") + QString::fromUtf8(row.name));
        EXPECT_TRUE(view.recordingAccessibilityValue().contains(loss));
        // The two styles carry the message in different labels: the panel in its clipboard note,
        // the notch in its detail line. The figure in brackets stands at the very end of the
        // message, so finding it, with no ellipsis, shows that the text was not shortened.
        if (styleRaw == QLatin1StringView("panel")) {
            const VLTruncatedText* note = view.completeContent()->clipboardNote();
            EXPECT_TRUE(note->isVisibleTo(&view));
            EXPECT_FALSE(note->text().contains(u'\u2026')) << note->text().toStdString();
            EXPECT_TRUE(note->text().contains(QStringLiteral("(2.4 s)")));
        } else {
            const VLTruncatedText* detail = view.notchCompleteContent()->detailLabel();
            EXPECT_TRUE(detail->isVisibleTo(&view));
            EXPECT_FALSE(detail->text().contains(u'\u2026')) << detail->text().toStdString();
            EXPECT_TRUE(detail->text().contains(QStringLiteral("(2.4 s)")));
        }
        // Nothing of the pill is cut off by the window.
        EXPECT_LE(view.pillRect().bottom(), view.height());
    }
}

TEST_F(RecordingPillViewTests, ContextMenuAndHover) {
    // Nothing has been transcribed yet, so the menu holds just the two entries, at indexes 0 and
    // 1. Once there is a last transcription, a copy entry and a separator take those places, and
    // the menu has to be made anew to show them.
    std::unique_ptr<QMenu> menu = view.makeContextMenu();
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
        }
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Setup…"), QStringLiteral("Library")}));
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->trigger();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(libraryOpened, 1);

    state.setLastTranscription(QStringLiteral("hello there"));
    menu = view.makeContextMenu();
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Copy Last Transcription"));
    EXPECT_TRUE(menu->actions().at(1)->isSeparator());

    startRecording();
    view.show();
    QEnterEvent enter(QPointF(50, 30), QPointF(50, 30), QPointF(50, 30));
    // sendEvent delivers at once and does not take ownership, so the hover flag can be read on the
    // next line and the same stack event can be sent again below.
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(state.isPillHovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(state.isPillHovered());
    // Hovers once more so that the flag is true when the state changes; otherwise the earlier
    // leave event would already explain the cleared value.
    QApplication::sendEvent(&view, &enter);
    state.setRecordingState(RecordingState::processing());
    EXPECT_FALSE(state.isPillHovered()); // leaving the recording clears it
}

TEST_F(RecordingPillViewTests, StartingCancelForcesAndTheDiscardAlertAsks) {
    state.setRecordingState(RecordingState::starting());
    // No start date has been set in this test yet, so the question speaks of "a while". With a
    // date 96 s in the past it names the time, 1:36.
    EXPECT_EQ(view.discardMessage(),
              QStringLiteral("You've been recording for a while. Are you sure you want to "
                             "discard this recording?"));
    state.recordingStartDate() = harness.wallClock().addSecs(-96);
    EXPECT_EQ(view.discardMessage(),
              QStringLiteral("You've been recording for 1:36. Are you sure you want to "
                             "discard this recording?"));

    // Raising the flag in the state is enough to make the alert exist, and answering with Keep
    // Recording must lower it again, or state and view would disagree about an open question.
    state.setShowCancelConfirmation(true);
    ASSERT_NE(view.discardAlert(), nullptr);
    EXPECT_EQ(view.discardAlert()->windowTitle(), QStringLiteral("Discard Recording?"));
    const QList<QAbstractButton*> buttons = view.discardAlert()->buttons();
    const auto keep = std::find_if(buttons.begin(), buttons.end(), [](QAbstractButton* button) {
        return button->text() == QStringLiteral("Keep Recording");
    });
    ASSERT_NE(keep, buttons.end());
    (*keep)->click();
    EXPECT_FALSE(state.showCancelConfirmation());

    // Cancelling from the starting row takes effect with the one click: the state leaves starting
    // without a question being answered.
    view.startingContent()->cancelButton()->click();
    EXPECT_NE(state.recordingState(), RecordingState::starting());
}

// Escape raises the question over a long take; the Return that often
// follows it keeps the take, as does a second Escape.
TEST_F(RecordingPillViewTests, TheDiscardQuestionKeepsTheTakeUnlessDiscardIsChosen) {
    // Qt reports the main Return key and the keypad's Enter as two different keys, so both are
    // tried beside Escape.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        startRecording();
        harness.clock.advance(seconds(45));
        // Passing false asks first when the take is long enough, as it is at 45 s. Passing true,
        // at the end of the loop, drops the take without asking, so the next key starts with a new
        // one.
        state.cancelRecording(false);
        // The box may delete itself once answered. The guarded pointer turns null then, so the
        // wait below can test it without touching a dead object.
        const QPointer<QMessageBox> alert = view.discardAlert();
        ASSERT_FALSE(alert.isNull());
        alert->show();
        QApplication::processEvents();
        const QPushButton* keep = alert->defaultButton();
        ASSERT_NE(keep, nullptr);
        EXPECT_EQ(keep->text(), QStringLiteral("Keep Recording"));
        // Asks the box for its own focus widget, which does not depend on the window being active
        // on the test machine.
        EXPECT_EQ(alert->focusWidget(), keep);
        if (key == Qt::Key_Return) {
            EXPECT_TRUE(dantrel::test::saveScreenshot(
                *alert, QStringLiteral("RecordingPill-discard-question")));
        }

        QTest::keyClick(alert->focusWidget(), key);

        EXPECT_TRUE(runEventLoopUntil([&] { return alert.isNull() || !alert->isVisible(); }));
        // Deferred deletions are not run by ordinary event processing at this level, so they are
        // flushed by hand before the view is asked whether the alert is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(view.discardAlert(), nullptr);
        EXPECT_FALSE(state.showCancelConfirmation());
        EXPECT_EQ(state.recordingState(), RecordingState::recording());
        state.cancelRecording(true);
    }

    startRecording();
    harness.clock.advance(seconds(45));
    state.cancelRecording(false);
    ASSERT_NE(view.discardAlert(), nullptr);
    const QList<QAbstractButton*> buttons = view.discardAlert()->buttons();
    const auto discard = std::find_if(buttons.begin(), buttons.end(), [](QAbstractButton* button) {
        return button->text() == QStringLiteral("Discard");
    });
    ASSERT_NE(discard, buttons.end());
    (*discard)->click();
    EXPECT_EQ(state.recordingState(), RecordingState::idle());
}

TEST_F(RecordingPillViewTests, StartingRowShowsItsWholeSubtitleBesideAMiniCancel) {
    view.resize(392, 200);
    view.show();
    state.setRecordingState(RecordingState::starting());
    QApplication::processEvents();
    const RecordingPillInlineStatus& row = *view.startingContent();
    EXPECT_EQ(row.icon(), QStringLiteral("mic.badge.plus"));
    EXPECT_EQ(row.cancelButton()->property(VLStyleSheet::controlSizeProperty).toString(),
              QStringLiteral("mini"));
    EXPECT_LE(row.cancelButton()->height(), 22);
    // Reads the text as drawn and not the text as set, since only the drawn text shows whether
    // anything was shortened.
    EXPECT_EQ(row.subtitleLabel()->displayedText(), QStringLiteral("Preparing microphone"));

    // A subtitle longer than the row ends in an ellipsis instead of being cut.
    state.setRecordingState(RecordingState::processing());
    state.setProcessingStage(
        QStringLiteral("Using the local model because the cloud engine could not be reached"));
    QApplication::processEvents();
    EXPECT_TRUE(view.processingContent()->statusRow()->subtitleLabel()->displayedText().endsWith(
        QChar(0x2026)));
}

TEST(RecordingPillStreamingRow, RisesFromTheBottomEdge) {
    // The content takes the clock by reference, so the clock is declared first and outlives it.
    dantrel::test::ManualClock clock;
    RecordingPillRecordingContent content(40, clock, false);
    content.resize(312, 132);
    content.show();
    const RecordingPillSlideEffect& entrance = content.streamingEntrance();
    // The first argument is the whole text and the next two are its parts, "hello" and "there";
    // the last is empty here because there is no notice.
    content.setSecondRow(QStringLiteral("hello there"), QStringLiteral("hello"),
                         QStringLiteral("there"), std::nullopt);
    EXPECT_EQ(entrance.progress(), 0.0);
    EXPECT_GT(entrance.offset(30), 0.0);
    // 80 ms in, the entrance is under way; 280 ms in, it has finished and the row rests at offset
    // 0.
    clock.advance(milliseconds(80));
    EXPECT_GT(entrance.progress(), 0.0);
    EXPECT_LT(entrance.progress(), 1.0);
    clock.advance(milliseconds(200));
    EXPECT_EQ(entrance.progress(), 1.0);
    EXPECT_EQ(entrance.offset(30), 0.0);

    // New words in a row already shown do not replay the entrance.
    content.setSecondRow(QStringLiteral("hello there you"), QStringLiteral("hello there"),
                         QStringLiteral("you"), std::nullopt);
    EXPECT_EQ(entrance.progress(), 1.0);

    // Reduced motion: the row only fades in.
    RecordingPillRecordingContent still(40, clock, true);
    still.resize(312, 132);
    still.show();
    still.setSecondRow(QStringLiteral("hi"), QString(), QStringLiteral("hi"), std::nullopt);
    // Progress still begins at 0, so the fade has its full course, but the offset is 0 from the
    // start and the row does not move.
    EXPECT_EQ(still.streamingEntrance().progress(), 0.0);
    EXPECT_EQ(still.streamingEntrance().offset(30), 0.0);
}

TEST(RecordingPillStreamingText, CutsTheHeadSoTheNewestWordsStay) {
    QFont font;
    // A pixel size keeps the font independent of the screen's resolution, so the fit does not
    // change with the display's scaling in points.
    font.setPixelSize(11);
    const QString text = QStringLiteral("one two three four five six seven eight nine ten eleven "
                                        "twelve thirteen fourteen fifteen sixteen seventeen");
    const QString shown = RecordingPillRecordingContent::elidedAtHead(text, font, 120, 2);
    // Live text grows at its end, so the ellipsis replaces the oldest words and the last one,
    // "seventeen", must survive. Text that fits comes back unchanged, without an ellipsis.
    EXPECT_TRUE(shown.startsWith(QChar(0x2026)));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("seventeen")));
    EXPECT_EQ(RecordingPillRecordingContent::elidedAtHead(QStringLiteral("short"), font, 120, 2),
              QStringLiteral("short"));
}

} // namespace
} // namespace velmora
