// The texts and values users meet on the screens, each beside the code that
// produces it: a later change of one of them shows here first, before it is
// taken for a mere rewording.
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/Home/HomeReadinessActionArea.h"
#include "Velmora/Views/Onboarding/Engine/OnboardingEngineRules.h"
#include "Velmora/Views/Onboarding/OnboardingVerificationStep.h"
#include "Velmora/Views/RecordingPill/RecordingPillErrorContent.h"
#include "Velmora/Views/Settings/General/GeneralStartupSection.h"
#include "Velmora/Views/Settings/ModelsSettingsView.h"
#include "Velmora/Views/Settings/Providers/OllamaModelsView.h"
#include "Velmora/Views/Settings/Setup/AboutSettingsView.h"
#include "Velmora/Views/Settings/Shortcuts/ShortcutsTipsSection.h"
#include "Velmora/Views/Settings/Speech/ModelSettingsView.h"
#include "VelmoraCore/Dictation/LocalModelRecordingPreflight.h"
#include "VelmoraCore/Engines/Selection/LocalModelPickerState.h"
#include "VelmoraCore/Engines/Selection/LocalModelProfile.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Meetings/Presentation/MeetingsWorkspaceStatistics.h"
#include "VelmoraCore/Preferences/ServiceInitialValues.h"
#include "VelmoraCore/Presentation/MeetingTestCaptureOutcome.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutAction.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {
namespace displayedTextsTests {

using namespace std::chrono_literals;

// One row of a table: `where` names the place in a failure message, `produced` is what the code
// yields and `expected` the literal wording. Both texts are QString, so plain literals in the rows
// are converted from UTF-8 and characters such as the dash or the arrow compare correctly.
struct DisplayedText {
    const char* where;
    QString produced;
    QString expected;
};

// Uses EXPECT_EQ, so one wrong text does not end the loop and a single run reports every row that
// differs.
void expectEachAsWritten(const std::vector<DisplayedText>& texts) {
    for (const DisplayedText& text : texts) {
        EXPECT_EQ(text.produced, text.expected) << text.where;
    }
}

// Inputs in which all three permissions are granted and no persistence issue is set, which leaves
// the absent local model as the obstacle to report. `engine` is not named here and so keeps its
// default; the readiness test fills it in for its second case.
WorkspaceReadiness::Inputs localEngineWithoutModel() {
    using enum PermissionStatus;
    return {
        .permissionSummary = {granted, granted, granted},
        .installContext =
            AppInstallContext("/usr/bin/dantrel", "/home/ada", CodeSignatureStability::unknown()),
        .selectedBackendIsLocal = true,
        .selectedBackendRequiresLocalModel = true,
        .hasUsableLocalModel = false,
        .persistenceIssue = std::nullopt,
        .channel = AppDistributionChannel::direct,
    };
}

// A ready meeting of exactly `length`. Minutes convert to seconds without loss, so 45min arrives
// as 2700 s and the end lies 2700 s after the start.
MeetingCaptureRecord meetingLasting(std::chrono::seconds length) {
    // A fixed instant in UTC keeps the record independent of the day and the time zone the test
    // runs in.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    return MeetingCaptureRecord::make(QStringLiteral("Standup"), start, start,
                                      start.addSecs(length.count()), MeetingCaptureStatus::ready,
                                      std::nullopt, QString(), std::nullopt);
}

TEST(DisplayedTextsTests, TheLibrarySearchWaitsThreeTenthsOfASecond) {
    // std::chrono compares across units, so this holds for 300 ms however the constant is
    // declared.
    EXPECT_EQ(ServiceInitialValues::TranscriptionHistoryManager::searchDebounceInterval, 300ms);
}

