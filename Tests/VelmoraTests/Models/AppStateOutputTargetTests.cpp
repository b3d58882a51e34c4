/*
 * Checks which application a dictation's text is meant for and whether it is pasted there or only
 * copied. A target is captured when a recording starts, falling back to the last external
 * application remembered when this program is in front, and the finished dictation leaves its
 * target behind for the later manual insert. The tests script the application in front and move
 * the harness clock before they look at the keystrokes, because a paste is queued first and sent
 * afterwards. Several tests run their rows on one state, so the order of those rows is part of
 * what they check.
 */
#include "AppStateHarness.h"
#include "Support/LogCapture.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCoreTests/Text/Insertion/ScriptedKeystrokeRoad.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::LogCapture;
using Keys = AppPreferencesKeys;

const FrontmostAppContext textEditor{4242, QStringLiteral("org.gnome.TextEditor"),
                                     QStringLiteral("Text Editor"), QStringLiteral("notes.txt")};
const FrontmostAppContext terminal{5151, QStringLiteral("org.gnome.Terminal"),
                                   QStringLiteral("Terminal"), std::nullopt};

// Expected targets are built from the whole context, so a comparison covers the full snapshot and
// not just an application's name.
TextInsertionTargetSnapshot targetOf(const FrontmostAppContext& context) {
    return TextInsertionTargetSnapshot::fromFrontmostApp(context);
}

class AppStateOutputTargetTest : public testing::Test {
protected:
    AppStateOutputTargetTest() { harness_.makeState(); }

    AppState& state() { return *harness_.state; }

    // A recording whose target was captured at its start, delivered.
    void dictate(const QString& text) {
        // The accessor hands out a reference, so the captured target is stored by assignment. This
        // comes before the completion, which leaves the target as that of the last transcription.
        state().outputTargetMemory().recordingOutputTarget() =
            state().outputTargetMemory().captureRecordingOutputTarget();
        state().setRecordingState(RecordingState::processing());
        state().dictationCompletion().completeStandardTranscription(
            {text, TranscriptionResult(text, std::nullopt, 1.0), true, false, std::nullopt,
             std::nullopt, false});
    }

    test::AppStateHarness harness_;
};

// The rows share one state and build on each other. The editor from the first row must survive the
// next three, which name nothing usable, until the terminal replaces it in the last.
TEST_F(AppStateOutputTargetTest, OnlyAnotherIdentifiableApplicationIsRemembered) {
    struct Case {
        const char* name;
        std::optional<FrontmostAppContext> inFront;
        std::optional<TextInsertionTargetSnapshot> remembered;
    };
    // Carries the real process id of the test program together with a full name and identifier, so
    // it is turned down for being this program and not for lack of details.
    const FrontmostAppContext ownWindow{static_cast<qint32>(QCoreApplication::applicationPid()),
                                        QStringLiteral("com.dantrel.direct"),
                                        QStringLiteral("Dantrel"), std::nullopt};
    const std::vector<Case> cases{
        {"another application", textEditor, targetOf(textEditor)},
        {"this program's own window", ownWindow, targetOf(textEditor)},
        {"nothing in front", std::nullopt, targetOf(textEditor)},
        {"only a process number",
         FrontmostAppContext{77, std::nullopt, QStringLiteral("  "), std::nullopt},
         targetOf(textEditor)},
        {"a newer application", terminal, targetOf(terminal)},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        state().rememberExternalOutputTarget(example.inFront);
        EXPECT_EQ(state().outputTargetMemory().rememberedExternalOutputTarget(),
                  example.remembered);
    }
}

