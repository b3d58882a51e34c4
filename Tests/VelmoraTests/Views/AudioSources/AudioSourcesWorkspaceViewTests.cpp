/*
 * Drives the audio sources workspace view through its real widgets and checks what it shows,
 * stores and captures. The fixture loads sources on a live PulseAudio-compatible server, filters
 * the inventory down to them, and hands the view scripted permissions, a manual clock and its own
 * notification center. Tests click buttons or change pickers, then read the outcome from the
 * view's accessors, its child widgets and a fresh AppPreferences over the same defaults store.
 * Sources and stored configurations have to exist before the workspace is built, or be followed by
 * a refresh, to show up in it. Results that arrive from capture or another thread are awaited by
 * running the event loop, while the length of a capture test is counted on the manual clock.
 */
#include "AudioSourcesTestSupport.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/PulseTestSource.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Views/AudioSources/AudioChannelMeterView.h"
#include "Velmora/Views/AudioSources/AudioSourceDeviceCard.h"
#include "Velmora/Views/AudioSources/AudioSourcePermissionRow.h"
#include "Velmora/Views/AudioSources/AudioSourcePresetCard.h"
#include "Velmora/Views/AudioSources/AudioSourcesWorkspaceView.h"
#include "VelmoraCore/Audio/Capture/AudioCaptureError.h"
#include "VelmoraCore/Audio/Sources/AudioInputHardwareChangeNotification.h"
#include "VelmoraCore/Audio/Sources/AudioSourceInventory.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Platform/Pulse/PulseDeviceServer.h"
#include "VelmoraCore/Platform/Pulse/PulseInputEngine.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::PulseTestSource;
using dantrel::test::runEventLoopUntil;
using dantrel::test::saveScreenshot;
using test::child;

// Fixed paths handed to each PermissionsManager, so permission results do not vary with where the
// test binary lies.
const AppInstallContext installedCopy(QStringLiteral("/usr/bin/dantrel"),
                                      QStringLiteral("/home/ada"),
                                      CodeSignatureStability::unknown());

// The workspace keeps plain pointers to the permissions manager, clock and notification center
// held here. Each test keeps its workspace as a local variable, which is destroyed before these
// members; a workspace stored in the fixture would have to be declared after them.
class AudioSourcesWorkspaceViewTests : public ::testing::Test {
protected:
    // The workspace sees only the sound server's sources this test loaded,
    // so tests running beside it on the same server do not change its list.
    std::unique_ptr<AudioSourcesWorkspaceView>
    makeWorkspace(AppDistributionChannel channel = AppDistributionChannel::direct) {
        // Replaces the manager of any earlier call, to which an earlier workspace would still
        // point. A test that builds several workspaces must therefore destroy each one before
        // asking for the next, as the permission loop does by scoping it to one iteration.
        permissions = std::make_unique<PermissionsManager>(defaults, installedCopy, system, clock);
        AudioSourcesWorkspaceView::Environment environment{
            permissions.get(),
            &clock,
            [] { return std::make_unique<PulseInputEngine>(); },
            [this] {
                // Runs on every read of the device list, not once, so a source loaded or dropped
                // after the workspace was built counts from the next refresh on.
                QList<AudioInputSourceDevice> visible;
                for (const AudioInputSourceDevice& device :
                     AudioSourceInventory::availableInputSources(PulseDeviceServer())) {
                    // The uid is optional, and a device without one can't be matched to a loaded
                    // source, so it is left out.
                    if (device.uid && visibleSources.contains(*device.uid)) {
                        visible.append(device);
                    }
                }
                return visible;
            },
            &notifications,
            channel,
        };
        // This AppPreferences and those the tests create wrap the same store, which is how a test
        // can read back what the workspace wrote.
        auto workspace =
            std::make_unique<AudioSourcesWorkspaceView>(AppPreferences(defaults), environment);
        // At 1000 wide the content measures 936 and the preset cards are not side by side; the
        // width test pins both.
        workspace->resize(1000, 1700);
        return workspace;
    }