// Takes one failure from the preflight and builds others directly, then checks their messages
// together with the title, symbol and colour that the recording pill derives from them.
TEST(DisplayedTextsTests, AStartWithoutAnEngineIsRefusedInTheFailuresOwnWords) {
    // Value-initialised first, so that the fields other than `state` hold defined values when the
    // preflight reads the verdict.
    DictationEngineReadiness noModel{};
    noModel.state = DictationEngineReadiness::State::noModel;
    const std::optional<RecordingFailure> refusal =
        LocalModelRecordingPreflight::failure(TranscriptionBackend::whisperLocal, noModel, false);
    // Fatal, because the refusal is dereferenced in every step that follows.
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->kind(), RecordingFailure::Kind::localModelRequired);

    // Kept in a variable because two rows use it: one for its message, which carries the
    // provider's name, and one for the pill's title.
    const RecordingFailure missingKey = RecordingFailure::missingAPIKey(QStringLiteral("Groq"));
    // The message changes with the argument: the preflight's refusal speaks of a profile in
    // general, while localModelRequired("Balanced") puts that name into the sentence. The pill's
    // title is the same for a refused start and a missing key, but differs when no speech was
    // detected.
    expectEachAsWritten({
        {"no local model", refusal->message(),
         "Download a local voice quality profile so Dantrel has a whisper.cpp fallback ready."},
        {"no local model of a named profile",
         RecordingFailure::localModelRequired(QStringLiteral("Balanced")).message(),
         "Download the Balanced voice quality profile to keep local transcription ready."},
        {"no key", missingKey.message(),
         "No API key for Groq. Add one in AI & Modes or switch to a local engine."},
        {"pill title of a refused start", RecordingPillErrorContent::headerTitle(*refusal),
         "Transcription Failed"},
        {"pill title of a missing key", RecordingPillErrorContent::headerTitle(missingKey),
         "Transcription Failed"},
        {"pill symbol of a refused start", RecordingPillErrorContent::headerSymbol(*refusal),
         "exclamationmark.triangle.fill"},
        {"pill title of no speech",
         RecordingPillErrorContent::headerTitle(RecordingFailure::noSpeechDetected()),
         "No speech detected"},
    });
    // Checked outside the table, whose rows hold only texts.
    EXPECT_EQ(RecordingPillErrorContent::headerColor(*refusal), VLColor::error());
}

// The same state, headline and detail must come out whether or not an engine verdict is present,
// so evaluate() runs on two inputs that differ only in `engine`.
TEST(DisplayedTextsTests, ReadinessAsksForOneWhisperModel) {
    WorkspaceReadiness::Inputs withEngineVerdict = localEngineWithoutModel();
    // The verdict must exist before its state can be set through the arrow; until this assignment
    // there is none to write to.
    withEngineVerdict.engine = DictationEngineReadiness{};
    withEngineVerdict.engine->state = DictationEngineReadiness::State::noModel;
    // The braces hold copies of both inputs, and the list lives until the loop ends, so the
    // references stay valid in its body.
    for (const WorkspaceReadiness::Inputs& inputs :
         {localEngineWithoutModel(), withEngineVerdict}) {
        const WorkspaceReadiness readiness = WorkspaceReadiness::evaluate(inputs);
        EXPECT_EQ(readiness.state, WorkspaceReadiness::State::localModelRequired());
        EXPECT_EQ(readiness.headline, "Choose a Whisper model");
        EXPECT_EQ(readiness.detail, "Download one Whisper model so dictation can start instantly "
                                    "without asking you to switch engines.");
    }
}

// Some expected texts are built from the model's or profile's own name, so those rows pin the
// sentence around the name and not the name itself. Others, such as "Download Balanced", pin both.
TEST(DisplayedTextsTests, ProfilesAreOfferedAndNamedByTheirOwnSentences) {
    const LocalModelProfile balanced = LocalModelProfile::balanced();
    // Dereferenced without a check, so the catalogue must contain this identifier.
    const WhisperModel small = *WhisperModelCatalog::model(QStringLiteral("ggml-small"));
    // Small is both the active model and the sole entry in the list, so the picker state can match
    // it to a profile. The footer row then expects that profile's name followed by "Small".
    const LocalModelPickerState smallActive(small.id, {small}, false);
    // Fatal, because the last row reads the name of the selected profile.
    ASSERT_TRUE(smallActive.selectedProfile.has_value());
    expectEachAsWritten({
        {"home download", balanced.downloadTitle(), "Download Balanced"},
        {"home download progress", HomeReadinessActionArea::downloadingLabel(balanced.name),
         "Downloading Balanced..."},
        {"home download tooltip", HomeReadinessActionArea::profileDownloadTooltip,
         "Download the recommended voice quality profile"},
        {"getting started", ModelsSettingsView::recommendationLine(balanced),
         "Balanced is the best first profile for most workflows and downloads " +
             balanced.preferredModel().displayName + "."},
        {"profile footer", ModelSettingsView::activeModelSummary(smallActive),
         smallActive.selectedProfile->name + " is currently backed by Small."},
    });
}

