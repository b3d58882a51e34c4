/*
 * Runs finished dictations through AppState's completion path on a test harness and checks what
 * comes out: published text and titles, pasteboard, keystrokes, running notes, notices and stored
 * records. The fixture builds the state with a text editor in front; most tests then call
 * complete(), which sets the output target, moves the state to processing and hands over the
 * request. Keystrokes go out on the harness's clock, so a test advances that clock before it looks
 * for them. Notices travel over a bus and are read through noticesSoFar(), which waits for a
 * marker sent last.
 */
#include "AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {
namespace appStateOutputTests {

using namespace std::chrono_literals;
using dantrel::test::LogCapture;
using dantrel::test::RecordedNotification;
using dantrel::test::runEventLoopUntil;
using Keys = AppPreferencesKeys;

const QString logCategory = QStringLiteral("com.dantrel.AppState");
// Has to differ from the body of every real notice, because noticesSoFar() both waits for this
// text and drops the calls that carry it.
const QString markerMessage = QStringLiteral("marker");

// The application the fixture puts in front. Its display name comes back in user-visible text: the
// copy made for a recording without a target says that focus moved to "Text Editor".
const FrontmostAppContext textEditor{4242, QStringLiteral("org.gnome.TextEditor"),
                                     QStringLiteral("Text Editor"), QStringLiteral("notes.txt")};
// Built from the same context that is in front, so a dictation aimed at it finds its target still
// focused and is pasted. It must stay below textEditor: globals in one source file are initialised
// in the order they are declared.
const TextInsertionTargetSnapshot textEditorTarget =
    TextInsertionTargetSnapshot::fromFrontmostApp(textEditor);

// Matches the start of a message, not the whole, so a test can leave out a tail that varies, such
// as the reason after "Running notes append failed:". The message type has to match exactly.
bool logged(const LogCapture& log, QtMsgType type, const QString& text) {
    for (const auto& [messageType, message] : log.messages()) {
        if (messageType == type && message.startsWith(text)) {
            return true;
        }
    }
    return false;
}

// The default duration tells rounding from storage: 2.26 appears as "2.3s" in the log line, while
// the stored record must still hold 2.26.
TranscriptionResult resultOf(const QString& text, double duration = 2.26) {
    TranscriptionResult result(text, QStringLiteral("en"), duration);
    // Set so that a test can see the quality state carried from the result into the stored record.
    result.qualityReport.state = TranscriptQualityState::reviewRecommended;
    return result;
}

class AppStateOutputTest : public testing::Test {
protected:
    // The text before the caret stops in the middle of a sentence. That is why inserted text
    // starts in lower case: "Great to hear" is delivered as "great to hear".
    AppStateOutputTest() {
        harness_.makeState();
        harness_.frontmost(textEditor, QStringLiteral("Dear Sam, thanks for"));
    }

    // Looks the state up on each call, so it follows a state the harness replaces. It must not be
    // called once harness_.state has been reset.
    AppState& state() { return *harness_.state; }

    // A standard dictation that started in the text editor.
    void complete(const QString& text, bool autoPaste = true, bool submit = false,
                  std::optional<QString> audio = std::nullopt, bool aiEnhanced = false) {
        // Has to be set anew for each dictation, since a completion clears the recording target.
        // The remembered last target is a separate value and survives.
        state().outputTargetMemory().recordingOutputTarget() = textEditorTarget;
        state().setProcessingStage(AppState::transcribingStage);
        state().setRecordingState(RecordingState::processing());
        // The text is passed twice, as the output and inside the result. With both equal, the
        // record is expected to hold no separate raw text.
        state().dictationCompletion().completeStandardTranscription(
            {text, resultOf(text), autoPaste, submit, std::move(audio), QStringLiteral("Voice"),
             aiEnhanced});
    }