    // The caller owns the source, and destroying it is how tests unplug the device. Adding its
    // name to visibleSources lets it through the workspace's filter.
    std::unique_ptr<PulseTestSource> loadSine() {
        auto source = PulseTestSource::sine();
        visibleSources.append(source->name());
        return source;
    }
    std::unique_ptr<PulseTestSource> loadSilent() {
        auto source = PulseTestSource::silent();
        visibleSources.append(source->name());
        return source;
    }

    // An empty uid never equals a name, so such devices are passed over. On a miss the test is
    // marked failed but goes on with a default device, so later failures in the same test may only
    // be a result of this one.
    static AudioInputSourceDevice deviceNamed(const AudioSourcesWorkspaceView& workspace,
                                              const QString& name) {
        for (const AudioInputSourceDevice& device : workspace.devices()) {
            if (device.uid == name) {
                return device;
            }
        }
        ADD_FAILURE() << "no device " << name.toStdString();
        return {};
    }

    // Matches the display name, not the uid, and returns the first hit, so it is only clear which
    // card is meant when the loaded sources have different display names.
    static AudioSourceDeviceCard* cardFor(const AudioSourcesWorkspaceView& workspace,
                                          const QString& displayName) {
        for (auto* card : workspace.findChildren<AudioSourceDeviceCard*>()) {
            if (card->device().name == displayName) {
                return card;
            }
        }
        ADD_FAILURE() << "no card for " << displayName.toStdString();
        return nullptr;
    }

    static AudioSourcePresetCard* dictationCard(const AudioSourcesWorkspaceView& workspace) {
        return child<AudioSourcePresetCard>(workspace, QStringLiteral("dictationPresetCard"));
    }
    static AudioSourcePresetCard* meetingCard(const AudioSourcesWorkspaceView& workspace) {
        return child<AudioSourcePresetCard>(workspace, QStringLiteral("meetingPresetCard"));
    }

    // Starts from the intent's default and overwrites the source and channel rule; nullopt as
    // source means none was chosen. Callers run it before makeWorkspace so that the workspace
    // starts out with these values.
    void store(AudioCaptureIntent intent, std::optional<AudioSourceIdentity> source,
               AudioChannelPolicy policy) {
        AudioSourceConfiguration configuration = AudioSourceConfiguration::defaultFor(intent);
        configuration.source = std::move(source);
        configuration.channelPolicy = policy;
        AppPreferences(defaults).setAudioSourceConfiguration(configuration, intent);
    }

    // Lets pending layout and paint work run, as the event loop would.
    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // A snapshot alone is not enough: one exists as soon as a test starts, and also after a test
    // that failed. Channels in it show that capture has delivered levels.
    static bool showsMeters(const AudioSourcePresetCard& card) {
        return card.snapshot() && !card.snapshot()->channels.isEmpty();
    }

    test::DesignSystemScope design;
    QTemporaryDir folder;
    // Built from the folder's path, so it must stay declared after folder. The directory is
    // temporary and belongs to one test, so no stored choice carries over to another.
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")));
    // Paste and the hotkey are allowed: only the microphone and screen
    // capture matter here.
    std::shared_ptr<test::ScriptedPermissionSystem> system = [] {
        // Microphone and screen capture are left at the scripted defaults here; a test that
        // depends on them sets them before building its workspace.
        auto scripted = std::make_shared<test::ScriptedPermissionSystem>();
        scripted->accessibility = true;
        scripted->listenEvents = true;
        return scripted;
    }();
    // Moves only when a test calls advance, so waiting in the event loop for audio uses up none of
    // a capture test's time.
    dantrel::test::ManualClock clock;
    std::unique_ptr<PermissionsManager> permissions;
    NotificationCenter notifications;
    // Names are added but not removed. An unplugged source still disappears from the list, because
    // the filter only passes what the inventory reports as well.
    QStringList visibleSources;
};

