/*
 * Checks the diagnostics report that ReadinessDiagnosticsPresentationSupport::summary derives from
 * a bundle of inputs. Most tests start from healthyInputs, change the few fields they are about,
 * and look up the resulting row by its title. The report's headline, tone and count of blockers
 * are checked beside the rows, since they don't all come from the same input. Some fields of the
 * bundle are computed from others, so a test that changes permissions must evaluate the readiness
 * again. Later tests add the optional inputs: the road the hotkey takes and the way text gets into
 * other apps.
 */
#include "VelmoraCore/Presentation/Readiness/ReadinessDiagnosticsPresentationSupport.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadGuide.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace readinessDiagnosticsPresentationSupportTests {

using enum PermissionStatus;
using enum TranscriptionBackend;
using Tone = ReadinessDiagnosticTone;
using Destination = ReadinessDiagnosticDestination;
using ReadinessDiagnosticsPresentationSupport::SummaryInputs;

// An unknown signature is treated as a stable identity; only the ad hoc and unsigned ones are
// reported as unstable in the tests below.
const AppInstallContext stableInstall("/usr/bin/dantrel", "/home/ada",
                                      CodeSignatureStability::unknown());
const AppInstallContext adHocInstall("/usr/bin/dantrel", "/home/ada",
                                     CodeSignatureStability::adHoc());
// The first flag marks the smart mode and the second says whether AI enhancement is on. They are
// independent: a case further down uses a smart mode with enhancement off.
const ActiveModeDescription smartMode{true, "Smart", true, std::nullopt};
const ActiveModeDescription emailMode{false, "Email", true, std::nullopt};
const ActiveModeDescription rawMode{false, "Dictation", false, std::nullopt};

// Evaluates a workspace whose library has no problem, so permissions and the presence of a model
// decide the result. The install context is the stable one whatever a test later puts into its
// inputs.
WorkspaceReadiness readiness(const PermissionSummary& permissions, bool hasModel = true) {
    return WorkspaceReadiness::evaluate({permissions, stableInstall, true, true, hasModel,
                                         std::nullopt, AppDistributionChannel::direct});
}

// Everything granted, a downloaded Whisper model and a ready provider.
SummaryInputs healthyInputs() {
    const PermissionSummary permissions{granted, granted, granted};
    // The one evaluated readiness goes into both the setup summary and the inputs, so the two
    // agree. Assigning a new one to inputs.readiness afterwards doesn't touch the summary already
    // built from the old.
    const WorkspaceReadiness workspace = readiness(permissions);
    return {
        .readiness = workspace,
        .setupSummary = WorkspaceSetupSummary::evaluate({
            .readiness = workspace,
            .selectedBackend = whisperLocal,
            .localModelName = "Large v3 Turbo",
            .cloudModelName = std::nullopt,
            .activeMode = smartMode,
            .resolvedAIProvider = AIProvider::openAI,
            .isAIProviderReady = true,
            .outputDestination = WorkspaceOutputDestination::clipboard(),
            .fallbackBackendLabel = "Whisper",
        }),
        .permissionSummary = permissions,
        .hotkeyDisplay = "⌥ Space",
        .selectedBackend = whisperLocal,
        .activeOrDownloadedModelName = "Large v3 Turbo",
        .hasUsableLocalModel = true,
        .isModelLoaded = false,
        .activeMode = smartMode,
        .resolvedAIProvider = AIProvider::openAI,
        .isAIProviderReady = true,
        .storageSnapshot = {},
        .installContext = stableInstall,
    };
}

// Returns the first row with exactly this title. When there is none it records a failure and hands
// back an empty item, so a test that compares the result fails with both messages and carries on
// with its other checks.
ReadinessDiagnosticItem itemTitled(const ReadinessDiagnosticsSummary& summary,
                                   const QString& title) {
    for (const ReadinessDiagnosticItem& item : summary.allItems()) {
        if (item.title == title) {
            return item;
        }
    }
    ADD_FAILURE() << "no row " << title.toStdString();
    return {};
}

QStringList titles(const QList<ReadinessDiagnosticItem>& items) {
    QStringList result;
    for (const ReadinessDiagnosticItem& item : items) {
        result.append(item.title);
    }
    return result;
}