// Joins computed texts, such as meeting totals and the upgrade hint, with fixed explanations from
// onboarding, startup and the About page.
TEST(DisplayedTextsTests, OnboardingMeetingsAndSetupSayWhatTheyAlwaysSaid) {
    // Both models come from the catalogue by identifier and must exist there. Their order matters
    // in the hint row: upgradeHint(small, base) names the second one, Base.
    const WhisperModel small = *WhisperModelCatalog::model(QStringLiteral("ggml-small"));
    const WhisperModel base = *WhisperModelCatalog::model(QStringLiteral("ggml-base"));
    // Totals count whole minutes: 2700 s gives "45 min", while 30 s gives "0 min" and is not
    // rounded up. The upgrade hint is optional, and value_or("") turns an absent one into an
    // ordinary mismatch.
    expectEachAsWritten({
        {"meeting total under an hour",
         MeetingsWorkspaceStatistics::totalMeetingMinutesLabel({meetingLasting(45min)}), "45 min"},
        {"meeting total under a minute",
         MeetingsWorkspaceStatistics::totalMeetingMinutesLabel({meetingLasting(30s)}), "0 min"},
        {"onboarding upgrade hint", OnboardingEngineRules::upgradeHint(small, base).value_or(""),
         "You can upgrade to Base later in Settings"},
        {"onboarding closing note", OnboardingVerificationStep::guidedVerificationNote,
         "You can turn this guided verification off later in Setup -> General if you prefer a "
         "shorter onboarding flow."},
        {"run onboarding again", GeneralStartupSection::runOnboardingExplanation,
         "Useful for development and reinstall-heavy testing. Reinstalling the app does not "
         "clear its saved onboarding state."},
        {"cloud transcription", AboutSettingsView::cloudTranscriptionProviders,
         "OpenAI, Deepgram, Groq"},
        {"AI enhancement", AboutSettingsView::enhancementProviders,
         "OpenAI, Anthropic, Groq, Ollama"},
    });
    // The meetings page lists the captured meeting above its capture cards.
    EXPECT_TRUE(MeetingTestCaptureOutcome::transcribedMessage.startsWith(
        "Test capture saved and selected above. "));
}

TEST(DisplayedTextsTests, LinksNameTheirLegacyAlias) {
    expectEachAsWritten({
        {"link recording switch", ShortcutsTipsSection::urlRecordingDescription,
         "When enabled, dantrel://record can start microphone capture from another app. "
         "dantrel://stop can still end an active recording. (velmora://record and "
         "velmora://stop still work as a legacy alias.)"},
        {"automation heading", ShortcutsTipsSection::automationHeading,
         "Direct edition automation examples"},
        {"launcher example", ShortcutsTipsSection::launcherExample,
         "A desktop launcher, a custom keyboard shortcut of your desktop, or a script can run "
         "xdg-open 'dantrel://record' — xdg-open 'velmora://record' still works identically as "
         "a legacy alias."},
        {"automation actions", ShortcutsTipsSection::automationActions,
         "Actions: dantrel://record, dantrel://stop, dantrel://mode/<name>, "
         "dantrel://transcribe?file=<file-url>. The velmora:// scheme still works identically, "
         "e.g. velmora://transcribe?file=<file-url>."},
        {"URL scheme tip", ShortcutsTipsSection::urlSchemeTip,
         "Use dantrel:// URL scheme for automation (velmora:// also works)"},
        {"model library footer", ModelSettingsView::libraryFooter(),
         "Raw whisper.cpp models behind the curated profiles. The Parakeet (TorchScript) engine "
         "is set up separately under Settings → Speech Engine."},
    });
}

TEST(DisplayedTextsTests, TheTrayIsCalledTheTray) {
    // The engine's message goes through fromUtf8() to become the QString a row needs. The
    // shortcut's help text comes from helpText() for one action, the remaining two from constants
    // of their views.
    expectEachAsWritten({
        {"no active model", QString::fromUtf8(WhisperLocalEngine::noActiveModelMessage),
         "No model selected. Download a model in the tray settings."},
        {"copy latest shortcut", helpText(InterfaceShortcutAction::copyLatestTranscription),
         "Copy the latest transcription from the tray card."},
        {"tray icon switch", GeneralStartupSection::trayIconDescription,
         "Display a status icon in the tray for quick access"},
        {"Ollama not running", OllamaModelsView::notRunningHint,
         "Check if Ollama is running in your tray, or start it from your applications."},
    });
}

} // namespace displayedTextsTests
} // namespace
} // namespace velmora