    // Every notice posted so far, known once a marker sent after them has
    // arrived: the bus keeps one sender's calls in order.
    std::vector<RecordedNotification> noticesSoFar() {
        harness_.notifications->sendError(markerMessage);
        // Bound by reference because the wait below has to see calls that are recorded while the
        // event loop runs.
        const auto& calls = harness_.notificationService.notifyCalls();
        // EXPECT and not ASSERT, because a fatal assertion can only return from a void function.
        // If the wait times out, the test is marked failed and the notices recorded up to then are
        // still returned.
        EXPECT_TRUE(runEventLoopUntil(
            [&] { return !calls.empty() && calls.back().body == markerMessage; }));
        std::vector<RecordedNotification> notices;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(notices),
                     [](const RecordedNotification& call) { return call.body != markerMessage; });
        return notices;
    }

    QString runningNotesFile() const {
        return QString::fromStdString(
            harness_.runningNotes->defaultFileURL(RunningNotesFormat::markdown).string());
    }

    // GoogleTest constructs a new fixture for each test, so settings, records and keystrokes don't
    // carry over between tests. They do carry over between the rounds of a loop inside one test.
    test::AppStateHarness harness_;
};

TEST_F(AppStateOutputTest, ADictationIsPublishedSavedAndPastedIntoItsTarget) {
    const LogCapture log(logCategory);
    complete(QStringLiteral("Great to hear"), true, false, QStringLiteral("kept.wav"), true);
    // Read before the test advances the clock, as this is the moment the record's createdAt is
    // compared with at the end.
    const QDateTime completedAt = harness_.wallClock();

    EXPECT_EQ(state().lastTranscription(), QStringLiteral("Great to hear"));
    EXPECT_EQ(state().lastTranscriptionSource(), OnboardingCompletionSource::liveRecording);
    // Goes up by one with each published result: 1 after this first one, 2 once another has
    // followed it.
    EXPECT_EQ(state().transcriptionVersion(), 1);
    EXPECT_EQ(state().recordingState(), RecordingState::complete());
    EXPECT_EQ(state().processingStage(), std::nullopt);
    EXPECT_EQ(state().lastDetectedLanguage(), QStringLiteral("en"));
    EXPECT_EQ(harness_.sounds, std::vector{SoundEffect::processingComplete});
    EXPECT_EQ(harness_.diagnostics->count(DiagnosticsEvent::recordingCompleted), 1);
    // "Great to hear" has 5 + 1 + 2 + 1 + 4 = 13 characters, spaces included.
    EXPECT_TRUE(logged(log, QtInfoMsg,
                       QStringLiteral("Transcription complete: characters=13 duration=2.3s")));

    // The caret follows "thanks for": the pasted text goes on the sentence.
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Insert queued · 3 words"));
    EXPECT_EQ(state().completionDetail(), CompletionSummary::pasteDetail);
    // The pasteboard is filled before the clock moves, while the insert is still only queued.
    // Ctrl+V is looked for after 50 ms, when the text it pastes is already in place.
    EXPECT_EQ(harness_.pasteboard->string(), QStringLiteral("great to hear"));
    harness_.clock.advance(50ms);
    ASSERT_EQ(harness_.keystrokes.size(), 1U);
    EXPECT_EQ(harness_.keystrokes[0].first, QStringLiteral("Ctrl+V"));

    // The target is consumed by the delivery and remembered for a re-insert.
    EXPECT_EQ(state().outputTargetMemory().recordingOutputTarget(), std::nullopt);
    EXPECT_EQ(state().outputTargetMemory().lastTranscriptionOutputTarget(), textEditorTarget);

    // In front, nobody needs a notice.
    EXPECT_TRUE(noticesSoFar().empty());

    // The record, as the library file holds it: the text as dictated, the
    // enhancement not counted without a successful outcome.
    const QList<TranscriptionRecord> stored = harness_.storedRecords();
    ASSERT_EQ(stored.size(), 1);
    const TranscriptionRecord& record = stored.front();
    EXPECT_EQ(record.text, QStringLiteral("Great to hear"));
    EXPECT_EQ(record.rawText, std::nullopt);
    EXPECT_EQ(record.language, QStringLiteral("en"));
    EXPECT_DOUBLE_EQ(record.duration, 2.26);
    // Backend and model are compared with what the state reports, not with fixed names, so this
    // holds for whichever engine the harness selects.
    EXPECT_EQ(record.backend, displayName(state().selectedBackend()));
    EXPECT_EQ(record.modelName, state().currentFileTranscriptionModelName());
    EXPECT_EQ(record.audioFileIdentifier, QStringLiteral("kept.wav"));
    EXPECT_EQ(record.qualityState(), TranscriptQualityState::reviewRecommended);
    EXPECT_EQ(record.modeName, QStringLiteral("Voice"));
    EXPECT_FALSE(record.isAIEnhanced);
    EXPECT_EQ(record.createdAt, completedAt);
}

