// The guided test dictation: its rules, the step over a scripted recording
// state, and whole test dictations through the real capture path.

#include "Models/ScriptedTranscriptionEngine.h"
#include "OnboardingViewFixture.h"
#include "Support/EventLoopWait.h"
#include "Support/PrivateXServer.h"
#include "Support/PulseTestDevices.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Onboarding/Microphone/DictationInputPicker.h"
#include "Velmora/Views/Onboarding/Microphone/OnboardingStatusCard.h"
#include "Velmora/Views/Onboarding/OnboardingSymbolCircle.h"
#include "Velmora/Views/Onboarding/OnboardingVerificationStep.h"
#include "Velmora/Views/Onboarding/Verification/OnboardingVerificationRules.h"
#include "Velmora/Views/Onboarding/Verification/VerificationFailureContent.h"
#include "VelmoraCore/Engines/Selection/TranscriptionEngineChoice.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Permissions/LinuxPermissionSystem.h"
#include "VelmoraCore/Platform/Desktop/LinuxDesktopAccess.h"
#include "VelmoraCore/Platform/Pulse/PulseDeviceServer.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"

#include <QComboBox>
#include <QElapsedTimer>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using Case = RecordingState::Case;
namespace Rules = OnboardingVerificationRules;
namespace fs = std::filesystem;

// Made by the same factory as the "busy" failures below, from a message alone. The tests expect
// the input recovery for this one and not for those, so the wording is what tells them apart and
// must keep matching what the app recognizes.
const RecordingFailure deviceFailure = RecordingFailure::startFailed(QStringLiteral(
    "Dantrel already has microphone access, but Linux couldn't open the current "
    "input device (USB Mic). Choose another input in Audio Devices or your desktop's "
    "sound settings, then try again."));

// The id has to be in the catalog: the lookup result is dereferenced without a check.
WhisperModel catalogModel(const char* id) {
    return *WhisperModelCatalog::model(QString::fromLatin1(id));
}

// The rule takes three inputs and their order of weight matters: a pass beats everything, then
// come live states, then the failure of the attempt, and the tip is what remains.
TEST(OnboardingVerificationRulesTest, TheStatusLineTakesTheFirstCaseThatHolds) {
    struct Example {
        const char* name;
        bool verified;
        bool showsFailure;
        RecordingState state;
        Rules::StatusLine line;
    };
    // Used by two rows with the same state. With showsFailure true the line is the failure, with
    // false it is the tip, so the error state by itself decides nothing.
    const RecordingState failed = RecordingState::error(RecordingFailure::noSpeechDetected());
    const Example examples[] = {
        {"verified wins over recording", true, false, RecordingState::recording(),
         Rules::StatusLine::success},
        {"verified wins over a failure", true, true, RecordingState::idle(),
         Rules::StatusLine::success},
        {"recording", false, false, RecordingState::recording(), Rules::StatusLine::recording},
        {"processing", false, false, RecordingState::processing(), Rules::StatusLine::processing},
        {"the failure of the attempt", false, true, failed, Rules::StatusLine::failure},
        {"the failure, back at idle", false, true, RecordingState::idle(),
         Rules::StatusLine::failure},
        {"an error that is not the test's", false, false, failed, Rules::StatusLine::tip},
        {"paused", false, false, RecordingState::paused(), Rules::StatusLine::tip},
        {"complete without a pass", false, false, RecordingState::complete(),
         Rules::StatusLine::tip},
        {"idle", false, false, RecordingState::idle(), Rules::StatusLine::tip},
        {"starting", false, false, RecordingState::starting(), Rules::StatusLine::tip},
    };
    // The trace puts the row's name in front of a failed expectation, since all rows share the
    // same line.
    for (const Example& example : examples) {
        SCOPED_TRACE(example.name);
        EXPECT_EQ(Rules::statusLine(example.verified, example.showsFailure, example.state),
                  example.line);
    }
    // The fixed sentences are compared once, apart from the table. The failure line has none here,
    // because its message comes from the failure itself.
    EXPECT_EQ(Rules::statusText(Rules::StatusLine::success),
              QStringLiteral("Success. Dantrel completed one real dictation with your current "
                             "setup."));
    EXPECT_EQ(Rules::statusText(Rules::StatusLine::recording),
              QStringLiteral("Recording live. Say a short sentence, then stop to let Dantrel "
                             "transcribe it."));
    EXPECT_EQ(Rules::statusText(Rules::StatusLine::processing),
              QStringLiteral("Processing your test dictation. Keep this window open for the "
                             "result."));
    EXPECT_EQ(Rules::statusText(Rules::StatusLine::tip),
              QStringLiteral("Tip: say one short sentence you can easily recognize in the "
                             "result."));
}

// The rule works like a fold: it takes the failure shown so far and the new state, and returns the
// failure to show next. Errors replace it, idle and complete keep it, and a dictation under way
// clears it.
TEST(OnboardingVerificationRulesTest, AFailureStaysUntilAnotherDictationStarts) {
    struct Example {
        const char* name;
        std::optional<RecordingFailure> shown;
        bool attempted;
        RecordingState state;
        std::optional<RecordingFailure> after;
    };
    // Two different failures are needed so that "silent" followed by an error with "busy" can
    // prove replacement. With one value, keeping the old failure would look the same.
    const RecordingFailure silent = RecordingFailure::noSpeechDetected();
    const RecordingFailure busy = RecordingFailure::startFailed(QStringLiteral("busy"));
    const Example examples[] = {
        {"an attempt fails", std::nullopt, true, RecordingState::error(silent), silent},
        {"the next attempt fails otherwise", silent, true, RecordingState::error(busy), busy},
        {"an error before any attempt", std::nullopt, false, RecordingState::error(busy),
         std::nullopt},
        {"the state returns to idle", silent, true, RecordingState::idle(), silent},
        {"a completion leaves it", silent, true, RecordingState::complete(), silent},
        {"a retry starts", silent, true, RecordingState::starting(), std::nullopt},
        {"recording", silent, true, RecordingState::recording(), std::nullopt},
        {"paused", silent, true, RecordingState::paused(), std::nullopt},
        {"processing", silent, true, RecordingState::processing(), std::nullopt},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.name);
        // Compares optionals, so nullopt means that nothing may be shown. For an error before any
        // attempt that is the result even though the state carries a failure.
        EXPECT_EQ(Rules::shownFailure(example.shown, example.attempted, example.state),
                  example.after);
    }
}