TEST_F(AppStateOutputTargetTest, ARecordingStartedFromThePopoverTargetsTheApplicationSeenBefore) {
    // The popover opened over the editor; the recording starts with this
    // program in front.
    state().rememberExternalOutputTarget(textEditor);
    harness_.frontmostIsThisProgram();
    EXPECT_EQ(state().outputTargetMemory().captureRecordingOutputTarget(), targetOf(textEditor));

    // Started with the hotkey in another application: that one, and it is
    // remembered for later starts from this program.
    harness_.frontmost(terminal);
    // The capture itself remembers the terminal. No call to rememberExternalOutputTarget() is made
    // for it, yet the next capture, with this program in front, finds the terminal and no longer
    // the editor.
    EXPECT_EQ(state().outputTargetMemory().captureRecordingOutputTarget(), targetOf(terminal));
    harness_.frontmostIsThisProgram();
    EXPECT_EQ(state().outputTargetMemory().captureRecordingOutputTarget(), targetOf(terminal));
}

// Where the desktop names no application (a Wayland desktop's window that is
// on no list), the text is for whatever has the focus, never for the
// application named before; that one stays remembered for this program's
// own windows.
TEST_F(AppStateOutputTargetTest, AnApplicationNothingNamesIsTheTargetWhateverWasNamedBefore) {
    // An empty snapshot is still a target: text goes to whatever has the focus. It differs from
    // std::nullopt, which means there is no target at all.
    const TextInsertionTargetSnapshot unnamed;
    struct Step {
        const char* inFront;
        std::optional<FrontmostAppContext> application;
        bool thisProgram;
        std::optional<TextInsertionTargetSnapshot> target;
    };
    // The steps run in order on one state. After the editor is named, a step with nothing named
    // yields the empty target but leaves the memory alone, so this program's turn right after it
    // still gets the editor. A bare process number yields no target, unlike an application about
    // which nothing is known.
    const Step steps[] = {
        {"nothing named yet", std::nullopt, false, unnamed},
        {"the editor, named", textEditor, false, targetOf(textEditor)},
        {"an application nothing names after the editor", std::nullopt, false, unnamed},
        {"this program after it", std::nullopt, true, targetOf(textEditor)},
        {"the terminal, named", terminal, false, targetOf(terminal)},
        {"an application nothing names after the terminal", std::nullopt, false, unnamed},
        {"only a process number", FrontmostAppContext{77, std::nullopt, std::nullopt, std::nullopt},
         false, std::nullopt},
        {"this program at last", std::nullopt, true, targetOf(terminal)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.inFront);
        // This program in front and nothing named in front are different situations with different
        // results, so an empty application in a row cannot stand for both.
        if (step.thisProgram) {
            harness_.frontmostIsThisProgram();
        } else {
            harness_.frontmost(step.application);
        }
        EXPECT_EQ(state().outputTargetMemory().captureRecordingOutputTarget(), step.target);
    }
    EXPECT_EQ(state().outputTargetMemory().rememberedExternalOutputTarget(), targetOf(terminal));
}

// A state whose pastes go out through a road that records their chords.
class AppStateOutputChordTest : public testing::Test {
protected:
    // The body runs after all members are initialised, so road_ is already filled here although it
    // is declared last. The road is handed over before the state is built.
    AppStateOutputChordTest() {
        harness_.useKeystrokeRoad(road_);
        harness_.makeState();
    }

    AppState& state() { return *harness_.state; }

    test::AppStateHarness harness_;
    const std::shared_ptr<test::ScriptedKeystrokeRoad> road_ =
        std::make_shared<test::ScriptedKeystrokeRoad>(KeystrokeRoadKind::waylandVirtualKeyboard);
};