TEST(ReadinessDiagnosticsPresentationSupportTests, AHealthySetupHasNothingToFix) {
    const ReadinessDiagnosticsSummary summary =
        ReadinessDiagnosticsPresentationSupport::summary(healthyInputs());
    // The report takes the headline for a working setup, and no row is in the attention tone, so
    // the count is zero.
    EXPECT_EQ(summary.headline, "Ready to dictate");
    EXPECT_EQ(summary.tone, Tone::ready);
    EXPECT_EQ(summary.attentionCount, 0);
    EXPECT_EQ(titles(summary.setupItems),
              QStringList({"Microphone", "Global Hotkey", "Insert", "Engine", "Output", "AI"}));
    EXPECT_EQ(titles(summary.runtimeItems),
              QStringList({"Model Memory", "Storage", "App Identity"}));
    // allItems keeps the order: setup rows first, then runtime rows. itemTitled searches in that
    // order.
    EXPECT_EQ(summary.allItems(), summary.setupItems + summary.runtimeItems);

    // The members are title, value, detail, icon, tone, action title and action destination. The
    // last two go together: a granted microphone has nothing to offer, so both are empty.
    EXPECT_EQ(
        itemTitled(summary, "Microphone"),
        (ReadinessDiagnosticItem{"Microphone", "Allowed",
                                 "Recording can start from the app button or the global shortcut.",
                                 "mic.fill", Tone::ready, std::nullopt, std::nullopt}));
    // A working row can still carry an action. Here "Change" leads to the shortcuts page, whereas
    // a blocked hotkey offers "Fix" and leads to the permission.
    EXPECT_EQ(itemTitled(summary, "Global Hotkey"),
              (ReadinessDiagnosticItem{
                  "Global Hotkey", "⌥ Space",
                  "The configured shortcut can start dictation outside Dantrel.", "keyboard",
                  Tone::ready, "Change", Destination::settings(SettingsWindowTab::shortcuts)}));
    EXPECT_EQ(
        itemTitled(summary, "Insert"),
        (ReadinessDiagnosticItem{"Insert", "Direct insertion",
                                 "Finished text can be inserted into the focused app.",
                                 "cursorarrow.rays", Tone::ready, std::nullopt, std::nullopt}));
    EXPECT_EQ(itemTitled(summary, "Engine"),
              (ReadinessDiagnosticItem{"Engine", "Whisper · Large v3 Turbo",
                                       "Large v3 Turbo is ready for on-device transcription.",
                                       "waveform.path.ecg", Tone::ready, "Manage",
                                       Destination::settings(SettingsWindowTab::voiceSetup)}));
    // Clipboard output is a choice the user made, so the row is ready. The Insert row is separate
    // and speaks of what the program is able to do.
    EXPECT_EQ(
        itemTitled(summary, "Output"),
        (ReadinessDiagnosticItem{"Output", "Clipboard",
                                 "Finished transcripts stay on the clipboard until you paste them.",
                                 "square.and.arrow.down", Tone::ready, "Change",
                                 Destination::settings(SettingsWindowTab::general)}));
    EXPECT_EQ(itemTitled(summary, "AI"),
              (ReadinessDiagnosticItem{
                  "AI", "OpenAI", "AI enhancement is available for modes that use it.", "sparkles",
                  Tone::ready, "Manage", Destination::settings(SettingsWindowTab::aiModes)}));
    EXPECT_EQ(itemTitled(summary, "App Identity"),
              (ReadinessDiagnosticItem{
                  "App Identity", "Stable",
                  "On Linux, access to the microphone, the keyboard and the keyring does not "
                  "depend on where the program runs from: a build folder works as well as an "
                  "installed copy.",
                  "shippingbox", Tone::ready, std::nullopt, std::nullopt}));
}

TEST(ReadinessDiagnosticsPresentationSupportTests, MissingPermissionsEachOfferAFix) {
    SummaryInputs inputs = healthyInputs();
    // Three different ways of not being granted, the microphone's first. Each has to put its row
    // into the attention tone, which gives the count of three.
    inputs.permissionSummary = {denied, notDetermined, restricted};
    // Must follow the change of permissions. The rows read permissionSummary, but the headline and
    // detail come from the readiness, which would otherwise still describe a healthy setup.
    inputs.readiness = readiness(inputs.permissionSummary);
    const ReadinessDiagnosticsSummary summary =
        ReadinessDiagnosticsPresentationSupport::summary(inputs);

    EXPECT_EQ(summary.attentionCount, 3);
    EXPECT_EQ(summary.tone, Tone::attention);
    // Three things are missing, but the headline names only the microphone, the one without which
    // nothing can be recorded.
    EXPECT_EQ(summary.headline, "Allow microphone to start recording");
    EXPECT_EQ(summary.detail, inputs.readiness.detail);
    EXPECT_EQ(itemTitled(summary, "Microphone"),
              (ReadinessDiagnosticItem{
                  "Microphone", "Needs access",
                  "Microphone access is required before Dantrel can record voice.", "mic.fill",
                  Tone::attention, "Fix", Destination::microphonePermission()}));
    EXPECT_EQ(itemTitled(summary, "Global Hotkey"),
              (ReadinessDiagnosticItem{"Global Hotkey", "App button only",
                                       "Without keyboard access on the X display, ⌥ Space "
                                       "works only while Dantrel is in front.",
                                       "keyboard", Tone::attention, "Fix",
                                       Destination::inputMonitoringPermission()}));
    EXPECT_EQ(
        itemTitled(summary, "Insert"),
        (ReadinessDiagnosticItem{
            "Insert", "Clipboard fallback",
            "Paste access is optional, but without it Dantrel keeps finished text on the "
            "clipboard.",
            "cursorarrow.rays", Tone::attention, "Fix", Destination::accessibilityPermission()}));
}