TEST(OnboardingVerificationRulesTest, TheEngineSummaryNamesTheRouteOfTheTest) {
    using Preference = OnboardingBackendPreference;
    // The inputs are given by position: the preference, the downloaded models, the active model,
    // whether the platform recognizer can be used, and the name of the cloud provider that has a
    // key.
    struct Example {
        const char* name;
        Rules::EngineInputs inputs;
        QString summary;
    };
    const WhisperModel tiny = catalogModel("ggml-tiny");
    const WhisperModel base = catalogModel("ggml-base");
    // With the automatic preference the sources are tried in order: the active model, the first
    // downloaded one, the platform recognizer, then the starter. For example, tiny and base
    // downloaded with base active gives Base, and without an active model gives Tiny. The hosted
    // row passes a provider name and a model to show that neither is used.
    const Example examples[] = {
        {"the active model",
         {Preference::automatic, {tiny, base}, base, false, {}},
         "Whisper · Base"},
        {"the first downloaded",
         {Preference::automatic, {tiny, base}, std::nullopt, false, {}},
         "Whisper · Tiny"},
        {"the starter while none is there",
         {Preference::automatic, {}, std::nullopt, false, {}},
         "Whisper · Small"},
        {"the platform recognizer",
         {Preference::automatic, {}, std::nullopt, true, {}},
         "Platform recognizer · Whisper model optional"},
        {"a model beats the platform",
         {Preference::automatic, {tiny}, std::nullopt, true, {}},
         "Whisper · Tiny"},
        {"a cloud provider with a key", {Preference::cloud, {tiny}, tiny, false, "Groq"}, "Groq"},
        {"a cloud provider without",
         {Preference::cloud, {}, std::nullopt, false, {}},
         "Cloud provider"},
        {"the hosted service",
         {Preference::hostedCloud, {tiny}, tiny, false, "OpenAI"},
         "Dantrel Cloud"},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.name);
        EXPECT_EQ(Rules::engineSummary(example.inputs), example.summary);
    }

    // The note looks at the starter model alone.
    EXPECT_TRUE(Rules::isUsingAppleSpeechWhileStarterDownloads(Preference::automatic, false, true));
    // This call and the next two each change one input of the case that holds, automatic with
    // false and true. The note goes away with any one of those changes.
    EXPECT_FALSE(Rules::isUsingAppleSpeechWhileStarterDownloads(Preference::automatic, true, true));
    EXPECT_FALSE(
        Rules::isUsingAppleSpeechWhileStarterDownloads(Preference::automatic, false, false));
    EXPECT_FALSE(Rules::isUsingAppleSpeechWhileStarterDownloads(Preference::cloud, false, true));

    // White space is cut at both ends, line breaks included. A text with nothing else in it gives
    // nullopt and not an empty string, which lets a caller treat blank and missing results alike.
    EXPECT_EQ(Rules::firstDictationPreview(QStringLiteral(" \n hi there \t")),
              QStringLiteral("hi there"));
    EXPECT_EQ(Rules::firstDictationPreview(QStringLiteral(" \n ")), std::nullopt);
    EXPECT_EQ(Rules::firstDictationPreview(std::nullopt), std::nullopt);
}

// Built from the message alone and shared by the rules test and the step test, which both expect
// it to lead to the dictation settings.
const RecordingFailure timedOut = RecordingFailure::fromMessage(
    QStringLiteral("Request timed out. Try a shorter recording or a faster connection."));

TEST(OnboardingVerificationRulesTest, AFailedTestOffersTheFixOfItsCause) {
    using Kind = Rules::FailureFix::Kind;
    const WhisperModel tiny = catalogModel("ggml-tiny");
    const WhisperModel small = catalogModel("ggml-small");
    // The readiness values come from the real evaluation and not from hand-set fields, so the
    // table below works with combinations the app can produce. Fields that are not named keep
    // their defaults.
    const DictationEngineReadiness ready = DictationEngineReadiness::evaluate(
        {.activeModelId = tiny.id, .downloadedModels = {tiny}, .recommendedModel = small});
    // The small model is active and downloaded and still listed as damaged, so its presence alone
    // must not make the engine ready.
    const DictationEngineReadiness damaged =
        DictationEngineReadiness::evaluate({.activeModelId = small.id,
                                            .downloadedModels = {small},
                                            .damagedModelIds = {small.id},
                                            .recommendedModel = small});
    // Progress is recorded for a model that is not among the downloaded ones, which is what makes
    // the state a running download.
    const DictationEngineReadiness downloading = DictationEngineReadiness::evaluate(
        {.downloadProgress = {{small.id, 0.4}}, .recommendedModel = small});
    const DictationEngineReadiness withoutKey = DictationEngineReadiness::evaluate(
        {.selectedBackend = TranscriptionBackend::cloudOpenAI, .hasCloudKey = false});
    // These checks guard the inputs of the table. If the evaluation changes, the test stops here
    // and does not blame the choice of fix.
    ASSERT_TRUE(ready.canTranscribe());
    ASSERT_EQ(downloading.state, DictationEngineReadiness::State::modelDownloading);
    ASSERT_EQ(damaged.fixTitle(), QStringLiteral("Download again"));
    ASSERT_EQ(withoutKey.fix(), DictationEngineReadiness::Fix::addAPIKey);
    // A general failure with no recovery of its own. A download offered for it can therefore only
    // come from the state of the engine.
    const RecordingFailure unloadable = RecordingFailure::generic(
        QStringLiteral("The Small model could not be loaded."), std::nullopt);
    // Whether a download runs is passed beside the readiness and not read from it: the damaged
    // model appears once with false and once with true.
    struct Example {
        const char* name;
        RecordingFailure failure;
        DictationEngineReadiness engine;
        bool downloading;
        Kind kind;
        QString title;
    };
    // The first two rows differ only in that flag: false offers the download, true offers nothing,
    // since the fix is already on its way. In the third row the failure brings an action of its
    // own, and the running download still silences it.
    const Example examples[] = {
        {"a damaged model", unloadable, damaged, false, Kind::downloadModel, "Download again"},
        {"its download running", unloadable, damaged, true, Kind::none, ""},
        {"its download running, the failure's own action aside",
         RecordingFailure::localModelRequired(), downloading, true, Kind::none, ""},
        {"a timeout", timedOut, ready, false, Kind::openRecovery, "Open Dictation Settings"},
        {"a cloud engine without its key",
         RecordingFailure::missingAPIKey(QStringLiteral("OpenAI")), withoutKey, false,
         Kind::openRecovery, "Open AI & Modes"},
        {"no speech", RecordingFailure::noSpeechDetected(), ready, false, Kind::none, ""},
        {"an input that would not open: its own recovery", deviceFailure, ready, false, Kind::none,
         ""},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.name);
        const Rules::FailureFix fix =
            Rules::failureFix(example.failure, example.engine, example.downloading);
        EXPECT_EQ(fix.kind, example.kind);
        EXPECT_EQ(fix.title, example.title);
        // A recovery target must be there exactly when the kind says to open one, so a caller can
        // rely on the kind before reading the optional.
        EXPECT_EQ(fix.recovery.has_value(), example.kind == Kind::openRecovery);
    }
}