// Covers the content width's lower limit of 320, its upper limit of 1120, and two widths between
// them. The presets are stacked at 1000 and side by side at 1100; 300 stays stacked even though
// the content is then wider than the window.
TEST_F(AudioSourcesWorkspaceViewTests, ContentWidthAndGridsFollowTheAvailableWidth) {
    struct WidthCase {
        int available;
        double content;
        bool horizontal;
    };
    const WidthCase cases[] = {
        {1000, 936, false}, {1100, 1004, true}, {300, 320, false}, {2000, 1120, true}};
    const auto workspace = makeWorkspace();
    workspace->show();
    for (const WidthCase& widthCase : cases) {
        SCOPED_TRACE(widthCase.available);
        workspace->resize(widthCase.available, 900);
        settle();
        EXPECT_EQ(workspace->contentWidth(), widthCase.content);
        EXPECT_EQ(child<QWidget>(*workspace, QStringLiteral("workspaceContent"))->width(),
                  static_cast<int>(widthCase.content));
        EXPECT_EQ(workspace->isPresetGridHorizontal(), widthCase.horizontal);
        const int columns = workspace->detectedInputColumns();
        // Together these two checks demand the largest column count whose cards are at least 260
        // wide with gaps of 12. For 936, three columns give (936 - 24) / 3 = 304, while four would
        // give (936 - 36) / 4 = 225, so only 3 passes. For 1120 the answer is 4, at 271 each.
        EXPECT_GE((widthCase.content - 12.0 * (columns - 1)) / columns, 260.0);
        EXPECT_LT((widthCase.content - 12.0 * columns) / (columns + 1), 260.0);
    }
}

// No source is loaded, so the filter returns nothing even when the server has devices of its own.
TEST_F(AudioSourcesWorkspaceViewTests, EmptyListShowsTheLinuxHintAndEveryBlock) {
    const auto workspace = makeWorkspace();
    workspace->show();
    EXPECT_TRUE(workspace->devices().isEmpty());
    EXPECT_TRUE(child<QWidget>(*workspace, QStringLiteral("noDevicesCard"))->isVisible());
    EXPECT_FALSE(child<QWidget>(*workspace, QStringLiteral("deviceGrid"))->isVisible());
    EXPECT_NE(workspace->findChild<QWidget*>(QStringLiteral("meetingsBlock")), nullptr);
    EXPECT_EQ(child<VLLabel>(*workspace, QStringLiteral("workspaceDetail"))->text(),
              QStringLiteral("Choose microphones, channels, and level checks before dictation "
                             "or meeting capture starts."));
    EXPECT_EQ(child<VLLabel>(*workspace, QStringLiteral("remoteStatusText"))->text(),
              QStringLiteral("Live meeting audio needs a monitor source on the sound server, and "
                             "none is available yet."));
    // The label exists from the start but stays hidden until there is a message to show.
    EXPECT_FALSE(child<QWidget>(*workspace, QStringLiteral("feedbackMessage"))->isVisible());
    settle();
    saveScreenshot(*workspace, QStringLiteral("AudioSourcesWorkspace-empty"));
}

