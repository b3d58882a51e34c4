#include "AppStateHarness.h"
#include "Support/LogCapture.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"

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

TextInsertionTargetSnapshot targetOf(const FrontmostAppContext& context) {
    return TextInsertionTargetSnapshot::fromFrontmostApp(context);
}

class AppStateOutputTargetTest : public testing::Test {
protected:
    AppStateOutputTargetTest() { harness_.makeState(); }

    AppState& state() { return *harness_.state; }

    // A recording whose target was captured at its start, delivered.
    void dictate(const QString& text) {
        state().outputTargetMemory().recordingOutputTarget() =
            state().outputTargetMemory().captureRecordingOutputTarget();
        state().setRecordingState(RecordingState::processing());
        state().dictationCompletion().completeStandardTranscription(
            {text, TranscriptionResult(text, std::nullopt, 1.0), true, false, std::nullopt,
             std::nullopt, false});
    }

    test::AppStateHarness harness_;
};

TEST_F(AppStateOutputTargetTest, OnlyAnotherIdentifiableApplicationIsRemembered) {
    struct Case {
        const char* name;
        std::optional<FrontmostAppContext> inFront;
        std::optional<TextInsertionTargetSnapshot> remembered;
    };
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

    harness_.frontmost(std::nullopt);
    EXPECT_EQ(state().outputTargetMemory().captureRecordingOutputTarget(), targetOf(textEditor));

    // Started with the hotkey in another application: that one, and it is
    // remembered for later starts from this program.
    harness_.frontmost(terminal);
    EXPECT_EQ(state().outputTargetMemory().captureRecordingOutputTarget(), targetOf(terminal));
    harness_.frontmostIsThisProgram();
    EXPECT_EQ(state().outputTargetMemory().captureRecordingOutputTarget(), targetOf(terminal));
}

TEST_F(AppStateOutputTargetTest, WithNothingEverSeenARecordingFromThisProgramHasNoTarget) {
    harness_.frontmostIsThisProgram();
    EXPECT_EQ(state().outputTargetMemory().captureRecordingOutputTarget(), std::nullopt);
}

TEST_F(AppStateOutputTargetTest, TheManualInsertPastesTheLastDictationWhateverTheSettings) {
    harness_.frontmost(textEditor);
    harness_.defaults->setBoolean(Keys::clipboardOnly, true);
    dictate(QStringLiteral("Hello there"));
    ASSERT_EQ(state().outputTargetMemory().lastTranscriptionOutputTarget(), targetOf(textEditor));
    ASSERT_TRUE(state().completionTitle().startsWith(QStringLiteral("Copied")));
    harness_.defaults->setBoolean(Keys::autoPasteAfterTranscription, false);
    harness_.pasteboard->setString(QStringLiteral("earlier"));

    // Back in the editor, from the pill (the editor is still in front).
    const TextInsertionPlan plan = state().insertLastTranscriptionFromPill();

    ASSERT_NE(plan.asPaste(), nullptr);
    EXPECT_EQ(plan.asPaste()->text, QStringLiteral("Hello there"));
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Insert queued · 2 words"));
    EXPECT_EQ(state().completionDetail(), CompletionSummary::pasteDetail);
    harness_.clock.advance(50ms);
    ASSERT_EQ(harness_.keystrokes.size(), 1U);
    EXPECT_EQ(harness_.keystrokes[0].second, QStringLiteral("Hello there"));
    // The manual action leaves the state and the library alone.
    EXPECT_EQ(state().recordingState(), RecordingState::complete());
    EXPECT_EQ(harness_.storedRecords().size(), 1);
}

TEST_F(AppStateOutputTargetTest, TheManualInsertNeverPastesAResultOfAnotherKind) {
    harness_.frontmost(textEditor);
    dictate(QStringLiteral("Hello there"));
    harness_.clock.advance(50ms);
    ASSERT_EQ(harness_.keystrokes.size(), 1U);
    for (const OnboardingCompletionSource source :
         {OnboardingCompletionSource::manualFileTranscription,
          OnboardingCompletionSource::watchFolderTranscription,
          OnboardingCompletionSource::historyRetranscription,
          OnboardingCompletionSource::commandMode, OnboardingCompletionSource::agentMode}) {
        SCOPED_TRACE(static_cast<int>(source));
        state().publishTranscription(QStringLiteral("From somewhere else"), source);
        const LogCapture log(QStringLiteral("com.dantrel.AppState"));

        const TextInsertionPlan plan = state().insertLastTranscriptionFromPill();

        ASSERT_NE(plan.asCopy(), nullptr);
        EXPECT_EQ(plan.asCopy()->reason.kind,
                  TextInsertionFallbackReason::Kind::targetApplicationChanged);
        EXPECT_EQ(state().completionTitle(), QStringLiteral("Copied instead of pasted · 3 words"));
        EXPECT_EQ(harness_.pasteboard->string(), QStringLiteral("From somewhere else"));
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_EQ(log.messages().front().second,
                  QStringLiteral("Manual result action copied to clipboard instead of pasting"));
    }
    harness_.clock.advance(1s);
    EXPECT_EQ(harness_.keystrokes.size(), 1U);
}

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
    harness_.accessibilityTrusted = false;
    harness_.permissionSystem->accessibility = false;
    harness_.permissions->syncAll();

    const TextInsertionPlan plan = state().insertLastTranscriptionFromPill();

    ASSERT_NE(plan.asCopy(), nullptr);
    EXPECT_EQ(state().completionTitle(), QStringLiteral("Copied instead of pasted · 2 words"));
    EXPECT_EQ(state().completionDetail(),
              TextInsertionFallbackReason::noKeystrokeRoad().userFacingDetail());
    EXPECT_EQ(harness_.permissionSystem->accessibilityPrompts, 0);
}

} // namespace
} // namespace velmora