TEST(OnboardingVerificationRulesTest, TheOutputCardNamesTheRoadTheTextTakes) {
    using Kind = Rules::OutputSummary::Kind;
    using Permission = KeystrokeRoadPermission;
    using Road = KeystrokeRoadKind;
    // Shared by every row whose road can carry the paste, including a portal that has not been
    // asked or is still asking. Only a refusal or a failure takes the promise back.
    const QString inserts =
        QStringLiteral("Will insert into the original app when the focused field accepts it");
    const QString untilAllowed =
        QStringLiteral("Clipboard fallback until your desktop lets Dantrel type into other apps");
    struct Example {
        const char* name;
        PasteIntoOtherApps::Status paste;
        Kind kind;
        QString text;
    };
    // A status holds the road, a flag for a Wayland session, and for the portal its permission.
    // With no road at all the flag picks the wording: false speaks of "this display", true of
    // "this desktop".
    const Example examples[] = {
        {"XTest", {Road::x11Keystrokes, false}, Kind::inserts, inserts},
        {"an X display without XTest",
         {std::nullopt, false},
         Kind::clipboardOnly,
         QStringLiteral("Clipboard only: this display offers no way to type into other apps. "
                        "Press Ctrl+V to paste.")},
        {"a compositor without any road",
         {std::nullopt, true},
         Kind::clipboardOnly,
         QStringLiteral("Clipboard only: this desktop offers no way to type into other apps. "
                        "Press Ctrl+V to paste.")},
        // Whatever Xwayland's XTest: the compositor's roads carry the paste.
        {"a virtual keyboard", {Road::waylandVirtualKeyboard, true}, Kind::inserts, inserts},
        {"the portal, yet to ask",
         {Road::remoteDesktopPortal, true, Permission::willAsk},
         Kind::inserts,
         inserts},
        {"the portal, asking",
         {Road::remoteDesktopPortal, true, Permission::asking},
         Kind::inserts,
         inserts},
        {"the portal, refused",
         {Road::remoteDesktopPortal, true, Permission::refused},
         Kind::clipboardUntilAllowed,
         untilAllowed},
        {"the portal, failed",
         {Road::remoteDesktopPortal, true, Permission::failed},
         Kind::clipboardUntilAllowed,
         untilAllowed},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.name);
        const Rules::OutputSummary output = Rules::outputSummary(example.paste);
        EXPECT_EQ(output.kind, example.kind);
        EXPECT_EQ(output.text, example.text);
    }
}

// Most tests here write recording states straight into the application state, so a whole dictation
// can be played without sound. The helpers keep the order that the step depends on.
class OnboardingVerificationStepTest : public test::OnboardingViewFixture {
protected:
    // Holds fatal assertions, which only leave this function. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE so that a test does not go on with a view on the wrong step.
    void openOnStep() {
        harness.placeModel(QStringLiteral("ggml-tiny"));
        harness.rescan();
        open();
        goTo(5);
        ASSERT_EQ(view->currentStepKind(), Step::verification);
    }
    // The card must exist on the current step, because the result is dereferenced. Each call looks
    // it up again, so it also works after the view was reopened.
    OnboardingStatusCard& card(const char* name) const { return *find<OnboardingStatusCard>(name); }
    // The window as shown, and the whole step, scrolled parts included.
    void screenshots(const QString& name) const {
        screenshot(name);
        EXPECT_TRUE(dantrel::test::saveScreenshot(*find("onboardingVerificationStep"),
                                                  name + QStringLiteral("-step")));
    }
    // Returns nullptr while no failure is shown, and the tests use that as the sign of its
    // absence. Ask again after each state change and do not keep the pointer.
    VerificationFailureContent* failure() const {
        return find<VerificationFailureContent>("verificationFailureContent");
    }
    // Moves the scripted state on and lets the step redraw.
    void enter(const RecordingState& recording) {
        state().setRecordingState(recording);
        settle();
    }
    // A live transcription published and completed.
    void complete(const QString& text) {
        // Text, source and version are set before the state turns complete, so whatever reacts to
        // the completion already finds the new result. The version is raised by one so that the
        // same text twice still counts as a new transcription.
        state().setLastTranscription(text);
        state().setLastTranscriptionSource(OnboardingCompletionSource::liveRecording);
        state().setTranscriptionVersion(state().transcriptionVersion() + 1);
        enter(RecordingState::complete());
    }
};

