/*
 * Checks the menu bar's texts and popover height, which MenuBarPresentationSupport derives from a
 * capture activity and a WorkspaceReadiness. One fully ready set of inputs is the baseline, and
 * each readiness constant changes a single field of it before WorkspaceReadiness::evaluate() gives
 * its verdict. In the short status a capture under way hides the readiness, while the detail and
 * the height follow the readiness alone, apart from the last transcription's share of the height.
 */
#include "VelmoraCore/Permissions/PermissionExperienceCopy.h"
#include "VelmoraCore/Presentation/MenuBarPresentationSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum CaptureActivity;
using enum PermissionStatus;

// Must stay above the readiness constants: objects in one file are initialized in the order they
// are written, and those constants already copy this one through readyInputs().
const AppInstallContext stableInstall("/usr/bin/dantrel", "/home/ada",
                                      CodeSignatureStability::unknown());
// Only a signature a caller gives can still make a copy unstable.
const AppInstallContext adHocSignedCopy("/home/ada/build/dantrel", "/home/ada",
                                        CodeSignatureStability::adHoc());

// Filled by position, so the values depend on the field order of Inputs. The three flags in a row
// share a type, and swapping two of those fields would go unnoticed by the compiler.
WorkspaceReadiness::Inputs readyInputs() {
    return {{granted, granted, granted},   stableInstall, true, true, true, std::nullopt,
            AppDistributionChannel::direct};
}

// Every call starts from fresh inputs, so no change leaks into another constant. The change must
// take its parameter by reference; by value it would compile and alter nothing.
template <typename Change>
WorkspaceReadiness readinessWith(Change change) {
    WorkspaceReadiness::Inputs inputs = readyInputs();
    change(inputs);
    return WorkspaceReadiness::evaluate(inputs);
}

const WorkspaceReadiness fullyReady = readinessWith([](auto&) {});
// Losing input monitoring leaves the workspace ready with optional upgrades, whereas the denied
// microphone further down blocks it.
const WorkspaceReadiness readyWithUpgrades =
    readinessWith([](auto& inputs) { inputs.permissionSummary.inputMonitoringStatus = denied; });
const WorkspaceReadiness storeBroken =
    readinessWith([](auto& inputs) { inputs.persistenceIssue = "Store damaged."; });
const WorkspaceReadiness modelMissing =
    readinessWith([](auto& inputs) { inputs.hasUsableLocalModel = false; });
const WorkspaceReadiness unstableInstall =
    readinessWith([](auto& inputs) { inputs.installContext = adHocSignedCopy; });
const WorkspaceReadiness noMicrophone =
    readinessWith([](auto& inputs) { inputs.permissionSummary.microphoneStatus = denied; });
// The same field as in noMicrophone with another status, which must lead to the sound server's
// sentence instead of a request for microphone access.
const WorkspaceReadiness noSoundServer = readinessWith(
    [](auto& inputs) { inputs.permissionSummary.microphoneStatus = soundServerMissing; });

TEST(MenuBarPresentationSupportTests, TheRecordControlFollowsTheCapture) {
    // After complete and error the control is the same as when idle, so a new recording can start
    // straight away. The last value is true in just these three rows.
    const std::pair<CaptureActivity, MenuBarRecordControlPresentation> cases[] = {
        {idle, {"Start recording", std::nullopt, "mic.circle.fill", "Start recording", true}},
        {complete, {"Start recording", std::nullopt, "mic.circle.fill", "Start recording", true}},
        {error, {"Start recording", std::nullopt, "mic.circle.fill", "Start recording", true}},
        {starting,
         {"Preparing microphone…", "Tap to cancel", "xmark.circle.fill",
          "Cancel microphone preparation", false}},
        {recording,
         {"Stop recording", "Listening · Tap to stop", "stop.circle.fill", "Stop recording",
          false}},
        {paused,
         {"Resume recording", "Paused · Tap to resume", "play.circle.fill", "Resume recording",
          false}},
        {processing,
         {"Cancel transcription", "Finishing transcription…", "xmark.circle.fill",
          "Cancel transcription", false}},
    };
    for (const auto& [activity, expected] : cases) {
        EXPECT_EQ(MenuBarPresentationSupport::recordControl(activity, std::nullopt), expected)
            << static_cast<int>(activity);
    }
    // A given stage replaces "Finishing transcription…", the text for processing without one.
    EXPECT_EQ(MenuBarPresentationSupport::recordControl(processing, "Polishing with AI…").detail,
              "Polishing with AI…");
    // The stage only matters while processing.
    EXPECT_EQ(MenuBarPresentationSupport::recordControl(recording, "Polishing").detail,
              "Listening · Tap to stop");
}

