// What the finished dictation says once its paste settled: the paste, or the
// copy it turned into, in the completion summary and the completion notice.

#include "AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Text/Insertion/TextInsertionFallbackReason.h"
#include "VelmoraCoreTests/Text/Insertion/ScriptedKeystrokeRoad.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace appStateDeliveryOutcomeTests {

using namespace std::chrono_literals;
using dantrel::test::RecordedNotification;
using dantrel::test::runEventLoopUntil;

// The application in front for each test unless it sets another, so it is also the target that
// dictate() captures.
const FrontmostAppContext textEditor{4242, QStringLiteral("org.gnome.TextEditor"),
                                     QStringLiteral("Text Editor"), std::nullopt};
// Dereferenced while the globals are set up, before any test runs, so this reason must have a
// detail for the user.
const QString noRoadDetail = *TextInsertionFallbackReason::noKeystrokeRoad().userFacingDetail();

// Delivers a dictation on the harness's own clock. dictate() leaves the paste queued, and the
// tests move the clock to let it settle, so they can look at the summary before and after the
// outcome.
class AppStateDeliveryOutcomeTest : public testing::Test {
protected:
    // With a road, the keystrokes go through it instead of being recorded.
    explicit AppStateDeliveryOutcomeTest(
        std::shared_ptr<test::ScriptedKeystrokeRoad> road = nullptr)
        : road_(std::move(road)) {
        // The road is handed over before makeState(), so that it is in place when the state is
        // built.
        if (road_) {
            harness_.useKeystrokeRoad(road_);
        }
        harness_.makeState();
        // The dictation ends with the application in the background and previews on, the setting
        // in which the tests below expect a notice that carries the dictated text.
        harness_.applicationActive = false;
        harness_.defaults->setBoolean(AppPreferencesKeys::notificationPreviewEnabled, true);
        harness_.frontmost(textEditor);
    }

    AppState& state() { return *harness_.state; }

    // A dictation whose target was captured at its start, delivered.
    void dictate(const QString& text) {
        // The target comes from whatever harness_.frontmost() was last given, so a test that wants
        // another one has to set it before calling dictate().
        state().outputTargetMemory().recordingOutputTarget() =
            state().outputTargetMemory().captureRecordingOutputTarget();
        state().setRecordingState(RecordingState::processing());
        state().dictationCompletion().completeStandardTranscription(
            {text, TranscriptionResult(text, std::nullopt, 1.0), true, false, std::nullopt,
             std::nullopt, false});
    }

    // The completion notices once `count` have come, oldest first.
    std::vector<RecordedNotification> completionNotices(std::size_t count) {
        const auto& calls = harness_.notificationService.notifyCalls();
        // Counted afresh on each pass of the wait below, because a notice may come only after the
        // event loop has run.
        const auto notices = [&] {
            std::vector<RecordedNotification> found;
            for (const RecordedNotification& call : calls) {
                if (call.summary == QStringLiteral("Transcription Complete")) {
                    found.push_back(call);
                }
            }
            return found;
        };
        // A timeout only records a failure and the notices found so far are still returned, so
        // callers assert the size before they index. Waiting for at least `count` lets a surplus
        // notice that has already come show up in that size.
        EXPECT_TRUE(runEventLoopUntil([&] { return notices().size() >= count; }));
        return notices();
    }

    test::AppStateHarness harness_;
    // Null in the plain fixture. AppStateDeliveryWaitTest uses it to play the desktop's answers.
    const std::shared_ptr<test::ScriptedKeystrokeRoad> road_;
};

TEST_F(AppStateDeliveryOutcomeTest, APasteThatWentOutStaysQueuedWithItsNotice) {
    dictate(QStringLiteral("Great to hear"));
    // Well past the 50 ms after which the other tests find the paste settled. The title keeps
    // saying "queued" even then.
    harness_.clock.advance(1s);

    ASSERT_EQ(harness_.keystrokes.size(), 1U);
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Insert queued · 3 words"));
    EXPECT_EQ(state().completionDetail(), CompletionSummary::pasteDetail);
    // A paste that went out has nothing to say about the clipboard, whereas the fallback details
    // in the tests below come back as the note unchanged.
    EXPECT_EQ(CompletionSummary::clipboardNote(state().completionDetail()), std::nullopt);
    const std::vector<RecordedNotification> notices = completionNotices(1);
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0].body, QStringLiteral("Great to hear"));
}