TEST_F(OnboardingVerificationStepTest, TheCardsShowTheEngineAndOutputOfTheTest) {
    ASSERT_NO_FATAL_FAILURE(openOnStep());
    EXPECT_EQ(text("onboardingStepTitle"), QStringLiteral("Verify your first dictation"));
    // No model is active by choice here, but the tiny one is downloaded, and the card names it
    // just as the summary rule does.
    EXPECT_EQ(card("verificationEngineCard").value().text(), QStringLiteral("Whisper · Tiny"));
    EXPECT_EQ(card("verificationEngineCard").symbol().symbol(), QStringLiteral("wand.and.stars"));
    EXPECT_EQ(card("verificationOutputCard").value().text(),
              QStringLiteral("Will insert into the original app when the focused field accepts "
                             "it"));
    EXPECT_EQ(card("verificationOutputCard").symbol().tint(), VLColor::success());
    EXPECT_FALSE(shown("appleSpeechNote"));
    EXPECT_FALSE(shown("firstDictationResultCard"));
    EXPECT_FALSE(shown("onboardingNextStepsCard"));
    EXPECT_EQ(text("guidedVerificationNote"),
              QStringLiteral("You can turn this guided verification off later in Setup -> "
                             "General if you prefer a shorter onboarding flow."));
    screenshots(QStringLiteral("onboarding-verification-waiting"));

    system->accessibility = false;
    permissions->syncAll();
    // The key is stored before the cloud route is chosen. Without one, the card would only say
    // "Cloud provider" and not name the provider.
    ASSERT_TRUE(keys.setAPIKey(QStringLiteral("sk-test"), CloudProvider::groq));
    view->state().setSelectedBackendPreference(OnboardingBackendPreference::cloud);
    settle();
    EXPECT_EQ(card("verificationEngineCard").value().text(), QStringLiteral("Groq"));
    EXPECT_EQ(card("verificationEngineCard").symbol().symbol(), QStringLiteral("cloud"));
    EXPECT_EQ(card("verificationEngineCard").symbol().tint(), VLColor::accent());
    EXPECT_EQ(card("verificationOutputCard").value().text(),
              QStringLiteral("Clipboard only: this display offers no way to type into other "
                             "apps. Press Ctrl+V to paste."));
    EXPECT_EQ(card("verificationOutputCard").symbol().symbol(), QStringLiteral("doc.on.clipboard"));
    EXPECT_EQ(card("verificationOutputCard").symbol().tint(), VLColor::warning());
    // The hosted route needs no key of the user, and the provider key stored above must no longer
    // show on the card.
    view->state().setSelectedBackendPreference(OnboardingBackendPreference::hostedCloud);
    settle();
    EXPECT_EQ(card("verificationEngineCard").value().text(), QStringLiteral("Dantrel Cloud"));
    screenshots(QStringLiteral("onboarding-verification-hosted-clipboard"));
}

// On a real X display without XTest nothing can type into other apps and
// nothing can be enabled: the Output card says the clipboard is the way, and
// never that some access is still to be turned on. A Wayland road beside the
// missing XTest types the paste all the same.
TEST_F(OnboardingVerificationStepTest, ADisplayWithoutXTestPromisesNothingToEnable) {
    const dantrel::test::PrivateXServer server(
        {QStringLiteral("-extension"), QStringLiteral("XTEST")});
    ASSERT_TRUE(server.isRunning());
    permissions = std::make_unique<PermissionsManager>(
        harness.defaults,
        AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                          CodeSignatureStability::unknown()),
        std::make_shared<LinuxPermissionSystem>(LinuxDesktopAccess::make(server.displayName())),
        harness.clock);
    ASSERT_NO_FATAL_FAILURE(openOnStep());
    // Makes sure the server really lacks the extension. If access were granted, the clipboard text
    // below would be tested under the wrong condition.
    ASSERT_NE(permissions->accessibilityStatus(), PermissionStatus::granted);
    const OnboardingStatusCard& output = card("verificationOutputCard");
    EXPECT_EQ(output.value().text(),
              QStringLiteral("Clipboard only: this display offers no way to type into other "
                             "apps. Press Ctrl+V to paste."));
    EXPECT_EQ(output.symbol().symbol(), QStringLiteral("doc.on.clipboard"));
    EXPECT_EQ(output.symbol().tint(), VLColor::warning());
    screenshots(QStringLiteral("onboarding-verification-without-xtest"));

    // Asked for anyway, the display still has none to give.
    permissions->requestAccessibility();
    settle();
    // The card is fetched afresh after the request, and only its opening words are compared
    // because the full sentence was checked above.
    EXPECT_TRUE(card("verificationOutputCard").value().text().startsWith("Clipboard only"));

    // The old view goes before its source of paste roads is replaced, and opening the step again
    // builds one that uses the new source.
    view.reset();
    PasteIntoOtherApps::Status wayland{KeystrokeRoadKind::waylandVirtualKeyboard, true};
    // The lambda holds a reference, so assigning to the local later changes the answer without
    // installing a new function. The view that asks it therefore has to be gone before the local
    // is.
    pasteIntoOtherApps = [&wayland] {
        return wayland;
    };
    ASSERT_NO_FATAL_FAILURE(openOnStep());
    EXPECT_EQ(card("verificationOutputCard").value().text(),
              QStringLiteral("Will insert into the original app when the focused field accepts "
                             "it"));
    EXPECT_EQ(card("verificationOutputCard").symbol().tint(), VLColor::success());
    // The portal refused: something can be allowed again, and the card says so.
    wayland = {KeystrokeRoadKind::remoteDesktopPortal, true, KeystrokeRoadPermission::refused};
    // Assigning to a plain local notifies nobody. Changing the backend gives the step a reason to
    // refresh, and the Output card then reads the refused portal.
    view->state().setSelectedBackendPreference(OnboardingBackendPreference::cloud);
    settle();
    EXPECT_EQ(card("verificationOutputCard").value().text(),
              QStringLiteral("Clipboard fallback until your desktop lets Dantrel type into other "
                             "apps"));
    screenshots(QStringLiteral("onboarding-verification-portal-refused"));
    // Done with the display while it still runs.
    view.reset();
    // The server stops when the test body returns, which is before the fixture's members are
    // destroyed. The manager made for its display is dropped while that display still answers.
    permissions.reset();
}