TEST_F(AppStateOutputTest, ASpokenSubmitPressesReturnAfterThePaste) {
    complete(QStringLiteral("Ship it."), true, true);
    // Paste and submit are separate steps on the clock: Ctrl+V is due after 50 ms and Return by a
    // further 80 ms. Their order matters, as a Return before the paste would submit the field
    // without the dictated text.
    harness_.clock.advance(50ms);
    harness_.clock.advance(80ms);
    ASSERT_EQ(harness_.keystrokes.size(), 2U);
    EXPECT_EQ(harness_.keystrokes[0].first, QStringLiteral("Ctrl+V"));
    EXPECT_EQ(harness_.keystrokes[1].first, QStringLiteral("Return"));
    EXPECT_EQ(harness_.keystrokes[1].second, QStringLiteral("ship it."));
}

// The record counts as enhanced only when the request says so and the last outcome is a full
// success. A local success is not enough, nor is a success left in the state when the request
// itself was not enhanced.
TEST_F(AppStateOutputTest, OnlyASuccessfulEnhancementMarksTheRecordEnhanced) {
    struct Case {
        bool aiEnhanced;
        std::optional<EnhancementOutcome::Case> outcome;
        bool stored;
    };
    const std::vector<Case> cases{
        {true, EnhancementOutcome::Case::success, true},
        {true, EnhancementOutcome::Case::localSuccess, false},
        {true, EnhancementOutcome::Case::skipped, false},
        {true, EnhancementOutcome::Case::failed, false},
        {true, std::nullopt, false},
        {false, EnhancementOutcome::Case::success, false},
    };
    for (const Case& example : cases) {
        // Set before complete(), which takes the outcome from the state and not from the request.
        // The null case clears what the previous round left there.
        state().setLastEnhancementOutcome(
            example.outcome ? std::optional(EnhancementOutcome{*example.outcome, {}})
                            : std::nullopt);
        complete(QStringLiteral("Case"), true, false, std::nullopt, example.aiEnhanced);
        // The rounds share one library and store the same text, so the check relies on the newest
        // record being at the front.
        const QList<TranscriptionRecord> stored = harness_.storedRecords();
        ASSERT_FALSE(stored.isEmpty());
        // On failure the message shows the outcome as a number, with -1 for no outcome.
        EXPECT_EQ(stored.front().isAIEnhanced, example.stored)
            << example.aiEnhanced << " " << (example.outcome ? int(*example.outcome) : -1);
    }
}

// Any one of three switches is enough to stop the paste. The text then keeps its capital, "Great
// to hear", because it isn't fitted to a caret position. Only the first row expects the log line:
// there the setting and the request both ask for a paste and the clipboard-only preference
// overrules them.
TEST_F(AppStateOutputTest, WithoutAutoPasteTheTextIsOnlyCopiedAsDictated) {
    struct Case {
        const char* name;
        bool clipboardOnly;
        bool autoPasteSetting;
        bool autoPasteArgument;
        bool logsCopyInstead;
    };
    const std::vector<Case> cases{
        {"clipboard only", true, true, true, true},
        {"auto-paste setting off", false, false, true, false},
        {"the mode does not paste", false, true, false, false},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        // Both preferences are written in every round, since values set by an earlier row would
        // otherwise still apply.
        harness_.defaults->setBoolean(Keys::clipboardOnly, example.clipboardOnly);
        harness_.defaults->setBoolean(Keys::autoPasteAfterTranscription, example.autoPasteSetting);
        harness_.keystrokes.clear();
        // A new capture for each round, so the line logged by the first row can't satisfy a later
        // one.
        const LogCapture log(logCategory);

        complete(QStringLiteral("Great to hear"), example.autoPasteArgument);
        // Far beyond the 50 ms a paste takes to go out, so a keystroke queued by mistake would
        // have shown up by now.
        harness_.clock.advance(1s);

        EXPECT_EQ(harness_.pasteboard->string(), QStringLiteral("Great to hear"));
        EXPECT_TRUE(harness_.keystrokes.empty());
        EXPECT_EQ(state().completionTitle(), QStringLiteral("Copied · 3 words"));
        EXPECT_EQ(state().completionDetail(),
                  QStringLiteral("Copied to clipboard. Press Ctrl+V to paste it where you want."));
        EXPECT_EQ(logged(log, QtInfoMsg,
                         QStringLiteral("Text copied to clipboard instead of auto-pasted")),
                  example.logsCopyInstead);
        EXPECT_EQ(state().outputTargetMemory().recordingOutputTarget(), std::nullopt);
    }
}