// The chord a dictation is pasted with is the one of the application that
// has the focus when the text goes out, named or not, in either order.
TEST_F(AppStateOutputChordTest, TheChordIsTheOneOfTheApplicationInFrontNowNamedOrNot) {
    const FrontmostAppContext konsole{6161, QStringLiteral("org.kde.konsole"),
                                      QStringLiteral("Konsole"), std::nullopt};
    struct Case {
        const char* behaviour;
        std::optional<FrontmostAppContext> atStart;
        std::optional<FrontmostAppContext> atDelivery;
        SyntheticKeystroke chord;
    };
    // Each row would give another chord if the application at the start decided. In the first, the
    // editor would mean controlV, but nothing is named at delivery, so shiftInsert is expected.
    // The last row relies on the second, where the Konsole terminal was captured: a remembered
    // terminal must not bring back controlShiftV.
    const Case cases[] = {
        {"the named editor, then nothing named: the unknown application's", textEditor,
         std::nullopt, SyntheticKeystroke::shiftInsert},
        {"the named terminal, then nothing named: the unknown application's", konsole, std::nullopt,
         SyntheticKeystroke::shiftInsert},
        {"nothing named, then the named terminal: the terminal's", std::nullopt, konsole,
         SyntheticKeystroke::controlShiftV},
        {"nothing named, then the named editor: the editor's", std::nullopt, textEditor,
         SyntheticKeystroke::controlV},
        {"nothing named at either end, a terminal named before", std::nullopt, std::nullopt,
         SyntheticKeystroke::shiftInsert},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.behaviour);
        // The road is shared by all rows, so its record is emptied to leave just this row's chord
        // for the comparison below.
        road_->sent.clear();
        harness_.frontmost(testCase.atStart);
        state().outputTargetMemory().recordingOutputTarget() =
            state().outputTargetMemory().captureRecordingOutputTarget();
        // The front application changes between capture and delivery; this is the moment the test
        // is about.
        harness_.frontmost(testCase.atDelivery);
        state().setRecordingState(RecordingState::processing());
        state().dictationCompletion().completeStandardTranscription(
            {QStringLiteral("make"), TranscriptionResult(QStringLiteral("make"), std::nullopt, 1.0),
             true, false, std::nullopt, std::nullopt, false});
        harness_.clock.advance(1s);
        EXPECT_EQ(state().completionTitle().toStdString(), "Insert queued · 1 word")
            << state().completionDetail().value_or(QString()).toStdString();
        EXPECT_EQ(road_->sent, std::vector<SyntheticKeystroke>{testCase.chord});
        harness_.clock.advance(2s);
    }
}

// The fallback has nothing to fall back on here, so the capture yields no target instead of this
// program's own window.
TEST_F(AppStateOutputTargetTest, WithNothingEverSeenARecordingFromThisProgramHasNoTarget) {
    harness_.frontmostIsThisProgram();
    EXPECT_EQ(state().outputTargetMemory().captureRecordingOutputTarget(), std::nullopt);
}

TEST_F(AppStateOutputTargetTest, TheManualInsertPastesTheLastDictationWhateverTheSettings) {
    harness_.frontmost(textEditor);
    // Makes the dictation itself end as a copy, so it sends no keystroke and the single one
    // counted further down can only come from the manual insert.
    harness_.defaults->setBoolean(Keys::clipboardOnly, true);
    dictate(QStringLiteral("Hello there"));
    ASSERT_EQ(state().outputTargetMemory().lastTranscriptionOutputTarget(), targetOf(textEditor));
    ASSERT_TRUE(state().completionTitle().startsWith(QStringLiteral("Copied")));
    harness_.defaults->setBoolean(Keys::autoPasteAfterTranscription, false);
    // Overwrites the copied dictation, so the text pasted below must come from the last
    // transcription and not from what the clipboard happens to hold.
    harness_.pasteboard->setString(QStringLiteral("earlier"));

    // Back in the editor, from the pill (the editor is still in front).
    const TextInsertionPlan plan = state().insertLastTranscriptionFromPill();

    // asPaste() is null for a plan of another kind, so the test has to stop here before the
    // pointer is used.
    ASSERT_NE(plan.asPaste(), nullptr);
    EXPECT_EQ(plan.asPaste()->text, QStringLiteral("Hello there"));
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Insert queued · 2 words"));
    EXPECT_EQ(state().completionDetail(), CompletionSummary::pasteDetail);
    harness_.clock.advance(50ms);
    ASSERT_EQ(harness_.keystrokes.size(), 1U);
    EXPECT_EQ(harness_.keystrokes[0].second, QStringLiteral("Hello there"));
    // The manual action leaves the state and the library alone.
    EXPECT_EQ(state().recordingState(), RecordingState::complete());
    // The one record is the dictation's own; inserting it again files no second one.
    EXPECT_EQ(harness_.storedRecords().size(), 1);
}