// One view goes through the whole sequence, so the order counts: each part starts from the state
// the one before left behind, and the attempt flag stays set once recording was seen.
TEST_F(OnboardingVerificationStepTest, TheStatusLineFollowsTheDictationUntilItPasses) {
    ASSERT_NO_FATAL_FAILURE(openOnStep());
    const QString tip =
        QStringLiteral("Tip: say one short sentence you can easily recognize in the result.");
    EXPECT_EQ(text("verificationStatusLine"), tip);

    // An error seen before any attempt is not this test's.
    enter(RecordingState::error(RecordingFailure::noSpeechDetected()));
    EXPECT_EQ(text("verificationStatusLine"), tip);
    EXPECT_EQ(failure(), nullptr);

    enter(RecordingState::recording());
    // Seeing a recording is what marks the attempt. The same error that was ignored a moment ago
    // would count from here on.
    EXPECT_TRUE(view->state().verificationAttempted());
    EXPECT_EQ(find<VLLabel>("verificationStatusLine")->color(), VLColor::primary());
    EXPECT_TRUE(text("verificationStatusLine").startsWith(QStringLiteral("Recording live.")));
    screenshots(QStringLiteral("onboarding-verification-recording"));
    enter(RecordingState::paused());
    // Paused has no sentence of its own and falls back to the tip, although the test dictation is
    // not over.
    EXPECT_EQ(text("verificationStatusLine"), tip);
    enter(RecordingState::processing());
    EXPECT_TRUE(text("verificationStatusLine").startsWith(QStringLiteral("Processing")));
    screenshots(QStringLiteral("onboarding-verification-processing"));

    // Only spaces: no pass.
    complete(QStringLiteral("   \n  "));
    // The dictation did complete, but its preview is empty once trimmed, so the step stays as it
    // was.
    EXPECT_FALSE(view->state().hasVerifiedFirstDictation());
    EXPECT_EQ(text("verificationStatusLine"), tip);
    EXPECT_FALSE(shown("firstDictationResultCard"));

    // A file job's transcription: no pass either.
    enter(RecordingState::processing());
    // Written out and not sent through complete(), because that helper marks the result as a live
    // recording. Here the source has to be the only thing that prevents the pass.
    state().setLastTranscription(QStringLiteral("from a file"));
    state().setLastTranscriptionSource(OnboardingCompletionSource::manualFileTranscription);
    state().setTranscriptionVersion(state().transcriptionVersion() + 1);
    enter(RecordingState::complete());
    EXPECT_FALSE(view->state().hasVerifiedFirstDictation());

    // A long result is cut to four lines and drawn at once.
    enter(RecordingState::recording());
    QString longText;
    // Words are added until the length reaches at least 10,000. The last one added is word1234,
    // which brings it to 10,005 characters, and the cut below leaves exactly 10,000.
    for (int word = 0; longText.size() < 10'000; ++word) {
        longText += QStringLiteral("word%1 ").arg(word);
    }
    longText.truncate(10'000);
    // The clock covers publishing the text and letting the step redraw. Two seconds is a loose
    // limit, meant to catch a layout that measures the long text over and over and not to measure
    // speed.
    QElapsedTimer timer;
    timer.start();
    complete(longText);
    EXPECT_LT(timer.elapsed(), 2000);
    ASSERT_TRUE(view->state().hasVerifiedFirstDictation());
    EXPECT_EQ(find<VLLabel>("verificationStatusLine")->color(), VLColor::success());
    EXPECT_EQ(text("verificationStatusLine"),
              QStringLiteral("Success. Dantrel completed one real dictation with your current "
                             "setup."));
    EXPECT_TRUE(shown("firstDictationResultCard"));
    EXPECT_TRUE(shown("onboardingNextStepsCard"));
    const VLTruncatedText& shownText = *find<VLTruncatedText>("latestResultText");
    // The full text is kept whole beside the cut one. Only the drawn text is shortened, to under
    // 1,000 of the 10,000 characters and ending in an ellipsis.
    EXPECT_EQ(shownText.fullText(), longText.trimmed());
    EXPECT_LT(shownText.text().size(), 1000);
    EXPECT_TRUE(shownText.text().endsWith(QChar(0x2026)));
    // Four lines are measured with the label's own font, so the check does not depend on which
    // font is installed.
    EXPECT_EQ(shownText.height(), shownText.fontMetrics().lineSpacing() * 4);
    EXPECT_TRUE(shownText.textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(text("nextStepsHeading"), QStringLiteral("Next in Dantrel"));
    screenshots(QStringLiteral("onboarding-verification-long-result"));

    // Passed for good: later recordings leave the line alone.
    enter(RecordingState::idle());
    enter(RecordingState::recording());
    // The pass outranks the live recording, so the line does not go back to "Recording live."
    EXPECT_TRUE(text("verificationStatusLine").startsWith(QStringLiteral("Success.")));
}

// Beside the footer's "Try again", a failed test offers the fix of its
// cause: a cause set up elsewhere opens its page; where only another try
// helps, the footer's is the way on.
TEST_F(OnboardingVerificationStepTest, AFailedTestOffersTheFixOfItsCauseAndTryAgain) {
    ASSERT_NO_FATAL_FAILURE(openOnStep());
    std::vector<SettingsWindowTab> opened;
    // The handler is installed on the view itself and only notes the tab it was asked for. No
    // settings window has to open.
    NavigationEnvironment::install(*view, {.showSettingsTab = [&](SettingsWindowTab tab) {
        opened.push_back(tab);
    }});
    EXPECT_EQ(primaryLabel(), QStringLiteral("Start test dictation"));
    // Goes through recording first, since an error counts only after an attempt. That also clears
    // the failure of the round before, so the content checked is the new one. Holding fatal
    // assertions, the lambda is called through ASSERT_NO_FATAL_FAILURE.
    const auto fail = [&](const RecordingFailure& failure) {
        enter(RecordingState::recording());
        enter(RecordingState::error(failure));
        // The parameter hides the fixture's method of the same name, hence the explicit this.
        ASSERT_NE(this->failure(), nullptr);
        EXPECT_EQ(text("verificationFailureMessage"), failure.message());
        EXPECT_EQ(primaryLabel(), QStringLiteral("Try again"));
    };

    ASSERT_NO_FATAL_FAILURE(fail(timedOut));
    ASSERT_TRUE(shown("verificationFixButton"));
    EXPECT_EQ(failure()->fixButton().text(), QStringLiteral("Open Dictation Settings"));
    screenshots(QStringLiteral("onboarding-verification-timed-out"));
    failure()->fixButton().click();
    settle();
    // Compares the whole list, so a second navigation from the one click would fail too.
    EXPECT_EQ(opened, std::vector<SettingsWindowTab>{SettingsWindowTab::voiceSetup});

    // No key is stored in this test, so choosing the cloud route makes the engine agree with the
    // failure that follows. It is set back to automatic afterwards, because the next failure is
    // meant to have no fix at all.
    view->state().setSelectedBackendPreference(OnboardingBackendPreference::cloud);
    settle();
    ASSERT_NO_FATAL_FAILURE(fail(RecordingFailure::missingAPIKey(QStringLiteral("OpenAI"))));
    EXPECT_EQ(failure()->fixButton().text(), QStringLiteral("Open AI & Modes"));
    failure()->fixButton().click();
    settle();
    EXPECT_EQ(opened.back(), SettingsWindowTab::aiModes);
    view->state().setSelectedBackendPreference(OnboardingBackendPreference::automatic);
    settle();

    ASSERT_NO_FATAL_FAILURE(fail(RecordingFailure::noSpeechDetected()));
    EXPECT_FALSE(shown("verificationFixButton"));
    screenshots(QStringLiteral("onboarding-verification-no-speech"));
    // Trying again: the failure and the footer's word go.
    enter(RecordingState::recording());
    EXPECT_EQ(failure(), nullptr);
    // The footer's word follows the recording state: it offers to stop while recording, and at
    // idle it is the first wording again and not "Try again", because the failure was cleared.
    EXPECT_EQ(primaryLabel(), QStringLiteral("Stop and transcribe"));
    enter(RecordingState::idle());
    EXPECT_EQ(primaryLabel(), QStringLiteral("Start test dictation"));
}

TEST_F(OnboardingVerificationStepTest, OnlyAnInputFailureOffersTheInputRecovery) {
    // Each device has an index, a name and a flag that marks the default. Index 73 is the one the
    // saved choice refers to later on.
    devices = {AudioInputDevice{3, QStringLiteral("Built-in"), true},
               AudioInputDevice{73, QStringLiteral("USB Mic"), false}};
    ASSERT_NO_FATAL_FAILURE(openOnStep());
    enter(RecordingState::recording());

    // It is a failed start like the device failure further down, but its message does not point at
    // the chosen input, so neither a picker nor the default button may appear.
    const RecordingFailure busy =
        RecordingFailure::startFailed(QStringLiteral("The device is busy"));
    enter(RecordingState::error(busy));
    ASSERT_NE(failure(), nullptr);
    // The failure takes the place of the status line; the two are not shown together.
    EXPECT_FALSE(shown("verificationStatusLine"));
    EXPECT_EQ(text("verificationFailureMessage"), busy.message());
    EXPECT_EQ(find<VLLabel>("verificationFailureMessage")->color(), VLColor::error());
    EXPECT_EQ(failure()->picker(), nullptr);
    EXPECT_FALSE(shown("useComputerDefaultButton"));
    screenshots(QStringLiteral("onboarding-verification-failed"));

    // The input is to blame: current input, picker and the three ways out.
    harness.preferences.setAudioSourceConfiguration(
        AudioSourceConfiguration{AudioCaptureIntent::dictation,
                                 AudioSourceIdentity{73, std::nullopt, std::nullopt, "USB Mic"},
                                 AudioChannelPolicy::automaticActiveChannel(), false},
        AudioCaptureIntent::dictation);
    // The saved choice still names index 73 while the list no longer has it. This is the case of
    // an unplugged device: the name survives from the saved identity and is marked as not
    // available.
    devices = {AudioInputDevice{3, QStringLiteral("Built-in"), true}};
    // Goes from one error straight to another without a recording between. The new failure has to
    // replace the old one and bring the recovery controls with it.
    enter(RecordingState::error(deviceFailure));
    ASSERT_NE(failure(), nullptr);
    ASSERT_NE(failure()->picker(), nullptr);
    EXPECT_EQ(text("verificationFailureMessage"), deviceFailure.message());
    EXPECT_EQ(view->state().audioDevices(), devices) << "the list is read again at once";
    EXPECT_EQ(text("verificationCurrentInput"),
              QStringLiteral("Current input: USB Mic (not currently available)"));
    // An index of -1 means that nothing is selected in the combo box. The missing device must not
    // make the picker show another input as if it were chosen.
    EXPECT_EQ(failure()->picker()->menu().currentIndex(), -1);
    EXPECT_TRUE(shown("openSoundSettingsButton"));
    EXPECT_TRUE(shown("useComputerDefaultButton"));
    screenshots(QStringLiteral("onboarding-verification-input-failed"));

    // The device is back, but nothing announces it to the view. Only the refresh button makes the
    // step read the list again, and then the saved index 73 matches an entry.
    devices.append(AudioInputDevice{73, QStringLiteral("USB Mic"), false});
    find<QPushButton>("refreshInputsButton")->click();
    settle();
    EXPECT_EQ(text("verificationCurrentInput"),
              QStringLiteral("Current input: USB Mic (Dantrel only)"));
    EXPECT_EQ(failure()->picker()->menu().currentText(), QStringLiteral("USB Mic"));

    EXPECT_TRUE(shown("onboardingSkipButton")) << "a failed test can still be skipped";

    // Another input answers the failure: the step asks for a new test.
    find<QPushButton>("useComputerDefaultButton")->click();
    settle();
    // An empty source is how the preferences express the computer's default input, so going back
    // to it removes the stored device instead of saving the index of the built-in one.
    EXPECT_EQ(harness.preferences.audioSourceConfiguration(AudioCaptureIntent::dictation).source,
              std::nullopt);
    EXPECT_EQ(failure(), nullptr);
    EXPECT_FALSE(shown("useComputerDefaultButton"));
    EXPECT_TRUE(text("verificationStatusLine").startsWith(QStringLiteral("Tip:")));
    EXPECT_EQ(view->state().currentStep(), 5);
}

// A real start that cannot open the chosen input: the recovery puts the
// computer's default input back and the next test records from it.
TEST_F(OnboardingVerificationStepTest, AnInputThatCannotOpenIsReplacedByTheDefaultFromTheFailure) {
    devices = {AudioInputDevice{3, QStringLiteral("Built-in"), true},
               AudioInputDevice{73, QStringLiteral("USB Mic"), false}};
    ASSERT_NO_FATAL_FAILURE(openOnStep());
    harness.preferences.setAudioSourceConfiguration(
        AudioSourceConfiguration{AudioCaptureIntent::dictation,
                                 AudioSourceIdentity{73, std::nullopt, std::nullopt, "USB Mic"},
                                 AudioChannelPolicy::automaticActiveChannel(), false},
        AudioCaptureIntent::dictation);
    // The hook ignores which device is asked for, so every start fails until it is removed. It
    // throws the platform's own error type, which sends the failure through the real start path
    // and not through a scripted state.
    harness.hardware->failStart = [](std::optional<quint32>) {
        throw PlatformError(QStringLiteral("PulseAudio"), 5, QStringLiteral("No such entity"));
    };

    pressPrimary();
    // The start runs on the event loop, so the error state is waited for before the content is
    // looked up.
    ASSERT_TRUE(
        runEventLoopUntil([&] { return state().recordingState().stateCase() == Case::error; }));
    settle();
    ASSERT_NE(failure(), nullptr);
    // Here the app itself wrote the message, and the failure still has to be recognized as one of
    // the input. This ties the hand-written text of the other tests to the real path.
    EXPECT_TRUE(failure()->failure().needsAudioInputAttention());
    ASSERT_NE(failure()->picker(), nullptr);
    EXPECT_EQ(text("verificationCurrentInput"),
              QStringLiteral("Current input: USB Mic (Dantrel only)"));
    EXPECT_EQ(failure()->picker()->menu().currentText(), QStringLiteral("USB Mic"));

    find<QPushButton>("useComputerDefaultButton")->click();
    settle();
    EXPECT_FALSE(shown("useComputerDefaultButton"));
    // The hook is removed only after the default was chosen. The list of started devices is
    // emptied as well, so that it holds nothing but the second attempt.
    harness.hardware->failStart = nullptr;
    harness.hardware->startedDevices.clear();
    pressPrimary();
    ASSERT_TRUE(
        runEventLoopUntil([&] { return state().recordingState().stateCase() == Case::recording; }));
    // Exactly one start is expected, with no device index given, which leaves the choice of input
    // to the sound server.
    EXPECT_EQ(harness.hardware->startedDevices,
              (std::vector<std::optional<quint32>>{std::nullopt}));
    EXPECT_TRUE(text("verificationStatusLine").startsWith(QStringLiteral("Recording live.")));
    // The recording is live at this point. It is cancelled and the capture drained so that no work
    // is left running when the fixture goes away.
    state().cancelRecording(true);
    harness.drainCapture();
}

// Whole test dictations from the footer: the test microphone records, the
// scripted engine answers.
class OnboardingTestDictationTest : public OnboardingVerificationStepTest {
protected:
    void SetUp() override {
        // The test source has to be in use before the view opens and before a dictation starts.
        // The real device list is switched on as well, so the step sees the same sound server that
        // the capture uses.
        ASSERT_NO_FATAL_FAILURE(harness.useMicrophone(microphone.microphoneName()));
        tone = QString::fromStdString(harness.toneFile(QStringLiteral("tone"), 1.0).string());
        realInputDevices = true;
        harness.placeModel(QStringLiteral("ggml-tiny"));
        harness.rescan();
        open();
        // The override builds an engine for each request, and that engine calls answer only when
        // it transcribes. A test can therefore give another answer between two dictations on the
        // same view.
        state().engineChoice().transcriptionEngineOverride = [this] {
            return std::make_unique<test::ScriptedEngine>(
                [this](fs::path, std::stop_token) { return answer(); });
        };
    }

    // Starts from the footer, speaks, stops from the footer and waits for the
    // end.
    void dictate() {
        primary().click();
        // Waits for the end of starting and not for recording, so a start that fails ends the wait
        // at once and the assertion below reports the state it ended in.
        ASSERT_TRUE(runEventLoopUntil(
            [&] { return state().recordingState().stateCase() != Case::starting; }));
        ASSERT_EQ(state().recordingState(), RecordingState::recording());
        EXPECT_EQ(primaryLabel(), QStringLiteral("Stop and transcribe"));
        // The tone is played between the confirmed start and the click that stops, so that it
        // falls inside the recording.
        microphone.play(tone);
        primary().click();
        // Either end is accepted here, because some tests want the failure; the caller checks
        // which one came. The longer limit leaves room for the real capture to finish.
        ASSERT_TRUE(runEventLoopUntil(
            [&] {
                const Case phase = state().recordingState().stateCase();
                return phase == Case::complete || phase == Case::error;
            },
            30s));
        QCoreApplication::processEvents();
    }

    dantrel::test::PulseTestDevices microphone;
    QString tone;
    // Must be set before dictate() is called. An empty function throws when the engine calls it,
    // and the test would see a failure it did not ask for.
    std::function<QCoro::Task<TranscriptionResult>()> answer;
};

// The text is taken by value, so the coroutine keeps its own copy in its frame and does not depend
// on the caller's string.
QCoro::Task<TranscriptionResult> answerText(QString text) {
    co_return TranscriptionResult(text, QStringLiteral("en"), 0.2);
}

QCoro::Task<TranscriptionResult> answerFailure() {
    // The co_return below is not reached, but it makes this function a coroutine. The exception is
    // thus kept in the task and comes out where the task is awaited, as it would from a real
    // engine, and not at the call.
    throw TranscriptionError::apiError(500, QStringLiteral("server fell over"));
    co_return {};
}

// Three dictations on one view: an error, a blank result and a real one. The step must neither
// pass too early nor be spoiled by the earlier attempts.
TEST_F(OnboardingTestDictationTest, AFailedAndABlankTestLeaveTheStepThenARealOnePasses) {
    goTo(5);
    ASSERT_EQ(view->currentStepKind(), Step::verification);
    answer = [] {
        return answerFailure();
    };
    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_EQ(state().recordingState().stateCase(), Case::error);
    ASSERT_NE(failure(), nullptr);
    // The expected message is read from the state, so the test requires that it is shown unchanged
    // without fixing the wording.
    EXPECT_EQ(text("verificationFailureMessage"), state().recordingState().failure()->message());
    EXPECT_FALSE(view->state().hasVerifiedFirstDictation());

    answer = [] {
        return answerText(QStringLiteral("   "));
    };
    ASSERT_NO_FATAL_FAILURE(dictate());
    EXPECT_FALSE(view->state().hasVerifiedFirstDictation());
    // The blank dictation ended complete and not in error, and its start cleared the first
    // failure, so the tip is back.
    EXPECT_TRUE(text("verificationStatusLine").startsWith(QStringLiteral("Tip:")));

    answer = [] {
        return answerText(QStringLiteral("hello world"));
    };
    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_EQ(state().recordingState(), RecordingState::complete());
    ASSERT_TRUE(view->state().hasVerifiedFirstDictation());
    // The first letter is left out of the comparison, so the check accepts the text whether or not
    // it was capitalized on the way.
    EXPECT_TRUE(find<VLTruncatedText>("latestResultText")
                    ->fullText()
                    .contains(QStringLiteral("ello world")));
    // Three dictations ran, but the event is counted once, for the one that passed.
    EXPECT_EQ(harness.diagnostics->count(DiagnosticsEvent::onboardingVerificationCompleted), 1);
    screenshots(QStringLiteral("onboarding-verification-passed"));

    pressPrimary();
    EXPECT_EQ(view->currentStepKind(), Step::ready);
}

// A failed test stays on the step while the application state moves on,
// until the user tries again, changes the input or leaves the step.
TEST_F(OnboardingTestDictationTest, AFailedTestStaysShownUntilTheUserActsOnIt) {
    goTo(5);
    answer = [] {
        return answerFailure();
    };
    // Each part of the test begins with a fresh failure from a whole dictation. The content has to
    // be on screen before the part does what should remove it.
    const auto failOnce = [&] {
        ASSERT_NO_FATAL_FAILURE(dictate());
        ASSERT_EQ(state().recordingState().stateCase(), Case::error);
        settle();
        ASSERT_NE(failure(), nullptr);
    };
    ASSERT_NO_FATAL_FAILURE(failOnce());
    // The message is kept as a string of its own, so the later comparison does not need the widget
    // it came from.
    const QString message = failure()->failure().message();

    // The test clock is moved, so the return to idle happens without waiting ten real seconds.
    harness.clock.advance(10s);
    settle();
    EXPECT_EQ(state().recordingState(), RecordingState::idle()) << "the state has moved on";
    ASSERT_NE(failure(), nullptr) << "the failure has not";
    EXPECT_EQ(text("verificationFailureMessage"), message);
    EXPECT_FALSE(shown("verificationStatusLine"));
    EXPECT_EQ(primaryLabel(), QStringLiteral("Try again"));
    screenshots(QStringLiteral("onboarding-verification-failed-10s-later"));

    // Trying again.
    primary().click();
    // The failure has to go as soon as the new attempt starts, so its absence is waited for before
    // the recording state is.
    ASSERT_TRUE(runEventLoopUntil([&] { return failure() == nullptr; }));
    ASSERT_TRUE(
        runEventLoopUntil([&] { return state().recordingState().stateCase() == Case::recording; }));
    EXPECT_TRUE(text("verificationStatusLine").startsWith(QStringLiteral("Recording live.")));
    state().cancelRecording(true);
    // The cancelled recording is drained before the next dictation, so that the new one does not
    // start while the old capture is still ending.
    harness.drainCapture();
    settle();

    // Leaving the step, and coming back to it.
    ASSERT_NO_FATAL_FAILURE(failOnce());
    find<QPushButton>("onboardingBackButton")->click();
    settle();
    // Going back and returning gives the step a clean start, although nothing was retried and the
    // input is the same.
    goTo(5);
    EXPECT_EQ(failure(), nullptr);
    EXPECT_TRUE(text("verificationStatusLine").startsWith(QStringLiteral("Tip:")));

    // Another input.
    ASSERT_NO_FATAL_FAILURE(failOnce());
    harness.clock.advance(10s);
    settle();
    ASSERT_NE(failure(), nullptr);
    // The choice is written straight to the preferences and not through a control of the step, so
    // any change of the input has to clear the failure, wherever it is made.
    harness.preferences.setAudioSourceConfiguration(
        AudioSourceConfiguration{AudioCaptureIntent::dictation,
                                 AudioSourceIdentity{73, std::nullopt, std::nullopt, "USB Mic"},
                                 AudioChannelPolicy::automaticActiveChannel(), false},
        AudioCaptureIntent::dictation);
    settle();
    EXPECT_EQ(failure(), nullptr);
    EXPECT_TRUE(text("verificationStatusLine").startsWith(QStringLiteral("Tip:")));
}

// A first run from welcome to finish: the test microphone chosen on the
// microphone step is the one the test dictation records from.
TEST_F(OnboardingTestDictationTest, AFirstRunChoosesTheTestMicrophoneAndPassesTheTest) {
    std::optional<quint32> index;
    // The sound server gives out the index, so it is looked up by the device's name on each run.
    for (const AudioInputDevice& device :
         AudioCaptureManager::availableInputDevices(PulseDeviceServer())) {
        if (device.name == QStringLiteral("Dantrel_Test_Microphone")) {
            index = device.id;
        }
    }
    ASSERT_TRUE(index.has_value());
    // Any stored choice is removed first. The recording can then reach the test microphone only
    // because the menu entry was picked.
    harness.preferences.clearAudioSourceConfiguration(AudioCaptureIntent::dictation);
    answer = [] {
        return answerText(QStringLiteral("hello world"));
    };

    // Two presses go from the welcome step over the permissions to the microphone step. The footer
    // is used all the way, as goTo() would skip what the steps do when they are left.
    pressPrimary();
    pressPrimary();
    ASSERT_EQ(view->currentStepKind(), Step::microphone);
    auto& menu = *find<QComboBox>("dictationInputMenu");
    const int entry = menu.findData(QString::number(*index));
    // A missing entry gives -1. Asking for more than 0 also rules out the first entry, so choosing
    // it is a real change of the menu.
    ASSERT_GT(entry, 0);
    menu.setCurrentIndex(entry);
    settle();
    pressPrimary();
    ASSERT_EQ(view->currentStepKind(), Step::engine);
    pressPrimary();
    ASSERT_EQ(view->currentStepKind(), Step::modes);
    pressPrimary();
    ASSERT_EQ(view->currentStepKind(), Step::verification);

    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_EQ(state().recordingState(), RecordingState::complete());
    ASSERT_TRUE(view->state().hasVerifiedFirstDictation());
    // The preview is an optional, so its presence is asserted before it is read below.
    ASSERT_TRUE(view->state().verifiedFirstDictationPreview().has_value());
    EXPECT_TRUE(
        view->state().verifiedFirstDictationPreview()->contains(QStringLiteral("ello world")));
    pressPrimary();
    ASSERT_EQ(view->currentStepKind(), Step::ready);
    pressPrimary();
    // The flow reports its end once, after the last press and not when the test dictation passes.
    EXPECT_EQ(completions, 1);

    // Reads the settings through a newly opened store, so the checks see what was really saved and
    // not values held by the running view.
    const std::unique_ptr<UserDefaultsStore> stored = harness.reopenedSettings();
    EXPECT_EQ(stored->string(QString(AppPreferencesKeys::selectedAudioDevice)),
              QString::number(*index));
    EXPECT_TRUE(stored->boolean(QString(AppPreferencesKeys::hasCompletedOnboarding)));
    // The same choice is read once more through the preferences type, which has to rebuild the
    // index and the name into one identity. The two fields between them stay empty.
    EXPECT_EQ(AppPreferences(harness.reopenedSettings())
                  .audioSourceConfiguration(AudioCaptureIntent::dictation)
                  .source,
              (AudioSourceIdentity{*index, std::nullopt, std::nullopt,
                                   QStringLiteral("Dantrel_Test_Microphone")}));
}

} // namespace
} // namespace velmora