TEST_F(AppStateOutputTest, ARecordingWithoutTargetIsCopiedInsteadOfPasted) {
    // Goes round complete() because that helper always sets a recording target, and this case
    // needs none.
    state().setRecordingState(RecordingState::processing());
    state().dictationCompletion().completeStandardTranscription(
        {QStringLiteral("Great to hear"), resultOf(QStringLiteral("Great to hear")), true, false,
         std::nullopt, std::nullopt, false});
    harness_.clock.advance(1s);

    EXPECT_TRUE(harness_.keystrokes.empty());
    // Unlike a plain copy, this text is in lower case: an insert was asked for, so it was fitted
    // to the caret before the delivery turned into a copy.
    EXPECT_EQ(harness_.pasteboard->string(), QStringLiteral("great to hear"));
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Copied instead of pasted · 3 words"));
    EXPECT_EQ(state().completionDetail(),
              QStringLiteral("Copied to clipboard because focus moved from the original app to "
                             "Text Editor."));
    EXPECT_EQ(state().outputTargetMemory().lastTranscriptionOutputTarget(), std::nullopt);
    // A message the user has to act on stays for 8 s, against 2 s for the detail of a queued
    // insert.
    EXPECT_EQ(FeedbackDismissal::completionDelay(state().completionDetail()), 8s);
}

TEST_F(AppStateOutputTest, TitlesCountWordsAndAnEmptyTextIsDone) {
    complete(QStringLiteral("Hello"));
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Insert queued · 1 word"));
    EXPECT_EQ(FeedbackDismissal::completionDelay(state().completionDetail()), 2s);

    // Puts a known text on the pasteboard, so that one left alone can be told from one overwritten
    // with an empty string.
    harness_.pasteboard->setString(QStringLiteral("earlier"));
    complete(QString());
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Done"));
    EXPECT_EQ(state().completionDetail(), std::nullopt);
    EXPECT_EQ(state().recordingState(), RecordingState::complete());
    // The target is consumed even when there is nothing to deliver, so it can't leak into the next
    // dictation.
    EXPECT_EQ(state().outputTargetMemory().recordingOutputTarget(), std::nullopt);
    harness_.clock.advance(1s);
    EXPECT_EQ(harness_.pasteboard->string(), QStringLiteral("earlier"));
}

// With running notes enabled the file takes the text even though auto-paste is requested and a
// target is set. The target is still remembered as the last one and the dictation is still stored
// in the library.
TEST_F(AppStateOutputTest, RunningNotesTakeTheTextInsteadOfTheTargetApplication) {
    harness_.defaults->setBoolean(Keys::runningNotesEnabled, true);
    complete(QStringLiteral("Buy more coffee"));
    harness_.clock.advance(1s);

    QFile notes(runningNotesFile());
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    // Compares the whole file, so it also proves that the entry was written once and with nothing
    // around it.
    EXPECT_EQ(notes.readAll(),
              RunningNotesStore::entry(QStringLiteral("Buy more coffee"),
                                       RunningNotesFormat::markdown, harness_.wallClock()));
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Saved · 3 words"));
    EXPECT_EQ(state().completionDetail(), QStringLiteral("Added to running notes."));
    // Null, not empty: nothing was put on the pasteboard during this test.
    EXPECT_EQ(harness_.pasteboard->string(), std::nullopt);
    EXPECT_TRUE(harness_.keystrokes.empty());
    EXPECT_EQ(state().outputTargetMemory().recordingOutputTarget(), std::nullopt);
    EXPECT_EQ(state().outputTargetMemory().lastTranscriptionOutputTarget(), textEditorTarget);
    EXPECT_EQ(harness_.storedRecords().size(), 1);
}