TEST(ReadinessDiagnosticsPresentationSupportTests, WithoutASoundServerNothingOffersAPermission) {
    SummaryInputs inputs = healthyInputs();
    // Only the microphone's status changes; the other two stay granted, hence a count of one. With
    // no sound server there is no permission to ask for, so the row has an empty value, no action
    // and no destination.
    inputs.permissionSummary.microphoneStatus = soundServerMissing;
    inputs.readiness = readiness(inputs.permissionSummary);
    const ReadinessDiagnosticsSummary summary =
        ReadinessDiagnosticsPresentationSupport::summary(inputs);

    // The same sentence must appear as the report's headline and as the row's detail, so it is
    // written once.
    const QString sentence = QStringLiteral(
        "The sound server is not running (PulseAudio or PipeWire): start it, then try again");
    EXPECT_EQ(summary.headline, sentence);
    EXPECT_EQ(summary.tone, Tone::attention);
    EXPECT_EQ(itemTitled(summary, "Microphone"),
              (ReadinessDiagnosticItem{"Microphone", QString(), sentence, "mic.fill",
                                       Tone::attention, std::nullopt, std::nullopt}));
    EXPECT_EQ(summary.attentionCount, 1);
}

TEST(ReadinessDiagnosticsPresentationSupportTests, TheHeadlineToneAndTheCountAreIndependent) {
    SummaryInputs inputs = healthyInputs();
    // Sets the flag by hand and leaves all other inputs healthy. The overall tone follows the
    // readiness's flag, while the count is taken from the rows, none of which changed. The result
    // is an attention tone with a count of zero.
    inputs.readiness.needsAttention = true;
    const ReadinessDiagnosticsSummary summary =
        ReadinessDiagnosticsPresentationSupport::summary(inputs);
    EXPECT_EQ(summary.tone, Tone::attention);
    EXPECT_EQ(summary.attentionCount, 0);
}

// One selected engine and the row it should produce. The action's destination isn't listed because
// it is the voice setup page for all of them.
struct EngineCase {
    const char* name;
    TranscriptionBackend backend;
    bool hasUsableModel;
    std::optional<QString> modelName;
    // Whether the setup summary keeps its own engine row. When it is dropped, the diagnostics fall
    // back to a general sentence for the detail.
    bool withSetupEngineItem;
    QString value;
    QString detail;
    QString icon;
    Tone tone;
    QString action;
};

TEST(ReadinessDiagnosticsPresentationSupportTests, TheEngineRowSaysWhetherTheEngineCanRun) {
    // Tone and action follow whether the engine can run: parakeet without a model needs attention
    // and offers "Download", and the others offer "Manage". A model's name is shown only for a
    // local engine, so whisper with "Small" reads "Whisper · Small" while deepgram given the same
    // name reads "Deepgram". Being usable and being named are separate inputs: whisper with a
    // usable but unnamed model is still ready, with no name after it.
    const EngineCase cases[] = {
        {"parakeet without a model", parakeet, false, std::nullopt, true, "Parakeet",
         "Download one local model before using the Whisper engine.", "waveform.path.ecg",
         Tone::attention, "Download"},
        {"whisper with its model", whisperLocal, true, "Small", true, "Whisper · Small",
         "Small is ready for on-device transcription.", "waveform.path.ecg", Tone::ready, "Manage"},
        {"whisper with an unnamed model", whisperLocal, true, std::nullopt, true, "Whisper",
         "Download a local model to finish preparing Whisper.", "waveform.path.ecg", Tone::ready,
         "Manage"},
        {"groq without a summary row", cloudGroq, false, std::nullopt, false, "Groq",
         "The selected transcription engine is ready.", "network", Tone::ready, "Manage"},
        {"deepgram with a summary row", cloudDeepgram, false, "Small", true, "Deepgram",
         "Cloud dictation is selected for live transcription.", "network", Tone::ready, "Manage"},
        {"platform recognizer", appleSpeech, false, std::nullopt, false,
         "Platform Recognizer (unavailable)", "The selected transcription engine is ready.",
         "apple.logo", Tone::ready, "Manage"},
        {"hosted cloud", dantrelCloud, true, std::nullopt, false, "Dantrel Cloud",
         "The selected transcription engine is ready.", "network", Tone::ready, "Manage"},
    };
    for (const EngineCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SummaryInputs inputs = healthyInputs();
        inputs.selectedBackend = testCase.backend;
        inputs.hasUsableLocalModel = testCase.hasUsableModel;
        inputs.activeOrDownloadedModelName = testCase.modelName;
        // The summary from healthyInputs describes Whisper with Large v3 Turbo, so it is evaluated
        // again for the case's backend and model; otherwise the row's detail would speak of the
        // wrong engine.
        inputs.setupSummary = WorkspaceSetupSummary::evaluate({
            .readiness = inputs.readiness,
            .selectedBackend = testCase.backend,
            .localModelName = testCase.modelName,
            .cloudModelName = std::nullopt,
            .activeMode = smartMode,
            .resolvedAIProvider = std::nullopt,
            .isAIProviderReady = false,
            .outputDestination = WorkspaceOutputDestination::pasteAtCursor(),
            .fallbackBackendLabel = "Whisper",
        });
        if (!testCase.withSetupEngineItem) {
            // The engine's row is the first in the summary's list. If that order changes, this
            // would remove some other row and the fallback would no longer be exercised.
            inputs.setupSummary.items.removeFirst();
        }
        const ReadinessDiagnosticItem engine =
            itemTitled(ReadinessDiagnosticsPresentationSupport::summary(inputs), "Engine");
        EXPECT_EQ(engine.value, testCase.value);
        EXPECT_EQ(engine.detail, testCase.detail);
        EXPECT_EQ(engine.iconName, testCase.icon);
        EXPECT_EQ(engine.tone, testCase.tone);
        EXPECT_EQ(engine.actionTitle, testCase.action);
        EXPECT_EQ(engine.actionDestination, Destination::settings(SettingsWindowTab::voiceSetup));
    }
}