TEST_F(AudioSourcesWorkspaceViewTests, UseForDictationStoresTheDeviceAndKeepsThePolicy) {
    const auto sine = loadSine();
    const auto silent = loadSilent();
    // No source but a rule for channel 2: the click below has to fill in the source and leave the
    // 2 untouched.
    store(AudioCaptureIntent::dictation, std::nullopt, AudioChannelPolicy::specificChannel(2));
    const auto workspace = makeWorkspace();
    workspace->show();
    ASSERT_EQ(workspace->devices().size(), 2);
    settle();
    const AudioInputSourceDevice chosen = deviceNamed(*workspace, silent->name());
    for (auto* card : workspace->findChildren<AudioSourceDeviceCard*>()) {
        EXPECT_GE(card->width(), AudioSourcesWorkspaceView::detectedInputMinimumWidth);
    }
    settle();
    saveScreenshot(*workspace, QStringLiteral("AudioSourcesWorkspace-two-devices"));

    child<QPushButton>(*cardFor(*workspace, chosen.name), QStringLiteral("useForDictationButton"))
        ->click();
    const AudioSourceConfiguration stored =
        AppPreferences(defaults).audioSourceConfiguration(AudioCaptureIntent::dictation);
    EXPECT_EQ(stored.source, chosen.sourceIdentity());
    EXPECT_EQ(stored.channelPolicy, AudioChannelPolicy::specificChannel(2));
    // Reads the raw key as well, so renaming it, which would lose choices already saved, fails
    // here.
    EXPECT_TRUE(defaults->object(QStringLiteral("audioSourceConfigurations")).isValid());
    EXPECT_EQ(workspace->dictationConfiguration(), stored);
    EXPECT_EQ(workspace->feedbackMessage(),
              chosen.name + QStringLiteral(" is ready for dictation."));
    EXPECT_EQ(child<VLLabel>(*workspace, QStringLiteral("feedbackMessage"))->text(),
              *workspace->feedbackMessage());
    // Looked up again after the click instead of reusing the earlier card, so the check holds
    // whether the workspace updates its cards or replaces them.
    auto* dictationButton = child<QPushButton>(*cardFor(*workspace, chosen.name),
                                               QStringLiteral("useForDictationButton"));
    EXPECT_EQ(dictationButton->text(), QStringLiteral("Dictation Selected"));
    EXPECT_FALSE(dictationButton->isEnabled());
    // Pickers identify a device by its numeric id written as text, not by its uid.
    EXPECT_EQ(dictationCard(*workspace)->sourceSelection(), QString::number(chosen.id));

    child<QPushButton>(*cardFor(*workspace, chosen.name), QStringLiteral("useForMeetingsButton"))
        ->click();
    EXPECT_EQ(workspace->feedbackMessage(),
              chosen.name + QStringLiteral(" is ready for meetings."));
    EXPECT_EQ(AppPreferences(defaults)
                  .audioSourceConfiguration(AudioCaptureIntent::meetingMicrophone)
                  .source,
              chosen.sourceIdentity());
    // Both purposes can select the same device, and the tags keep this order. The last one appears
    // because the loaded test source is a virtual device.
    EXPECT_EQ(cardFor(*workspace, chosen.name)->tagTexts(),
              (QStringList{"Selected for Dictation", "Selected for Meetings", "Virtual"}));
    EXPECT_EQ(workspace->dictationConfiguration(), stored);
}

TEST_F(AudioSourcesWorkspaceViewTests, MenuEditsAreStoredAtOnceAndMirrored) {
    const auto sine = loadSine();
    const auto workspace = makeWorkspace();
    // The workspace has not been shown at this point, so this also relies on the device list being
    // read during construction.
    const AudioInputSourceDevice device = deviceNamed(*workspace, sine->name());
    auto* menu = child<QComboBox>(*meetingCard(*workspace), QStringLiteral("sourcePicker"));
    // In Qt, setCurrentIndex emits currentIndexChanged but not activated, so a picker that stored
    // its choice on activated alone would fail this test.
    menu->setCurrentIndex(menu->findData(QString::number(device.id)));
    EXPECT_EQ(AppPreferences(defaults)
                  .audioSourceConfiguration(AudioCaptureIntent::meetingMicrophone)
                  .source,
              device.sourceIdentity());
    EXPECT_EQ(workspace->meetingMicrophoneConfiguration().source, device.sourceIdentity());
    EXPECT_EQ(workspace->dictationConfiguration().source, std::nullopt);
    // Menu edits leave the feedback line alone.
    EXPECT_EQ(workspace->feedbackMessage(), std::nullopt);
}