TEST_F(AppStateOutputTest, AnUnwritableRunningNotesFileIsAnnouncedAndTheTextInserted) {
    // A regular file stands where the notes path needs a folder. Opening a path below it fails
    // whatever rights the test runs with, which removing write permission would not ensure for a
    // privileged user.
    const QString blocker = harness_.folder.filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    harness_.defaults->setBoolean(Keys::runningNotesEnabled, true);
    harness_.defaults->setString(Keys::runningNotesFilePath, blocker + QStringLiteral("/notes.md"));
    const LogCapture log(logCategory);

    complete(QStringLiteral("Great to hear"));

    EXPECT_TRUE(logged(log, QtCriticalMsg, QStringLiteral("Running notes append failed:")));
    const std::vector<RecordedNotification> notices = noticesSoFar();
    // Exactly one: the application is in front, so the completion itself adds no notice to the one
    // about the failed append.
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0].body, QStringLiteral("Running notes: could not append to file. Text was "
                                              "copied to clipboard instead."));
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Insert queued · 3 words"));
    harness_.clock.advance(50ms);
    EXPECT_EQ(harness_.keystrokes.size(), 1U);
}

// In the background the notice comes once the paste went out, never before.
TEST_F(AppStateOutputTest, InTheBackgroundACompletionNoticeIsPosted) {
    harness_.applicationActive = false;
    complete(QStringLiteral("Great to hear"));
    EXPECT_TRUE(noticesSoFar().empty()) << "announced before the paste went out";
    harness_.clock.advance(50ms);
    ASSERT_EQ(harness_.keystrokes.size(), 1U);
    const auto& calls = harness_.notificationService.notifyCalls();
    // Lets the event loop run until the notice has been recorded, as it reaches the service over
    // the bus. The exact count is checked after that.
    ASSERT_TRUE(runEventLoopUntil([&] {
        return std::any_of(calls.begin(), calls.end(), [](const RecordedNotification& call) {
            return call.summary == QStringLiteral("Transcription Complete");
        });
    }));
    const std::vector<RecordedNotification> notices = noticesSoFar();
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0].summary, QStringLiteral("Transcription Complete"));
    EXPECT_EQ(harness_.sounds, std::vector{SoundEffect::processingComplete});
}

// No road types into other apps: the copy names that, whether paste access
// was never asked for or asked for before, and neither a prompt nor a
// "turn on paste access" nudge follows, since there is nothing to grant.
TEST_F(AppStateOutputTest, ACopyForLackOfAWayToTypeNamesItAndNeverNudges) {
    // Access is denied in both places the harness keeps it, and syncAll() comes last so that the
    // permissions pick up the changed values before the first dictation.
    harness_.accessibilityTrusted = false;
    harness_.permissionSystem->accessibility = false;
    harness_.permissions->syncAll();
    const auto nudged = [this] {
        const auto& calls = harness_.notificationService.notifyCalls();
        return std::count_if(calls.begin(), calls.end(), [](const RecordedNotification& call) {
            return call.summary == QStringLiteral("Dantrel copied your text");
        });
    };
    // The order is fixed: a request can't be taken back, so the round that was never asked has to
    // run first.
    for (const bool askedBefore : {false, true}) {
        SCOPED_TRACE(askedBefore ? "asked before" : "never asked");
        if (askedBefore) {
            harness_.permissions->requestAccessibility();
        }
        const LogCapture log(logCategory);
        complete(QStringLiteral("Great to hear"));
        EXPECT_EQ(state().completionTitle(), QStringLiteral("Copied instead of pasted · 3 words"));
        EXPECT_EQ(state().completionDetail(),
                  QStringLiteral("Copied to clipboard: Dantrel cannot type into the focused app "
                                 "here. Press Ctrl+V to paste."));
        EXPECT_FALSE(logged(
            log, QtInfoMsg,
            QStringLiteral("Auto-insert needs paste access — requesting permission in context")));
        noticesSoFar();
        EXPECT_EQ(nudged(), 0);
    }
    // Checked after both rounds: the explicit request in the second accounts for the one prompt,
    // so neither dictation raised another.
    EXPECT_EQ(harness_.permissionSystem->accessibilityPrompts, 1) << "only the test's own request";
}