TEST(ReadinessDiagnosticsPresentationSupportTests, WithoutAnOutputRowInsertingAtTheCursorIsShown) {
    SummaryInputs inputs = healthyInputs();
    // Healthy inputs chose the clipboard, so "Insert at Cursor" can only come from the fallback
    // used when the summary has no output row. The fallback's detail is that destination's own
    // sentence, and its tone is ready.
    inputs.setupSummary.items.clear();
    const ReadinessDiagnosticItem output =
        itemTitled(ReadinessDiagnosticsPresentationSupport::summary(inputs), "Output");
    EXPECT_EQ(output.value, "Insert at Cursor");
    EXPECT_EQ(output.detail, WorkspaceOutputDestination::pasteAtCursor().detail());
    EXPECT_EQ(output.tone, Tone::ready);
}

// A mode, the provider found for it, and whether that provider can be used now. A provider that is
// present but not ready is a different case from having none.
struct AICase {
    const char* name;
    ActiveModeDescription mode;
    std::optional<AIProvider> provider;
    bool providerReady;
    QString value;
    QString detail;
    Tone tone;
    QString action;
    QString icon;
};

TEST(ReadinessDiagnosticsPresentationSupportTests, TheAIRowFollowsTheModeAndItsProvider) {
    // The mode is considered before the provider: raw mode says "Not used" even though OpenAI is
    // there and ready. Without a provider the outcome depends on the mode, since a smart mode can
    // clean up locally and is ready, while Email can't do its rewriting and needs attention. With
    // a provider, readiness decides between its name and "Temporarily paused", the one case with a
    // different icon.
    const AICase cases[] = {
        {"raw mode", rawMode, AIProvider::openAI, true, "Not used",
         "The active mode saves raw transcription without AI enhancement.", Tone::neutral, "Modes",
         "sparkles"},
        {"smart mode with enhancement off and no provider",
         {true, "Smart", false, std::nullopt},
         std::nullopt,
         false,
         "Local cleanup",
         "Smart mode can clean dictation locally when no AI provider is configured.",
         Tone::ready,
         "Manage",
         "sparkles"},
        {"rewriting mode without provider", emailMode, std::nullopt, false, "Needs provider",
         "Email needs a configured AI provider before its post-processing can run.",
         Tone::attention, "Set up", "sparkles"},
        {"ready provider", emailMode, AIProvider::ollama, true, "Ollama (Local)",
         "AI enhancement is available for modes that use it.", Tone::ready, "Manage", "sparkles"},
        {"paused provider", smartMode, AIProvider::anthropic, false, "Temporarily paused",
         "Repeated provider failures are being circuit-broken so transcription can keep falling "
         "back cleanly.",
         Tone::attention, "Manage", "bolt.trianglebadge.exclamationmark"},
    };
    for (const AICase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SummaryInputs inputs = healthyInputs();
        // These three fields are what the row reads. The setup summary is left describing smart
        // mode with OpenAI, so an answer taken from there would fail for raw mode.
        inputs.activeMode = testCase.mode;
        inputs.resolvedAIProvider = testCase.provider;
        inputs.isAIProviderReady = testCase.providerReady;
        EXPECT_EQ(itemTitled(ReadinessDiagnosticsPresentationSupport::summary(inputs), "AI"),
                  (ReadinessDiagnosticItem{"AI", testCase.value, testCase.detail, testCase.icon,
                                           testCase.tone, testCase.action,
                                           Destination::settings(SettingsWindowTab::aiModes)}));
    }
}

// The tone isn't a column because it is neutral in all these cases: whether a model is in memory
// right now is information and not a blocker.
struct MemoryCase {
    const char* name;
    TranscriptionBackend backend;
    bool hasUsableModel;
    std::optional<QString> modelName;
    bool loaded;
    QString value;
    QString detail;
    QString action;
};