TEST_F(AudioSourcesWorkspaceViewTests, TestCaptureShowsLiveMetersOnTheMatchingCardOnly) {
    const auto sine = loadSine();
    // Asks the inventory directly, since deviceNamed needs a workspace and the configurations must
    // be stored before one is built.
    QList<AudioInputSourceDevice> seen =
        AudioSourceInventory::availableInputSources(PulseDeviceServer());
    const auto found = std::find_if(seen.begin(), seen.end(),
                                    [&](const auto& device) { return device.uid == sine->name(); });
    ASSERT_NE(found, seen.end());
    // The same device and rule for both purposes: only the intent tells them apart.
    store(AudioCaptureIntent::dictation, found->sourceIdentity(),
          AudioChannelPolicy::automaticActiveChannel());
    store(AudioCaptureIntent::meetingMicrophone, found->sourceIdentity(),
          AudioChannelPolicy::automaticActiveChannel());
    const auto workspace = makeWorkspace();
    workspace->show();
    AudioSourcePresetCard* dictation = dictationCard(*workspace);
    AudioSourcePresetCard* meeting = meetingCard(*workspace);
    auto* testButton = child<QPushButton>(*dictation, QStringLiteral("testCaptureButton"));
    testButton->click();
    EXPECT_EQ(workspace->feedbackMessage(),
              QStringLiteral("Listening to ") + found->name + QStringLiteral("."));
    EXPECT_EQ(testButton->text(), QStringLiteral("Listening..."));
    EXPECT_FALSE(testButton->isEnabled());
    // Levels come from the server while the event loop runs, so both the channels and the ready
    // state have to be awaited.
    ASSERT_TRUE(runEventLoopUntil([&] {
        return showsMeters(*dictation) &&
               dictation->snapshot()->health == AudioSourceHealth::ready();
    }));
    EXPECT_EQ(dictation->findChildren<AudioChannelMeterView*>().size(),
              dictation->snapshot()->channels.size());
    EXPECT_EQ(child<VLSymbolLabel>(*dictation, QStringLiteral("testStatus"))->color(),
              VLColor::primary());
    // The meeting card has the same source and rule, so it would show these meters too if
    // snapshots were matched without the intent.
    EXPECT_EQ(meeting->snapshot(), std::nullopt);
    EXPECT_TRUE(child<QWidget>(*meeting, QStringLiteral("testHint"))->isVisible());
    EXPECT_TRUE(child<QPushButton>(*meeting, QStringLiteral("testCaptureButton"))->isEnabled());
    settle();
    saveScreenshot(*workspace, QStringLiteral("AudioSourcesWorkspace-running-test"));

    // A new rule no longer matches the running test's snapshot.
    auto* policy = child<QComboBox>(*dictation, QStringLiteral("channelPolicyPicker"));
    policy->setCurrentIndex(policy->findData(QStringLiteral("mix")));
    EXPECT_EQ(dictation->snapshot(), std::nullopt);
    EXPECT_TRUE(testButton->isEnabled());
    EXPECT_EQ(testButton->text(), QStringLiteral("Test Capture"));
    // The card has let go of the snapshot, but the session goes on with the configuration it was
    // started with.
    EXPECT_TRUE(workspace->diagnosticsSession().isRunning());

    // A test lasts five seconds on the manual clock: still running after 4900 ms, stopped at 4900
    // + 100 = 5000 ms.
    clock.advance(4900ms);
    EXPECT_TRUE(workspace->diagnosticsSession().isRunning());
    clock.advance(100ms);
    EXPECT_FALSE(workspace->diagnosticsSession().isRunning());
    // The last snapshot stays and matches again once the rule is back.
    policy->setCurrentIndex(policy->findData(QStringLiteral("automatic")));
    ASSERT_TRUE(dictation->snapshot().has_value());
    EXPECT_TRUE(testButton->isEnabled());
}

// The device is applied to meetings only, so the dictation test must fall back to the system
// default and not borrow the other purpose's source.
TEST_F(AudioSourcesWorkspaceViewTests, TestWithoutASourceListensToTheSystemDefault) {
    const auto sine = loadSine();
    const auto workspace = makeWorkspace();
    const AudioInputSourceDevice device = deviceNamed(*workspace, sine->name());
    workspace->apply(device, AudioCaptureIntent::meetingMicrophone);
    child<QPushButton>(*dictationCard(*workspace), QStringLiteral("testCaptureButton"))->click();
    EXPECT_EQ(workspace->feedbackMessage(), QStringLiteral("Listening to System Default."));
    // Checked without running the event loop: the session publishes a first snapshot, carrying the
    // source name, during the click itself.
    ASSERT_TRUE(workspace->diagnosticsSession().snapshot().has_value());
    EXPECT_EQ(workspace->diagnosticsSession().snapshot()->sourceName,
              QStringLiteral("System Default"));
    EXPECT_TRUE(dictationCard(*workspace)->snapshot().has_value());
    EXPECT_EQ(meetingCard(*workspace)->snapshot(), std::nullopt);
}

