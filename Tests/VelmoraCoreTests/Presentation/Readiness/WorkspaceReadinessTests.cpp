/*
 * Checks how WorkspaceReadiness::evaluate turns one set of inputs into a state, a headline, a
 * detail text, an attention flag and a list of recommended permissions. The tests start from
 * inputs where nothing is wrong, spoil a few fields and compare the result, so an unexpected
 * verdict points at the fields just changed. A table fixes the order of the rules: store,
 * microphone or sound server, local model, install, ready. The remaining tests cover the wording
 * of each blocker, the verdict passed in from DictationEngineReadiness, and equality of states.
 */
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Permissions/PermissionExperienceCopy.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace workspaceReadinessTests {

using enum PermissionStatus;
using Kind = WorkspaceReadiness::State::Kind;

// The signature is unknown, not known to be good, and that must be enough to pass without an
// install warning.
const AppInstallContext stableInstall("/usr/bin/dantrel", "/home/ada",
                                      CodeSignatureStability::unknown());
// Only a signature a caller gives can still make a copy unstable.
const AppInstallContext adHocSignedCopy("/home/ada/src/dantrel/build/dantrel", "/home/ada",
                                        CodeSignatureStability::adHoc());

// Returned by value, so a test can change its copy without touching another's. The three
// permissions are given by position: microphone, accessibility, input monitoring. The engine
// verdict is not set here, so these inputs are judged by hasUsableLocalModel and the backend
// flags.
WorkspaceReadiness::Inputs readyInputs() {
    return {
        .permissionSummary = {granted, granted, granted},
        .installContext = stableInstall,
        .selectedBackendIsLocal = true,
        .selectedBackendRequiresLocalModel = true,
        .hasUsableLocalModel = true,
        .persistenceIssue = std::nullopt,
        .channel = AppDistributionChannel::direct,
    };
}

TEST(WorkspaceReadinessTests, EverythingInPlaceIsReadyToDictate) {
    const WorkspaceReadiness readiness = WorkspaceReadiness::evaluate(readyInputs());
    EXPECT_EQ(readiness.state, WorkspaceReadiness::State::ready());
    EXPECT_EQ(readiness.headline, "Ready to dictate");
    EXPECT_EQ(readiness.detail,
              "Your on-device dictation setup is ready. Hold the hotkey, speak, and Dantrel will "
              "place polished text where you are working.");
    EXPECT_FALSE(readiness.needsAttention);
    EXPECT_TRUE(readiness.recommendedPermissions.isEmpty());

    // Changing the locality flag alone drops "on-device" from the sentence; the state remains
    // ready.
    WorkspaceReadiness::Inputs cloud = readyInputs();
    cloud.selectedBackendIsLocal = false;
    EXPECT_EQ(WorkspaceReadiness::evaluate(cloud).detail,
              "Your dictation setup is ready. Hold the hotkey, speak, and Dantrel will place "
              "polished text where you are working.");
}

// Accessibility does not block recording, so the state stays ready while the headline and the
// attention flag change. Code that looks at the state alone would miss the difference.
TEST(WorkspaceReadinessTests, MissingOptionalPermissionsStillRecordButDrawAttention) {
    WorkspaceReadiness::Inputs inputs = readyInputs();
    inputs.permissionSummary.accessibilityStatus = denied;
    const WorkspaceReadiness readiness = WorkspaceReadiness::evaluate(inputs);
    EXPECT_EQ(readiness.state, WorkspaceReadiness::State::ready());
    EXPECT_EQ(readiness.headline, "Ready to record");
    EXPECT_TRUE(readiness.needsAttention);
    EXPECT_EQ(readiness.recommendedPermissions, QStringList({"Paste Access"}));
    // The second half comes from the shared copy helper, so rewording it there does not break this
    // test, while changing how the two sentences are joined does.
    EXPECT_EQ(readiness.detail, "On-device dictation is ready right now. " +
                                    PermissionExperienceCopy::upgradeSentence({"Paste Access"}));

    // A channel without the global hotkey does not count Input Monitoring.
    inputs.permissionSummary = {granted, granted, denied};
    // The whole summary was replaced above, which also grants accessibility again. With that still
    // denied, the headline could not return to "Ready to dictate".
    inputs.channel = AppDistributionChannel::appStore;
    EXPECT_EQ(WorkspaceReadiness::evaluate(inputs).headline, "Ready to dictate");
}

// One row of the rule table. It holds a Kind and not a full State, because a missing-permissions
// state also carries a list that the table does not check.
struct RuleCase {
    const char* name;
    WorkspaceReadiness::Inputs inputs;
    Kind kind;
    QString headline;
};

TEST(WorkspaceReadinessTests, TheFirstRuleThatAppliesDecides) {
    // Applies one change to a fresh baseline and returns the result, so rows cannot affect each
    // other. It is generic because each row passes a lambda of its own type.
    const auto with = [](auto change) {
        WorkspaceReadiness::Inputs inputs = readyInputs();
        change(inputs);
        return inputs;
    };
    // Sets off every rule below the store at once, with the backend still local. A row that adds
    // one more problem then shows which rule wins.
    const auto everythingWrong = [](WorkspaceReadiness::Inputs& inputs) {
        inputs.permissionSummary = {denied, denied, denied};
        inputs.hasUsableLocalModel = false;
        inputs.installContext = adHocSignedCopy;
    };
    const RuleCase cases[] = {
        {"store broken wins over everything", with([&](auto& inputs) {
             everythingWrong(inputs);
             inputs.persistenceIssue = "The saved Library could not be opened.";
         }),
         Kind::persistenceRecovery, "Repair saved Library before relying on it"},
        {"a blank store issue is ignored", with([&](auto& inputs) {
             // Whitespace alone counts as no issue, so evaluation falls through to the next rule,
             // the denied microphone.
             everythingWrong(inputs);
             inputs.persistenceIssue = " \n\t ";
         }),
         Kind::missingPermissions, "Allow microphone to start recording"},
        // No permission is missing: the sound server is named, before the
        // model and the install, after the store.
        {"no sound server before everything but the store", with([&](auto& inputs) {
             everythingWrong(inputs);
             // Must follow everythingWrong, which overwrites the whole summary and would turn this
             // status back into denied.
             inputs.permissionSummary.microphoneStatus = soundServerMissing;
         }),
         Kind::soundServerMissing,
         "The sound server is not running (PulseAudio or PipeWire): start it, then try again"},
        {"missing model before unstable install", with([](auto& inputs) {
             inputs.hasUsableLocalModel = false;
             inputs.installContext = adHocSignedCopy;
         }),
         Kind::localModelRequired, "Choose a Whisper model"},
        {"a cloud engine never needs a local model", with([](auto& inputs) {
             // The backend still claims to require a local model here, so this row fails if that
             // flag is read without checking locality first.
             inputs.selectedBackendIsLocal = false;
             inputs.hasUsableLocalModel = false;
         }),
         Kind::ready, "Ready to dictate"},
        {"a local engine without a model of its own", with([](auto& inputs) {
             inputs.selectedBackendRequiresLocalModel = false;
             inputs.hasUsableLocalModel = false;
         }),
         Kind::ready, "Ready to dictate"},
        {"unstable install", with([](auto& inputs) { inputs.installContext = adHocSignedCopy; }),
         Kind::installWarning, "Use the installed app"},
        {"a copy in a build folder", with([](auto& inputs) {
             // Same path as adHocSignedCopy but with no signature given: the build folder by
             // itself must not cause a warning.
             inputs.installContext =
                 AppInstallContext("/home/ada/src/dantrel/build/dantrel", "/home/ada");
         }),
         Kind::ready, "Ready to dictate"},
    };
    for (const RuleCase& testCase : cases) {
        // Adds the row's name to any failure message, since all rows share the same expectations.
        SCOPED_TRACE(testCase.name);
        const WorkspaceReadiness readiness = WorkspaceReadiness::evaluate(testCase.inputs);
        EXPECT_EQ(readiness.state.kind(), testCase.kind);
        EXPECT_EQ(readiness.headline, testCase.headline);
        // Holds because no ready row lacks an optional permission. A row with accessibility denied
        // and the rest in place would be ready and still need attention, so it does not fit this
        // table.
        EXPECT_EQ(readiness.needsAttention, testCase.kind != Kind::ready);
    }
}

TEST(WorkspaceReadinessTests, EachBlockerExplainsItself) {
    WorkspaceReadiness::Inputs inputs = readyInputs();
    inputs.persistenceIssue = "  Store is damaged.\n";
    // The issue is shown as given.
    EXPECT_EQ(WorkspaceReadiness::evaluate(inputs).detail, "  Store is damaged.\n");

    inputs = readyInputs();
    // A microphone that was never asked for blocks just as a denied one does. The state lists the
    // blocking permission, while the denied accessibility goes to the recommendations.
    inputs.permissionSummary = {notDetermined, denied, granted};
    const WorkspaceReadiness microphone = WorkspaceReadiness::evaluate(inputs);
    EXPECT_EQ(microphone.state, WorkspaceReadiness::State::missingPermissions({"Microphone"}));
    EXPECT_EQ(microphone.detail,
              PermissionExperienceCopy::microphoneBlockingSummary({"Paste Access"}));
    EXPECT_EQ(microphone.recommendedPermissions, QStringList({"Paste Access"}));

    // The headline is the whole sentence; nothing repeats it.
    inputs.permissionSummary.microphoneStatus = soundServerMissing;
    // Accessibility is still denied from the step above, so Paste Access stays recommended
    // although the blocker has changed.
    const WorkspaceReadiness soundServer = WorkspaceReadiness::evaluate(inputs);
    EXPECT_EQ(soundServer.state, WorkspaceReadiness::State::soundServerMissing());
    EXPECT_TRUE(soundServer.detail.isEmpty());
    EXPECT_EQ(soundServer.recommendedPermissions, QStringList({"Paste Access"}));

    inputs = readyInputs();
    inputs.hasUsableLocalModel = false;
    EXPECT_EQ(WorkspaceReadiness::evaluate(inputs).detail,
              "Download one Whisper model so dictation can start instantly without asking you to "
              "switch engines.");

    inputs = readyInputs();
    inputs.installContext = adHocSignedCopy;
    EXPECT_EQ(WorkspaceReadiness::evaluate(inputs).detail,
              adHocSignedCopy.manualPermissionSetupMessage());
}

// The program hands in the engine's own verdict: a local engine with no model
// reads as every local engine without its model does; a model on its way or
// one that would not load is told in the engine's words.
TEST(WorkspaceReadinessTests, TheEngineVerdictOfALocalEngineWithoutAModelAsksForAWhisperModel) {
    // Copies the entry out of the catalog; the dereference relies on the catalog having a model
    // with this id.
    const WhisperModel small = *WhisperModelCatalog::model(QStringLiteral("ggml-small"));
    DictationEngineReadiness::Inputs local{.selectedBackend = TranscriptionBackend::whisperLocal,
                                           .recommendedModel = small};
    WorkspaceReadiness::Inputs inputs = readyInputs();
    inputs.hasUsableLocalModel = false;
    inputs.engine = DictationEngineReadiness::evaluate(local);
    const WorkspaceReadiness noModel = WorkspaceReadiness::evaluate(inputs);
    EXPECT_EQ(noModel.state, WorkspaceReadiness::State::localModelRequired());
    EXPECT_EQ(noModel.headline, "Choose a Whisper model");
    EXPECT_EQ(noModel.detail, "Download one Whisper model so dictation can start instantly "
                              "without asking you to switch engines.");
    EXPECT_TRUE(noModel.needsAttention);
    // Without an engine verdict the general text must be the same, so both paths to a missing
    // model read alike.
    inputs.engine.reset();
    EXPECT_EQ(WorkspaceReadiness::evaluate(inputs).detail, noModel.detail);

    // Progress is a fraction keyed by model id: 0.4 is shown as 40%. The engine verdict is a
    // stored result, so it has to be evaluated again after each change to local.
    local.downloadProgress = {{small.id, 0.4}};
    inputs.engine = DictationEngineReadiness::evaluate(local);
    const WorkspaceReadiness downloading = WorkspaceReadiness::evaluate(inputs);
    EXPECT_EQ(downloading.state, WorkspaceReadiness::State::localModelRequired());
    EXPECT_EQ(downloading.detail, "Dictation can start once Small has downloaded (40%).");

    // Assigning the whole struct also clears the download progress, which would otherwise carry
    // over. The model is listed both as downloaded and as damaged, and the damage decides the
    // headline.
    local = {.selectedBackend = TranscriptionBackend::whisperLocal,
             .downloadedModels = {small},
             .damagedModelIds = {small.id}};
    inputs.engine = DictationEngineReadiness::evaluate(local);
    const WorkspaceReadiness damaged = WorkspaceReadiness::evaluate(inputs);
    EXPECT_EQ(damaged.state, WorkspaceReadiness::State::localModelRequired());
    EXPECT_EQ(damaged.headline, "Small would not load");
    EXPECT_EQ(damaged.detail, "The downloaded file of Small is damaged, so nothing can be "
                              "transcribed. Download it again.");
}

TEST(WorkspaceReadinessTests, StatesCompareTheirMissingPermissions) {
    using State = WorkspaceReadiness::State;
    EXPECT_EQ(State::missingPermissions({"Microphone"}), State::missingPermissions({"Microphone"}));
    // Same kind but different lists, so equality has to look at the permissions as well as the
    // kind.
    EXPECT_NE(State::missingPermissions({"Microphone"}), State::missingPermissions({}));
    EXPECT_NE(State::ready(), State::installWarning());
}

} // namespace workspaceReadinessTests
} // namespace
} // namespace velmora