TEST(ReadinessDiagnosticsPresentationSupportTests, ModelMemorySaysWhetherTheModelIsResident) {
    // A cloud engine with no usable model says "No local model" even when the loaded flag is true
    // and a name is given, so the last case sets both. A cloud engine with a model on disk is
    // "Idle", like a local one. With no name, the sentence begins with "local model" in its place,
    // as the parakeet case shows. The action is "Models", or "Download" where there is nothing to
    // manage.
    const MemoryCase cases[] = {
        {"loaded", whisperLocal, true, "Small", true, "Loaded now",
         "Small is resident in memory and will auto-unload after idle time.", "Models"},
        {"idle", parakeet, false, std::nullopt, false, "Idle",
         "local model is downloaded and will load on demand.", "Models"},
        {"cloud with a model on disk", cloudOpenAI, true, "Base", false, "Idle",
         "Base is downloaded and will load on demand.", "Models"},
        {"cloud only", cloudOpenAI, false, "Base", true, "No local model",
         "Download a local model when you want Whisper fallback and offline confidence.",
         "Download"},
    };
    for (const MemoryCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SummaryInputs inputs = healthyInputs();
        inputs.selectedBackend = testCase.backend;
        inputs.hasUsableLocalModel = testCase.hasUsableModel;
        inputs.activeOrDownloadedModelName = testCase.modelName;
        inputs.isModelLoaded = testCase.loaded;
        EXPECT_EQ(
            itemTitled(ReadinessDiagnosticsPresentationSupport::summary(inputs), "Model Memory"),
            (ReadinessDiagnosticItem{"Model Memory", testCase.value, testCase.detail, "memorychip",
                                     Tone::neutral, testCase.action,
                                     Destination::settings(SettingsWindowTab::voiceSetup)}));
    }
}

TEST(ReadinessDiagnosticsPresentationSupportTests, StorageSumsTheFourPlacesAndNamesEach) {
    SummaryInputs inputs = healthyInputs();
    // An empty snapshot is shown as zeros in KB and not as an unknown value, so the row exists
    // before anything has been measured. Its action refreshes the figures and doesn't open a
    // settings page.
    const ReadinessDiagnosticItem empty =
        itemTitled(ReadinessDiagnosticsPresentationSupport::summary(inputs), "Storage");
    EXPECT_EQ(empty,
              (ReadinessDiagnosticItem{"Storage", "0 KB",
                                       "Library 0 KB · meetings 0 KB · retained audio 0 KB · "
                                       "models 0 KB",
                                       "externaldrive", Tone::neutral, "Refresh",
                                       Destination::refreshStorage()}));

    // Sizes are in bytes and in the order the detail names them: library, meetings, retained
    // audio, models. They add up to 3,252,320,000, shown as 3.25 GB, so the units are decimal,
    // with 1 GB being 1,000,000,000 bytes. Binary units would give about 3.03 for the same sum.
    inputs.storageSnapshot = {1'500'000, 250'000'000, 820'000, 3'000'000'000};
    const ReadinessDiagnosticItem measured =
        itemTitled(ReadinessDiagnosticsPresentationSupport::summary(inputs), "Storage");
    EXPECT_EQ(measured.value, "3.25 GB");
    EXPECT_EQ(measured.detail,
              "Library 1.5 MB · meetings 250 MB · retained audio 820 KB · models 3 GB");
}

TEST(ReadinessDiagnosticsPresentationSupportTests, AnUnstableIdentityExplainsHowToFixIt) {
    // Ad hoc and unsigned both count as unstable. Each context supplies its own setup message, so
    // the expected detail is asked of the same object that goes into the inputs.
    for (const AppInstallContext& context :
         {adHocInstall, AppInstallContext("/usr/bin/dantrel", "/home/ada",
                                          CodeSignatureStability::unsignedCode())}) {
        SummaryInputs inputs = healthyInputs();
        inputs.installContext = context;
        const ReadinessDiagnosticsSummary summary =
            ReadinessDiagnosticsPresentationSupport::summary(inputs);
        EXPECT_EQ(itemTitled(summary, "App Identity"),
                  (ReadinessDiagnosticItem{"App Identity", "Unstable",
                                           context.manualPermissionSetupMessage(), "shippingbox",
                                           Tone::attention, "Details",
                                           Destination::settings(SettingsWindowTab::advanced)}));
        // The setup is otherwise healthy and the readiness isn't evaluated again, so the identity
        // row alone makes up the count. It is a runtime row, which shows that the count covers
        // both lists.
        EXPECT_EQ(summary.attentionCount, 1);
    }
}

TEST(ReadinessDiagnosticsPresentationSupportTests, ACopyInABuildFolderHasAStableIdentity) {
    SummaryInputs inputs = healthyInputs();
    // Leaving out the signature argument uses its default, and the path is a build folder under
    // /tmp. Neither may turn the identity unstable: where the program runs from has no influence
    // on the result here.
    inputs.installContext = AppInstallContext("/tmp/build/dantrel", "/home/ada");
    const ReadinessDiagnosticItem identity =
        itemTitled(ReadinessDiagnosticsPresentationSupport::summary(inputs), "App Identity");
    EXPECT_EQ(identity.value, "Stable");
    EXPECT_EQ(identity.detail, AppInstallContext::stableInstallDetail);
    EXPECT_EQ(identity.tone, Tone::ready);
}