TEST_F(AppStateDeliveryOutcomeTest, APasteNoRoadCarriedSaysTheTextWasOnlyCopied) {
    // The attempt is still recorded in harness_.keystrokes, which is why one entry is expected
    // further down although nothing was pasted.
    harness_.pasteKeystrokesGoOut = false;
    dictate(QStringLiteral("Great to hear"));
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Insert queued · 3 words"));
    // Pending work gets its turn first, otherwise an empty list would not show that the notice is
    // being held back.
    test::AppStateHarness::settle();
    EXPECT_TRUE(harness_.notificationService.notifyCalls().empty())
        << "announced as complete before the paste went out";

    harness_.clock.advance(50ms);

    EXPECT_EQ(state().completionTitle(), QStringLiteral("Copied instead of pasted · 3 words"));
    EXPECT_EQ(state().completionDetail(), noRoadDetail);
    EXPECT_EQ(CompletionSummary::clipboardNote(state().completionDetail()), noRoadDetail);
    // A copy asks the user to do something, so it stays for eight seconds, against two for a paste
    // that went out.
    EXPECT_EQ(FeedbackDismissal::completionDelay(state().completionDetail()), 8s);
    ASSERT_EQ(harness_.keystrokes.size(), 1U);
    // The text recorded with the attempted keystroke has to remain on the pasteboard, as the user
    // now needs it for pasting by hand.
    EXPECT_EQ(harness_.pasteboard->string(), harness_.keystrokes[0].second);
    // The one notice is the copy's.
    const std::vector<RecordedNotification> notices = completionNotices(1);
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0].body, noRoadDetail + QStringLiteral("\nGreat to hear"));
}

TEST_F(AppStateDeliveryOutcomeTest, ACopyFromTheStartSaysSoInItsNotice) {
    // Written after the fixture built the state, so the setting has to take effect without a new
    // start.
    harness_.defaults->setBoolean(AppPreferencesKeys::clipboardOnly, true);
    dictate(QStringLiteral("Great to hear"));
    harness_.clock.advance(1s);

    // The title lacks "instead of pasted" because no paste was tried.
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Copied · 3 words"));
    const std::vector<RecordedNotification> notices = completionNotices(1);
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0].body,
              QStringLiteral("Copied to clipboard. Press Ctrl+V to paste it where you want.\n"
                             "Great to hear"));
}

TEST_F(AppStateDeliveryOutcomeTest, AnOutcomeForAnEarlierTranscriptionChangesNothing) {
    harness_.pasteKeystrokesGoOut = false;
    dictate(QStringLiteral("Great to hear"));
    // A newer transcription takes the dictation's place while its paste is still queued. The title
    // and detail set next are marks that a late outcome would overwrite.
    state().publishTranscription(QStringLiteral("From a file"),
                                 OnboardingCompletionSource::manualFileTranscription);
    state().setCompletionTitle(QStringLiteral("Copied · 3 words"));
    state().setCompletionDetail(std::nullopt);

    // Only now does the failed paste settle, and it belongs to the older text.
    harness_.clock.advance(1s);

    EXPECT_EQ(state().completionTitle(), QStringLiteral("Copied · 3 words"));
    EXPECT_EQ(state().completionDetail(), std::nullopt);
    // The summary is left alone, yet one completion notice still comes.
    EXPECT_EQ(completionNotices(1).size(), 1U);
}

TEST_F(AppStateDeliveryOutcomeTest, ACopiedCompletionStaysTheLongerWait) {
    harness_.pasteKeystrokesGoOut = false;
    dictate(QStringLiteral("Great to hear"));
    // Held rather than awaited, since the test itself has to move the clock that the dismissal
    // waits on.
    std::optional<QCoro::Task<>> dismissal;
    // The delay is worked out while the paste is still queued, so the dismissal has to lengthen
    // its wait when the copy replaces the paste.
    dismissal.emplace(state().feedbackDismissal().autoDismissCompletionStateIfNeeded(
        FeedbackDismissal::completionDelay(state().completionDetail())));

    // The copy shows from 50 ms on: eight seconds from then.
    for (auto passed = 0ms; passed < 8000ms; passed += 50ms) {
        harness_.clock.advance(50ms);
    }
    // 8000 ms have passed, but only 7950 of them since the copy showed at 50 ms, so the completion
    // must still be there.
    EXPECT_EQ(state().recordingState(), RecordingState::complete());
    for (auto passed = 0ms; passed < 400ms; passed += 50ms) {
        harness_.clock.advance(50ms);
    }
    // Now 8400 ms have passed, beyond the 8050 at which the copy's eight seconds end.
    EXPECT_EQ(state().recordingState(), RecordingState::idle());
}

// A desktop that cannot name the application in front (nothing seen at the
// start, nothing at delivery): the text goes to the focused window.
TEST_F(AppStateDeliveryOutcomeTest, ATargetNobodyCanNameIsPastedIntoTheFocusedWindow) {
    // Replaces the fixture's text editor before the target is captured, so both the start and the
    // delivery see no application.
    harness_.frontmost(std::nullopt);
    dictate(QStringLiteral("Great to hear"));
    // An unknown application still gives a target, one marked as unnamed. Without any target the
    // next line would dereference an empty optional.
    ASSERT_TRUE(state().outputTargetMemory().lastTranscriptionOutputTarget().has_value());
    EXPECT_TRUE(state().outputTargetMemory().lastTranscriptionOutputTarget()->isUnnamed());
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Insert queued · 3 words"));
    harness_.clock.advance(50ms);
    EXPECT_EQ(harness_.keystrokes.size(), 1U);
}

// A paste through a road whose desktop shows its dialog first.
class AppStateDeliveryWaitTest : public AppStateDeliveryOutcomeTest {
protected:
    AppStateDeliveryWaitTest() : AppStateDeliveryOutcomeTest(waitingRoad()) {}