TEST_F(AudioSourcesWorkspaceViewTests, HotPlugRefreshesDevicesAndLeavesChoicesAlone) {
    auto first = loadSine();
    const auto workspace = makeWorkspace();
    workspace->show();
    const AudioInputSourceDevice gone = deviceNamed(*workspace, first->name());
    workspace->apply(gone, AudioCaptureIntent::dictation);
    const AudioSourceConfiguration dictation = workspace->dictationConfiguration();
    const std::optional<QString> feedback = workspace->feedbackMessage();

    first.reset(); // unplugged
    // Loaded after the workspace read its list, so it stays unknown to the workspace until the
    // notification triggers a refresh.
    const auto second = loadSilent();
    // The hardware monitor posts from its own thread.
    std::thread poster([this] {
        notifications.post(
            QString(AudioInputHardwareChangeNotification::vlAudioInputDevicesChanged));
    });
    // Joining only proves that the notification was posted. The list may change later, when this
    // thread's event loop runs.
    poster.join();
    ASSERT_TRUE(runEventLoopUntil([&] {
        // The uid has to be part of the condition: the outdated list also holds exactly one
        // device, so the size alone would end the wait at once.
        return workspace->devices().size() == 1 && workspace->devices()[0].uid == second->name();
    }));
    EXPECT_EQ(workspace->devices()[0].uid, second->name());
    EXPECT_EQ(workspace->dictationConfiguration(), dictation);
    EXPECT_EQ(AppPreferences(defaults).audioSourceConfiguration(AudioCaptureIntent::dictation),
              dictation);
    EXPECT_EQ(workspace->feedbackMessage(), feedback);
    AudioSourcePresetCard* card = dictationCard(*workspace);
    // The choice outlives the device. The id stays selected, and as the menu has no entry for it,
    // the index is -1 and the placeholder shows the device's name.
    EXPECT_EQ(card->sourceSelection(), QString::number(gone.id));
    auto* menu = child<QComboBox>(*card, QStringLiteral("sourcePicker"));
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_EQ(menu->placeholderText(), gone.name);
    EXPECT_EQ(child<QComboBox>(*card, QStringLiteral("channelPolicyPicker"))->count(), 3);
    EXPECT_EQ(workspace->findChildren<AudioSourceDeviceCard*>().size(), 1);

    // "Refresh" and showing the workspace again read the list afresh too.
    const auto third = loadSine();
    // No notification is posted for this source, so the button has to cause the read. The second
    // and third sources give 2 devices; the fourth, picked up by hiding and showing, makes 3.
    child<QPushButton>(*workspace, QStringLiteral("refreshButton"))->click();
    EXPECT_EQ(workspace->devices().size(), 2);
    const auto fourth = loadSilent();
    workspace->hide();
    workspace->show();
    EXPECT_EQ(workspace->devices().size(), 3);
    EXPECT_EQ(workspace->feedbackMessage(), feedback);
}

TEST_F(AudioSourcesWorkspaceViewTests, UnpluggingDuringATestShowsTheSourceUnavailable) {
    auto sine = loadSine();
    const auto workspace = makeWorkspace();
    workspace->show();
    workspace->apply(deviceNamed(*workspace, sine->name()), AudioCaptureIntent::dictation);
    workspace->testCapture(workspace->dictationConfiguration());
    AudioSourcePresetCard* card = dictationCard(*workspace);
    // Waits for levels first, so that the source is lost in the middle of a working capture and
    // not while it is still starting.
    ASSERT_TRUE(runEventLoopUntil([&] { return showsMeters(*card); }));

    sine.reset();
    ASSERT_TRUE(runEventLoopUntil([&] {
        return card->snapshot() &&
               card->snapshot()->health.kind() == AudioSourceHealth::Kind::unavailable;
    }));
    EXPECT_FALSE(workspace->diagnosticsSession().isRunning());
    EXPECT_EQ(child<VLSymbolLabel>(*card, QStringLiteral("testStatus"))->symbol(),
              QStringLiteral("info.circle.fill"));
    EXPECT_TRUE(child<QPushButton>(*card, QStringLiteral("testCaptureButton"))->isEnabled());
}