TEST(ReadinessDiagnosticsPresentationSupportTests, TheHotkeyRoadFollowsTheGlobalHotkeyRow) {
    ReadinessDiagnosticsPresentationSupport::SummaryInputs inputs = healthyInputs();
    // Taken before hotkeyRoad is set, as the reference for what the extra row changes. With no
    // road described, no such row is listed.
    const ReadinessDiagnosticsSummary without =
        ReadinessDiagnosticsPresentationSupport::summary(inputs);
    inputs.hotkeyRoad = ReadinessDiagnosticsPresentationSupport::HotkeyRoadDescription{
        "Compositor key binding", "Your compositor runs dantrel --hotkey."};
    const ReadinessDiagnosticsSummary with =
        ReadinessDiagnosticsPresentationSupport::summary(inputs);
    // Fatal, because the lines below read positions 1 and 2 with at(), which requires the index to
    // exist.
    ASSERT_EQ(with.setupItems.size(), without.setupItems.size() + 1);
    EXPECT_EQ(with.setupItems.at(1).title, "Global Hotkey");
    EXPECT_EQ(
        with.setupItems.at(2),
        (ReadinessDiagnosticItem{
            "How the hotkey reaches Dantrel", "Compositor key binding",
            "Your compositor runs dantrel --hotkey.", "keyboard", ReadinessDiagnosticTone::neutral,
            "Shortcuts", ReadinessDiagnosticDestination::settings(SettingsWindowTab::shortcuts)}));
    // The road's row is neutral, so it adds a line to read without adding a blocker, and the
    // runtime rows are untouched.
    EXPECT_EQ(with.attentionCount, without.attentionCount);
    EXPECT_EQ(with.runtimeItems, without.runtimeItems);
}

TEST(ReadinessDiagnosticsPresentationSupportTests,
     TheHotkeyRowSaysWhyTheDesktopsShortcutsAreNotUsed) {
    ReadinessDiagnosticsPresentationSupport::SummaryInputs inputs = healthyInputs();
    // The reason noSessionBus gives the guide a reasonNote to explain why this road was taken.
    // Without a reason, as in the test above, the description has only its title and what the road
    // allows.
    const HotkeyRoadGuide guide =
        HotkeyRoadGuide::make(HotkeyRoad::compositorKeyBinding, {true, true, true}, 0, 0, false,
                              HotkeyRoadStatus::Reason::noSessionBus);
    // The third member is the note on the reason. When it is filled the row shows it as its detail
    // in place of guide.allows, while the title still becomes the value.
    inputs.hotkeyRoad = ReadinessDiagnosticsPresentationSupport::HotkeyRoadDescription{
        guide.title, guide.allows, guide.reasonNote};
    const ReadinessDiagnosticItem row =
        ReadinessDiagnosticsPresentationSupport::summary(inputs).setupItems.at(2);
    EXPECT_EQ(row.title, "How the hotkey reaches Dantrel");
    EXPECT_EQ(row.value, "Compositor key binding");
    EXPECT_EQ(row.detail, HotkeyRoadGuide::noSessionBusNote);
    // Comparing with the constant alone would still pass if its text lost its point, so the words
    // a user needs are checked as well.
    EXPECT_TRUE(row.detail.contains("session bus"));
}