TEST(MenuBarPresentationSupportTests, CompactStatusShowsTheCaptureOrElseTheReadiness) {
    // With idle, complete and error the readiness decides the text. The other four activities hide
    // it: a damaged store still reads "Paused" while a capture is paused.
    const std::tuple<const char*, WorkspaceReadiness, CaptureActivity, QString> cases[] = {
        {"ready", fullyReady, idle, "Ready"},
        {"upgrades", readyWithUpgrades, complete, "Ready with optional upgrades"},
        {"store", storeBroken, error, "Repair saved Transcripts"},
        {"model", modelMissing, idle, "Download a voice quality profile"},
        {"install", unstableInstall, idle, "Use the installed app"},
        {"microphone", noMicrophone, idle, "Needs microphone access"},
        {"sound server", noSoundServer, complete,
         "The sound server is not running (PulseAudio or PipeWire): start it, then try again"},
        {"paused ignores readiness", storeBroken, paused, "Paused"},
        {"recording", noMicrophone, recording, "Recording"},
        {"starting", fullyReady, starting, "Starting…"},
        {"processing", fullyReady, processing, "Processing"},
    };
    for (const auto& [name, readiness, activity, expected] : cases) {
        EXPECT_EQ(MenuBarPresentationSupport::compactStatus(readiness, activity), expected) << name;
    }
    // Another list of missing permissions than the microphone.
    WorkspaceReadiness otherPermissions = noMicrophone;
    // Just the state of the copy changes, its other fields still describe the missing microphone,
    // so the different text must come from the state's list.
    otherPermissions.state = WorkspaceReadiness::State::missingPermissions({"System Audio"});
    EXPECT_EQ(MenuBarPresentationSupport::compactStatus(otherPermissions, idle),
              "Needs permissions");
}

TEST(MenuBarPresentationSupportTests, CompactDetailExplainsAnythingShortOfFullyReady) {
    // Nothing to explain is std::nullopt, not an empty string.
    EXPECT_EQ(MenuBarPresentationSupport::compactDetail(fullyReady, "⌥ Space"), std::nullopt);
    // The denied input monitoring status appears under the name "Keyboard Access" in the copy.
    EXPECT_EQ(MenuBarPresentationSupport::compactDetail(readyWithUpgrades, "⌥ Space"),
              PermissionExperienceCopy::upgradeSentence({"Keyboard Access"}));
    for (const WorkspaceReadiness& readiness :
         {storeBroken, modelMissing, unstableInstall, noMicrophone}) {
        // The readiness detail is passed on as it is; the second argument, "⌥ Space" here and "F5"
        // below, makes no difference to it.
        EXPECT_EQ(MenuBarPresentationSupport::compactDetail(readiness, "⌥ Space"),
                  readiness.detail);
        EXPECT_EQ(MenuBarPresentationSupport::compactDetail(readiness, "F5"), readiness.detail);
    }
    // The status is the sound server's whole sentence; no detail repeats it.
    EXPECT_EQ(MenuBarPresentationSupport::compactDetail(noSoundServer, "F5"), std::nullopt);
}

// The base is 136. Anything short of fully ready adds 80, optional upgrades included, and a true
// second argument adds 100, so both together give 136 + 80 + 100 = 316.
TEST(MenuBarPresentationSupportTests, PopoverMakesRoomForTheBannerAndTheLastTranscription) {
    EXPECT_EQ(MenuBarPresentationSupport::popoverHeight(fullyReady, false), 136);
    EXPECT_EQ(MenuBarPresentationSupport::popoverHeight(fullyReady, true), 236);
    EXPECT_EQ(MenuBarPresentationSupport::popoverHeight(readyWithUpgrades, false), 216);
    EXPECT_EQ(MenuBarPresentationSupport::popoverHeight(storeBroken, false), 216);
    EXPECT_EQ(MenuBarPresentationSupport::popoverHeight(noMicrophone, true), 316);
}

TEST(MenuBarPresentationSupportTests, FooterActionsInOrder) {
    // Lists compare by length and order, so an added or moved action fails here.
    EXPECT_EQ(MenuBarPresentationSupport::footerActions(),
              QStringList({"Open App", "Audio Devices", "Settings", "Quit"}));
}

} // namespace
} // namespace velmora