TEST_F(AppStateOutputTest, AKeptRecordingIsNamedAndAFailedKeepIsOnlyLogged) {
    const std::filesystem::path recording = harness_.toneFile(QStringLiteral("take.wav"), 0.5);
    // The returned value is a bare file name, not a path. It is resolved against the retained
    // recordings folder here and is what a record stores as its audio identifier.
    const std::optional<QString> kept =
        state().dictationCompletion().retainAudioIfPossible(recording);
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(kept->endsWith(QStringLiteral(".wav")));
    EXPECT_TRUE(QFile::exists(
        harness_.folder.filePath(QStringLiteral("Support/RetainedRecordings/")) + *kept));

    const LogCapture log(logCategory);
    // A source file that doesn't exist gives null and a critical log line instead of an exception,
    // so the caller can go on without audio.
    const std::optional<QString> missing = state().dictationCompletion().retainAudioIfPossible(
        harness_.folder.filePath(QStringLiteral("gone.wav")).toStdString());
    EXPECT_EQ(missing, std::nullopt);
    EXPECT_TRUE(logged(log, QtCriticalMsg, QStringLiteral("Failed to retain recording audio:")));

    // The null from the failed keep is passed on as it is: the dictation is still stored, just
    // without an audio identifier.
    complete(QStringLiteral("Without audio"), true, false, missing);
    const QList<TranscriptionRecord> stored = harness_.storedRecords();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front().audioFileIdentifier, std::nullopt);
}

// The last target belongs to the dictation that was delivered there. A result from elsewhere
// clears it, so that a re-insert can't send a file's text into the application of an earlier
// dictation.
TEST_F(AppStateOutputTest, PublishingAnyOtherResultForgetsTheLastTarget) {
    complete(QStringLiteral("Great to hear"));
    ASSERT_EQ(state().outputTargetMemory().lastTranscriptionOutputTarget(), textEditorTarget);
    // Created after the dictation, so it counts only the signal of the second publication.
    const test::EmissionCounter versions(&state(), &AppState::transcriptionVersionChanged);

    state().publishTranscription(QStringLiteral("From a file"),
                                 OnboardingCompletionSource::manualFileTranscription);

    EXPECT_EQ(state().outputTargetMemory().lastTranscriptionOutputTarget(), std::nullopt);
    EXPECT_EQ(state().lastTranscription(), QStringLiteral("From a file"));
    EXPECT_EQ(state().lastTranscriptionSource(),
              OnboardingCompletionSource::manualFileTranscription);
    EXPECT_EQ(state().transcriptionVersion(), 2);
    EXPECT_EQ(versions.count(), 1);
}

TEST_F(AppStateOutputTest, AnOutputCoordinatorThatOutlivesItsStateDoesNothing) {
    const StandardTranscriptionOutputCoordinator coordinator =
        state().makeStandardTranscriptionOutputCoordinator();
    // The accessor hands out the same object each time, whereas the coordinator above is held by
    // the test itself and so can outlive the state.
    EXPECT_EQ(&state().standardTranscriptionOutputCoordinator(),
              &state().standardTranscriptionOutputCoordinator());
    // Destroys the state. From here on the test may use only the coordinator and the harness, not
    // state().
    harness_.state.reset();

    StandardTranscriptionOutputCoordinator::Request request;
    // The request has everything a paste needs: text, the auto-paste flag and a target. An empty
    // plan can therefore only come from the state being gone.
    request.text = QStringLiteral("Orphaned text");
    request.autoPaste = true;
    request.originalTarget = textEditorTarget;
    const StandardTranscriptionOutputCoordinator::Outcome outcome = coordinator.complete(request);

    EXPECT_EQ(outcome.plan, TextInsertionPlan::none());
    EXPECT_FALSE(outcome.usedRunningNotes);
    EXPECT_EQ(harness_.pasteboard->string(), std::nullopt);
}

} // namespace appStateOutputTests
} // namespace
} // namespace velmora