// The Global Hotkey row and the headline say whether the hotkey reaches the
// program on the road it takes, in the words of the Shortcuts page's guide.
TEST(ReadinessDiagnosticsPresentationSupportTests, TheHotkeyRowIsABlockerWhereNothingBindsTheKey) {
    using Desktop = HotkeyRoadGuide::Desktop;
    using Reason = HotkeyRoadStatus::Reason;
    const QString reaches = "The configured shortcut can start dictation outside Dantrel.";
    // Both blocked cases start with the shared unbound note and add the steps for their own
    // desktop. Building the expected text from the constant leaves only the desktop's part spelled
    // out here.
    const QString onGnome = HotkeyRoadGuide::unboundNote +
                            " On GNOME, add a custom shortcut in Settings, Keyboard, Keyboard "
                            "Shortcuts that runs dantrel --hotkey tap.";
    const QString onKde = HotkeyRoadGuide::unboundNote +
                          " On KDE Plasma, add a custom shortcut on the Shortcuts page of Plasma's "
                          "settings (Add New, Command or Script) that runs dantrel --hotkey tap.";
    // What decides the row is the road, the desktop and whether the command has been seen to run.
    // On a road where the key arrives by itself, the X11 grab or the portal, the row is ready
    // without any sign of use. On a compositor binding the command having run is the proof. Until
    // then GNOME and KDE are "Not bound" and need attention, whereas sway stays neutral, because
    // its configuration wasn't read and the key may well be bound.
    const struct {
        const char* name;
        HotkeyRoad road;
        Reason reason;
        Desktop desktop;
        bool commandSeen;
        QString value;
        QString detail;
        Tone tone;
        QString action;
    } cases[] = {
        {"the X11 key grab", HotkeyRoad::x11KeyGrab, Reason::none, Desktop::other, false, "⌥ Space",
         reaches, Tone::ready, "Change"},
        {"KDE's portal", HotkeyRoad::desktopShortcutPortal, Reason::none, Desktop::kde, false,
         "⌥ Space", reaches, Tone::ready, "Change"},
        {"GNOME before 48, no custom shortcut has run", HotkeyRoad::compositorKeyBinding,
         Reason::none, Desktop::gnome, false, "Not bound", onGnome, Tone::attention, "Fix"},
        {"KDE after its portal declined", HotkeyRoad::compositorKeyBinding, Reason::portalDeclined,
         Desktop::kde, false, "Not bound", onKde, Tone::attention, "Fix"},
        {"GNOME's custom shortcut ran", HotkeyRoad::compositorKeyBinding, Reason::none,
         Desktop::gnome, true, "⌥ Space", reaches, Tone::ready, "Change"},
        {"sway's configuration, unread, has not run the command", HotkeyRoad::compositorKeyBinding,
         Reason::none, Desktop::sway, false, "⌥ Space", HotkeyRoadGuide::unobservedNote,
         Tone::neutral, "Change"},
        {"sway's binding ran", HotkeyRoad::compositorKeyBinding, Reason::none, Desktop::sway, true,
         "⌥ Space", reaches, Tone::ready, "Change"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SummaryInputs inputs = healthyInputs();
        // Only the road, reason, desktop and commandSeen vary; the other arguments are the same
        // for each case, so a different row can't be put down to them.
        const HotkeyRoadGuide guide =
            HotkeyRoadGuide::make(testCase.road, {true, false, true}, 49, 0, false, testCase.reason,
                                  testCase.desktop, testCase.commandSeen);
        // Here the description also carries the reach and its note, the last two members. The
        // earlier tests leave them out, and their Global Hotkey row stays an ordinary one without
        // a blocker.
        inputs.hotkeyRoad = ReadinessDiagnosticsPresentationSupport::HotkeyRoadDescription{
            guide.title, guide.allows, guide.reasonNote, guide.reach, guide.reachNote};
        const ReadinessDiagnosticsSummary summary =
            ReadinessDiagnosticsPresentationSupport::summary(inputs);
        const ReadinessDiagnosticItem row = itemTitled(summary, "Global Hotkey");
        EXPECT_EQ(row.value, testCase.value);
        EXPECT_EQ(row.detail, testCase.detail);
        EXPECT_EQ(row.tone, testCase.tone);
        EXPECT_EQ(row.actionTitle, testCase.action);
        EXPECT_EQ(row.actionDestination, Destination::settings(SettingsWindowTab::shortcuts));
        // Only the attention tone counts as blocked. The neutral sway case therefore keeps a count
        // of zero, a ready report and the headline "Ready to dictate", although its row can't
        // confirm that the key works.
        const bool blocked = testCase.tone == Tone::attention;
        EXPECT_EQ(summary.attentionCount, blocked ? 1 : 0);
        EXPECT_EQ(summary.tone, blocked ? Tone::attention : Tone::ready);
        // A blocked hotkey doesn't take away recording from the window, so the headline is
        // weakened to "Ready to record" and not replaced by a failure.
        EXPECT_EQ(summary.headline, blocked ? "Ready to record" : "Ready to dictate");
        EXPECT_EQ(summary.detail, blocked ? WorkspaceReadiness::unboundHotkeyDetail(true, false)
                                          : inputs.readiness.detail);
        // With the hotkey blocked, the promise that text will be placed after holding it must be
        // gone from the detail, whatever else the sentence says.
        EXPECT_EQ(summary.detail.contains("will place polished text"), !blocked);
    }
}

TEST(ReadinessDiagnosticsPresentationSupportTests, TheHeadlineSaysSoWhenTextCanOnlyBeCopied) {
    using Permission = KeystrokeRoadPermission;
    // Two independent inputs shape the sentence. The way into other apps decides whether it
    // promises to place the text or only to copy it; the reach of the hotkey decides the headline
    // and whether the detail explains that the key doesn't arrive. The last case has both
    // problems, and its detail mentions both.
    const struct {
        const char* name;
        std::optional<PasteIntoOtherApps::Status> paste;
        HotkeyReach reach;
        QString headline;
        QString detail;
    } cases[] = {
        {"text reaches the app",
         PasteIntoOtherApps::Status{KeystrokeRoadKind::remoteDesktopPortal, true},
         HotkeyReach::delivers, "Ready to dictate",
         "Your on-device dictation setup is ready. Hold the hotkey, speak, and Dantrel will "
         "place polished text where you are working."},
        {"remote input refused",
         PasteIntoOtherApps::Status{KeystrokeRoadKind::remoteDesktopPortal, true,
                                    Permission::refused},
         HotkeyReach::delivers, "Ready to dictate",
         "Your on-device dictation setup is ready. Hold the hotkey, speak, and Dantrel will copy "
         "polished text to the clipboard for you to paste."},
        {"no way into other apps", PasteIntoOtherApps::Status{std::nullopt, true},
         HotkeyReach::delivers, "Ready to dictate", WorkspaceReadiness::copyOnlyReadyDetail(true)},
        {"refused, and nothing binds the hotkey",
         PasteIntoOtherApps::Status{KeystrokeRoadKind::remoteDesktopPortal, true,
                                    Permission::refused},
         HotkeyReach::unbound, "Ready to record",
         "On-device dictation is ready from the window, but the hotkey does not reach Dantrel "
         "yet: see Global Hotkey below. Dictated text is copied to the clipboard for you to "
         "paste."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SummaryInputs inputs = healthyInputs();
        inputs.pasteIntoOtherApps = testCase.paste;
        // The road's own texts are left blank and the reach note is a marker, since neither may
        // show up in the headline or detail compared below.
        inputs.hotkeyRoad = ReadinessDiagnosticsPresentationSupport::HotkeyRoadDescription{
            "Compositor key binding", "", "", testCase.reach, "Bind it."};
        const ReadinessDiagnosticsSummary summary =
            ReadinessDiagnosticsPresentationSupport::summary(inputs);
        EXPECT_EQ(summary.headline, testCase.headline);
        EXPECT_EQ(summary.detail, testCase.detail);
    }

    // A readiness with a blocker of its own keeps its words.
    SummaryInputs noMicrophone = healthyInputs();
    // The first permission is the microphone's. The two conditions that change the wording, no way
    // into other apps and an unbound hotkey, are set as well, so all three compete for the
    // headline.
    noMicrophone.readiness = readiness({denied, granted, granted});
    noMicrophone.pasteIntoOtherApps = PasteIntoOtherApps::Status{std::nullopt, true};
    noMicrophone.hotkeyRoad = ReadinessDiagnosticsPresentationSupport::HotkeyRoadDescription{
        "Compositor key binding", "", "", HotkeyReach::unbound, "Bind it."};
    const ReadinessDiagnosticsSummary summary =
        ReadinessDiagnosticsPresentationSupport::summary(noMicrophone);
    // Neither the copying sentence nor the hotkey's replaces the microphone's: those adjust only a
    // readiness that is otherwise ready.
    EXPECT_EQ(summary.headline, noMicrophone.readiness.headline);
    EXPECT_EQ(summary.detail, noMicrophone.readiness.detail);
}

// XTest is granted in every case: on Wayland it reaches only Xwayland's
// windows, so the row follows the way into native windows instead.
TEST(ReadinessDiagnosticsPresentationSupportTests, OnWaylandTheInsertRowFollowsHowTextReachesApps) {
    using Permission = KeystrokeRoadPermission;
    using Kind = KeystrokeRoadKind;
    struct Case {
        PasteIntoOtherApps::Status status;
        QString value;
        Tone tone;
        // Empty by default, so a row in the list below that names no button also demands that none
        // is offered.
        std::optional<QString> action = std::nullopt;
        std::optional<Destination> destination = std::nullopt;
    };
    // Permission that is still to be asked for, or is being asked for now, counts as ready:
    // nothing has been turned down yet. Refused and failed both need attention, but only a refusal
    // can be put to the desktop again, so only that case has a button. With no way into native
    // windows at all, the value is "Clipboard only".
    const Case cases[] = {
        {{Kind::waylandVirtualKeyboard, true}, "Virtual keyboard", Tone::ready},
        {{Kind::remoteDesktopPortal, true, Permission::allowed, true},
         "Remote input · Allowed",
         Tone::ready},
        {{Kind::remoteDesktopPortal, true, Permission::willAsk},
         "Remote input · Will ask",
         Tone::ready},
        {{Kind::remoteDesktopPortal, true, Permission::asking},
         "Remote input · Asking now",
         Tone::ready},
        {{Kind::remoteDesktopPortal, true, Permission::refused},
         "Remote input · Refused",
         Tone::attention,
         "Ask Again",
         Destination::askDesktopAgain()},
        {{Kind::remoteDesktopPortal, true, Permission::failed},
         "Remote input · Failed",
         Tone::attention},
        {{std::nullopt, true}, "Clipboard only", Tone::attention},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.value.toStdString());
        SummaryInputs inputs = healthyInputs();
        inputs.pasteIntoOtherApps = testCase.status;
        const ReadinessDiagnosticsSummary summary =
            ReadinessDiagnosticsPresentationSupport::summary(inputs);
        const ReadinessDiagnosticItem insert = itemTitled(summary, "Insert");
        // The detail isn't repeated in the list: the row must use the sentence PasteIntoOtherApps
        // gives for the same status, so the two places can't drift apart.
        const PasteIntoOtherApps shown = PasteIntoOtherApps::describe(testCase.status);
        EXPECT_EQ(insert.value, testCase.value);
        EXPECT_EQ(insert.detail, shown.detail);
        EXPECT_EQ(insert.tone, testCase.tone);
        EXPECT_EQ(insert.actionTitle, testCase.action);
        EXPECT_EQ(insert.actionDestination, testCase.destination);
        // A blocker counts: the card no longer says there are none.
        EXPECT_EQ(summary.attentionCount, testCase.tone == Tone::attention ? 1 : 0);
    }

    // On X11 the row stays XTest's.
    SummaryInputs x11 = healthyInputs();
    // The second member is false here and true in the Wayland cases above. With it false, the row
    // goes by the granted permission again and shows the same value as in the healthy setup, which
    // sets no status at all.
    x11.pasteIntoOtherApps = PasteIntoOtherApps::Status{Kind::x11Keystrokes, false};
    EXPECT_EQ(itemTitled(ReadinessDiagnosticsPresentationSupport::summary(x11), "Insert").value,
              "Direct insertion");
}

} // namespace readinessDiagnosticsPresentationSupportTests
} // namespace
} // namespace velmora