    // Static because it runs for the base class's constructor argument, before this object's own
    // part exists.
    static std::shared_ptr<test::ScriptedKeystrokeRoad> waitingRoad() {
        auto made =
            std::make_shared<test::ScriptedKeystrokeRoad>(KeystrokeRoadKind::remoteDesktopPortal);
        // The road keeps the paste open until the test calls tell() or answer().
        made->answersLater = true;
        return made;
    }

    // Advances the clock in steps, as the event loop would see it.
    void wait(std::chrono::milliseconds span) {
        // A span that is not a multiple of 50 ms is rounded up to the next step. The spans used
        // below all divide evenly.
        for (auto passed = 0ms; passed < span; passed += 50ms) {
            harness_.clock.advance(50ms);
        }
    }
};

TEST_F(AppStateDeliveryWaitTest, TheCompletionWaitsForTheDesktopThenSaysWhatCameOfThePaste) {
    struct Case {
        const char* behaviour;
        KeystrokeRoad::Outcome answer;
        QString detail;
        // How long the completion stays once the desktop answered.
        std::chrono::milliseconds stays;
    };
    const Case cases[] = {
        {"allowed: the paste's own summary", KeystrokeRoad::Outcome::sent,
         CompletionSummary::pasteDetail, 2000ms},
        {"failed: the text is copied", KeystrokeRoad::Outcome::failed,
         *TextInsertionFallbackReason::remoteInputFailed().userFacingDetail(), 8000ms},
        {"refused: the text is copied", KeystrokeRoad::Outcome::refused,
         *TextInsertionFallbackReason::keystrokesRefused().userFacingDetail(), 8000ms},
    };
    // The cases share one state, so each pass has to end in idle before the next one dictates.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.behaviour);
        dictate(QStringLiteral("Great to hear"));
        std::optional<QCoro::Task<>> dismissal;
        dismissal.emplace(state().feedbackDismissal().autoDismissCompletionStateIfNeeded(
            FeedbackDismissal::completionDelay(state().completionDetail())));
        // Lets the queued paste reach the road, which then holds it.
        wait(50ms);
        ASSERT_TRUE(road_->isWaiting());

        // An interim word: the road goes on waiting, and answer() settles the paste later.
        road_->tell(KeystrokeRoad::Outcome::awaitingUser);
        EXPECT_EQ(state().completionDetail(), CompletionSummary::waitingDetail);
        EXPECT_EQ(CompletionSummary::clipboardNote(state().completionDetail()),
                  QStringLiteral("Waiting for your desktop to allow typing…"));
        EXPECT_EQ(harness_.pasteboard->string(), QStringLiteral("Great to hear"));
        // The pill stays for as long as the dialog is open.
        wait(20000ms);
        // Twenty seconds exceed both the two and the eight second delays, so the countdown cannot
        // have been running while the dialog was open.
        EXPECT_EQ(state().recordingState(), RecordingState::complete());

        road_->answer(testCase.answer);
        EXPECT_EQ(state().completionDetail(), testCase.detail);
        // The stay counts from the answer. For a sent paste the checks fall at 1800 ms, still
        // complete, and at 2400 ms, idle; for a copy at 7800 and 8400 ms.
        wait(testCase.stays - 200ms);
        EXPECT_EQ(state().recordingState(), RecordingState::complete());
        wait(600ms);
        EXPECT_EQ(state().recordingState(), RecordingState::idle());
    }
}

// A paste through the virtual keyboard, whose window lost the focus while
// its keys went out.
class AppStateUnconfirmedDeliveryTest : public AppStateDeliveryOutcomeTest {
protected:
    // This road is given its answer at once, so the test needs no tell() or answer().
    AppStateUnconfirmedDeliveryTest()
        : AppStateDeliveryOutcomeTest(std::make_shared<test::ScriptedKeystrokeRoad>(
              KeystrokeRoadKind::waylandVirtualKeyboard, true,
              KeystrokeRoad::Outcome::unconfirmed)) {}
};

TEST_F(AppStateUnconfirmedDeliveryTest, KeysNotSeenToArriveLeaveTheTextOnTheClipboardAndSaySo) {
    // Gives the clipboard restore something to put back, without which the last check could not
    // tell whether it ran.
    harness_.pasteboard->setString(QStringLiteral("what was copied before"));
    dictate(QStringLiteral("Great to hear"));
    harness_.clock.advance(50ms);

    const QString focusMoved =
        QStringLiteral("Copied to clipboard because focus moved from the original app to another "
                       "app.");
    // Keys that may have gone astray are reported like a paste that failed, because the text
    // cannot be assumed to have arrived.
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Copied instead of pasted · 3 words"));
    EXPECT_EQ(state().completionDetail(), focusMoved);
    EXPECT_EQ(CompletionSummary::clipboardNote(state().completionDetail()), focusMoved);
    // Long after the restore would have come, the text is still there.
    harness_.clock.advance(3s);
    // A restore would have brought back "what was copied before".
    EXPECT_EQ(harness_.pasteboard->string(), QStringLiteral("Great to hear"));
}

} // namespace appStateDeliveryOutcomeTests
} // namespace
} // namespace velmora