TEST_F(AudioSourcesWorkspaceViewTests, WithoutASoundServerTheListIsEmptyAndATestFails) {
    // PulseAudio clients take the server address from PULSE_SERVER, and this socket path does not
    // exist, so connecting fails. It is declared before the workspace and so remains in force
    // until the workspace is gone.
    const dantrel::test::ScopedEnvironmentVariable noServer(
        "PULSE_SERVER", QByteArrayLiteral("unix:/nonexistent/dantrel-no-server"));
    const auto workspace = makeWorkspace();
    workspace->show();
    EXPECT_TRUE(workspace->devices().isEmpty());
    child<QPushButton>(*dictationCard(*workspace), QStringLiteral("testCaptureButton"))->click();
    ASSERT_TRUE(workspace->feedbackMessage().has_value());
    EXPECT_FALSE(workspace->feedbackMessage()->isEmpty());
    EXPECT_FALSE(workspace->feedbackMessage()->startsWith(QStringLiteral("Listening")));
    AudioSourcePresetCard* card = dictationCard(*workspace);
    // The failure is known as soon as the click returns, and it leaves a snapshot behind, so the
    // card can show the source as unavailable.
    ASSERT_TRUE(card->snapshot().has_value());
    EXPECT_EQ(card->snapshot()->health.kind(), AudioSourceHealth::Kind::unavailable);
    EXPECT_EQ(child<VLSymbolLabel>(*card, QStringLiteral("testStatus"))->color(),
              VLColor::textSecondary());
    EXPECT_FALSE(workspace->diagnosticsSession().isRunning());
    EXPECT_TRUE(child<QPushButton>(*card, QStringLiteral("testCaptureButton"))->isEnabled());
    settle();
    saveScreenshot(*workspace, QStringLiteral("AudioSourcesWorkspace-failed-test"));
}

TEST_F(AudioSourcesWorkspaceViewTests, PermissionRowsOfferTheActionForTheirStatus) {
    struct PermissionCase {
        MicrophoneAuthorization microphone;
        QString action;
    };
    const PermissionCase cases[] = {
        {MicrophoneAuthorization::notDetermined, QStringLiteral("Allow")},
        {MicrophoneAuthorization::denied, QStringLiteral("Open Settings")},
        {MicrophoneAuthorization::restricted, QStringLiteral("Open Settings")},
    };
    for (const PermissionCase& permissionCase : cases) {
        SCOPED_TRACE(permissionCase.action.toStdString());
        // Set before makeWorkspace, whose new PermissionsManager then starts from this status.
        system->microphone = permissionCase.microphone;
        system->openedAnchors.clear();
        const auto workspace = makeWorkspace();
        workspace->show();
        auto* row = child<QWidget>(*workspace, QStringLiteral("microphonePermission"));
        auto* status = child<VLSymbolLabel>(*row, QStringLiteral("permissionStatus"));
        auto* action = child<QPushButton>(*row, QStringLiteral("permissionAction"));
        EXPECT_EQ(status->symbol(), QStringLiteral("info.circle.fill"));
        EXPECT_EQ(status->color(), VLColor::warning());
        EXPECT_EQ(status->text(), QStringLiteral("Microphone"));
        EXPECT_TRUE(action->isVisible());
        EXPECT_EQ(action->text(), permissionCase.action);
        // The request count runs on across the cases, unlike openedAnchors, which is cleared for
        // each, so it is compared with its value just before the click.
        const int requests = system->microphoneRequests;
        action->click();
        if (permissionCase.microphone == MicrophoneAuthorization::notDetermined) {
            EXPECT_EQ(system->microphoneRequests, requests + 1);
            EXPECT_TRUE(system->openedAnchors.empty());
            system->answerMicrophonePrompt(true);
            // The answer reaches the manager through the event loop, so the row is checked only
            // once the published status has changed.
            ASSERT_TRUE(runEventLoopUntil(
                [&] { return permissions->microphoneStatus() == PermissionStatus::granted; }));
            EXPECT_EQ(status->symbol(), QStringLiteral("checkmark.circle.fill"));
            EXPECT_EQ(status->color(), VLColor::primary());
            EXPECT_FALSE(action->isVisible());
        } else {
            EXPECT_EQ(system->microphoneRequests, requests);
            // Denied and restricted can't be settled by another prompt from the app, so the click
            // must open the microphone settings without sending a request.
            EXPECT_EQ(system->openedAnchors,
                      std::vector<QString>{QStringLiteral("Privacy_Microphone")});
        }
    }
}