TEST_F(AppStateOutputTargetTest, TheManualInsertNeverPastesAResultOfAnotherKind) {
    harness_.frontmost(textEditor);
    dictate(QStringLiteral("Hello there"));
    harness_.clock.advance(50ms);
    // An ordinary dictation does paste into the editor, which stays in front. The copies below
    // therefore come from the kind of result, and this count of one is the baseline for the end of
    // the test.
    ASSERT_EQ(harness_.keystrokes.size(), 1U);
    for (const OnboardingCompletionSource source :
         {OnboardingCompletionSource::manualFileTranscription,
          OnboardingCompletionSource::watchFolderTranscription,
          OnboardingCompletionSource::historyRetranscription,
          OnboardingCompletionSource::commandMode, OnboardingCompletionSource::agentMode}) {
        SCOPED_TRACE(static_cast<int>(source));
        state().publishTranscription(QStringLiteral("From somewhere else"), source);
        // Created inside the loop and after the publishing, so each source starts with an empty
        // log and the one message expected belongs to the insert.
        const LogCapture log(QStringLiteral("com.dantrel.AppState"));

        const TextInsertionPlan plan = state().insertLastTranscriptionFromPill();

        ASSERT_NE(plan.asCopy(), nullptr);
        // The reason given is a changed target although the editor never left the front: a result
        // that was not dictated into it has no claim to it.
        EXPECT_EQ(plan.asCopy()->reason.kind,
                  TextInsertionFallbackReason::Kind::targetApplicationChanged);
        EXPECT_EQ(state().completionTitle(), QStringLiteral("Copied instead of pasted · 3 words"));
        EXPECT_EQ(harness_.pasteboard->string(), QStringLiteral("From somewhere else"));
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_EQ(log.messages().front().second,
                  QStringLiteral("Manual result action copied to clipboard instead of pasting"));
    }
    // Gives any paste queued by mistake time to go out before the keystrokes are counted again.
    harness_.clock.advance(1s);
    EXPECT_EQ(harness_.keystrokes.size(), 1U);
}

// Nothing was dictated, so the last transcription is empty. The title and detail are set by hand
// to show that the early way out leaves an earlier summary standing, and the clipboard is never
// written.
TEST_F(AppStateOutputTargetTest, AnEmptyLastTranscriptionInsertsNothingAndKeepsTheSummary) {
    state().setCompletionTitle(QStringLiteral("Saved · 4 words"));
    state().setCompletionDetail(QStringLiteral("Added to running notes."));

    EXPECT_EQ(state().insertLastTranscriptionFromPill(), TextInsertionPlan::none());

    EXPECT_EQ(state().completionTitle(), QStringLiteral("Saved · 4 words"));
    EXPECT_EQ(state().completionDetail(), QStringLiteral("Added to running notes."));
    EXPECT_EQ(harness_.pasteboard->string(), std::nullopt);
}

// No road types into other apps: there is no access to grant, so the copy
// names the missing road and nothing is asked.
TEST_F(AppStateOutputTargetTest, AManualInsertWithNoWayToTypeNamesItAndAsksNothing) {
    harness_.frontmost(textEditor);
    dictate(QStringLiteral("Hello there"));
    // Access is withdrawn only after the dictation, so there is a last transcription with a target
    // to insert. The permissions are then synced to pick up the change.
    harness_.accessibilityTrusted = false;
    harness_.permissionSystem->accessibility = false;
    harness_.permissions->syncAll();

    const TextInsertionPlan plan = state().insertLastTranscriptionFromPill();

    ASSERT_NE(plan.asCopy(), nullptr);
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Copied instead of pasted · 2 words"));
    // The editor is still in front, so the detail has to name the missing road and not a changed
    // application.
    EXPECT_EQ(state().completionDetail(),
              TextInsertionFallbackReason::noKeystrokeRoad().userFacingDetail());
    EXPECT_EQ(harness_.permissionSystem->accessibilityPrompts, 0);
}

} // namespace
} // namespace velmora