TEST_F(AudioSourcesWorkspaceViewTests, ScreenRecordingGrantShowsAsSoonAsPublished) {
    system->microphone = MicrophoneAuthorization::authorized;
    const auto workspace = makeWorkspace();
    workspace->show();
    auto* row = child<QWidget>(*workspace, QStringLiteral("screenRecordingPermission"));
    auto* action = child<QPushButton>(*row, QStringLiteral("permissionAction"));
    EXPECT_FALSE(
        child<QPushButton>(*child<QWidget>(*workspace, QStringLiteral("microphonePermission")),
                           QStringLiteral("permissionAction"))
            ->isVisible());
    EXPECT_EQ(action->text(), QStringLiteral("Allow"));
    action->click();
    EXPECT_EQ(system->screenCaptureRequests, 1);
    // One request is enough to change the offer, even though access has not been granted yet.
    EXPECT_EQ(action->text(), QStringLiteral("Open Settings"));

    system->screenCapture = true;
    // Changing the scripted system does not notify anyone; syncAll makes the manager read it
    // again, and the row follows without the event loop running.
    permissions->syncAll();
    EXPECT_FALSE(action->isVisible());
    EXPECT_EQ(child<VLSymbolLabel>(*row, QStringLiteral("permissionStatus"))->color(),
              VLColor::primary());
    // No source is loaded here either, so this text differs from the one in the empty list test
    // because of the grant, not the devices.
    EXPECT_EQ(child<VLLabel>(*workspace, QStringLiteral("remoteStatusText"))->text(),
              QStringLiteral("The sound server can keep meeting audio separate from your "
                             "microphone."));
}

TEST_F(AudioSourcesWorkspaceViewTests, StoreChannelOffersDictationOnly) {
    const auto sine = loadSine();
    const auto silent = loadSilent();
    const auto workspace = makeWorkspace(AppDistributionChannel::appStore);
    workspace->show();
    // Uses findChild directly, because the child helper marks the test as failed when a widget is
    // missing, and here it has to be missing.
    EXPECT_EQ(workspace->findChild<QWidget*>(QStringLiteral("meetingsBlock")), nullptr);
    EXPECT_EQ(workspace->findChild<AudioSourcePresetCard*>(QStringLiteral("meetingPresetCard")),
              nullptr);
    // Device cards are still built for both sources; only their meetings button is left out.
    EXPECT_EQ(workspace->findChildren<AudioSourceDeviceCard*>().size(), 2);
    EXPECT_EQ(workspace->findChild<QPushButton*>(QStringLiteral("useForMeetingsButton")), nullptr);
    EXPECT_EQ(child<VLLabel>(*workspace, QStringLiteral("workspaceDetail"))->text(),
              QStringLiteral("Choose the microphone and channel Dantrel uses for dictation. "
                             "Imported recordings keep their original audio."));
    EXPECT_EQ(child<VLLabel>(*workspace, QStringLiteral("detectedInputsDetail"))->text(),
              QStringLiteral("USB interfaces and microphones available right now."));
    settle();
    saveScreenshot(*workspace, QStringLiteral("AudioSourcesWorkspace-store-channel"));
}

} // namespace
} // namespace velmora
