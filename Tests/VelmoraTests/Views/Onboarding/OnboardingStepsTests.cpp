#include "OnboardingViewFixture.h"
#include "Support/EventLoopWait.h"
#include "Support/PrivateXServer.h"
#include "Velmora/Design/VLSoftBreakLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Views/Account/SignInView.h"
#include "Velmora/Views/Onboarding/OnboardingModeOption.h"
#include "Velmora/Views/Onboarding/OnboardingModesStep.h"
#include "Velmora/Views/Onboarding/OnboardingSignInCard.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Permissions/LinuxPermissionSystem.h"
#include "VelmoraCore/Permissions/MicrophoneAuthorization.h"
#include "VelmoraCore/Permissions/PermissionRowCopy.h"
#include "VelmoraCore/Platform/Desktop/LinuxDesktopAccess.h"
#include "VelmoraCoreTests/Account/TaskProbe.h"

#include <QMessageBox>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;

// The model is placed and rescanned here but the view is not opened, so a test can still change
// permissions, preferences or the whole permissions manager before it calls open().
class OnboardingStepsTest : public test::OnboardingViewFixture {
protected:
    void SetUp() override {
        harness.placeModel(QStringLiteral("ggml-tiny"));
        harness.rescan();
    }

    QWidget* row(const char* name) const { return find(name); }
    // The search is recursive and matches on the name alone, so a nested or hidden widget is found
    // too. A missing name gives nullptr.
    static QWidget* part(const QWidget* parent, const char* name) {
        return parent->findChild<QWidget*>(QString::fromLatin1(name));
    }
    // isVisibleTo asks whether the widget would show if the parent did, so the answer does not
    // depend on the window being on screen. A widget that does not exist counts as not shown.
    static bool shows(const QWidget* parent, const char* name) {
        const QWidget* widget = part(parent, name);
        return widget != nullptr && widget->isVisibleTo(parent);
    }
    // The control a permission row shows for its status.
    static QString accessory(const QWidget* row) {
        // The first visible control in this order is the answer. A row that shows none of the four
        // gives "none", which is a valid expectation for paste access while it is off.
        for (const char* name : {"permissionAllowed", "permissionGrantButton",
                                 "permissionOpenSettingsButton", "permissionRestricted"}) {
            if (shows(row, name)) {
                return QString::fromLatin1(name);
            }
        }
        return QStringLiteral("none");
    }
    static QString label(const QWidget* parent, const char* name) {
        // The label must exist under the parent, because the found pointer is used at once.
        return parent->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    OnboardingSignInCard& card() const {
        // Looks the card up on every call instead of keeping a pointer. The card must be on the
        // current step, since the result is dereferenced.
        return *find<OnboardingSignInCard>("onboardingSignInCard");
    }
    void signIn() {
        test::TaskProbe<std::optional<AccountManagerError>> probe(
            accounts.manager->signInWithGoogle());
        // The sign-in is a task, so the probe has to see it end before the account is looked at.
        ASSERT_TRUE(probe.waitForEnd());
        ASSERT_TRUE(accounts.manager->currentAccount().has_value());
    }
};

TEST_F(OnboardingStepsTest, PermissionRowsShowTheControlOfEachStatus) {
    // Paste access is the display's XTest: nothing asks for it and no page
    // grants it, so while it is off the row says so and offers no control.
    struct Case {
        const char* name;
        MicrophoneAuthorization microphone;
        bool accessibility;
        bool accessibilityPrompted;
        QString microphoneAccessory;
        QString accessibilityAccessory;
        // The microphone row's hint, when it shows one.
        std::optional<QString> microphoneHint = std::nullopt;
    };
    // The hint is left out wherever the row shows none, and then defaults to nullopt. Only the
    // sound server case carries one, together with "none" as its control: there is a message but
    // nothing to press.
    const Case cases[] = {
        {"all granted", MicrophoneAuthorization::authorized, true, false, "permissionAllowed",
         "permissionAllowed"},
        {"nothing asked yet", MicrophoneAuthorization::notDetermined, false, false,
         "permissionGrantButton", "none"},
        {"denied", MicrophoneAuthorization::denied, false, true, "permissionOpenSettingsButton",
         "none"},
        {"restricted", MicrophoneAuthorization::restricted, false, true, "permissionRestricted",
         "none"},
        // No permission is missing: the row names the sound server instead.
        {"no sound server", MicrophoneAuthorization::noSoundServer, true, false, "none",
         "permissionAllowed", soundServerNotRunningMessage},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        system->microphone = example.microphone;
        system->accessibility = example.accessibility;
        // Status and the already-asked flag are both in place before open(), so the rows are
        // judged as first drawn and not after an update.
        harness.defaults->setBoolean(
            QString(PermissionsManager::Keys::requestedAccessibilityPermission),
            example.accessibilityPrompted);
        open();
        goTo(1);
        const QWidget* microphone = row("microphonePermissionRow");
        const QWidget* paste = row("accessibilityPermissionRow");
        EXPECT_EQ(accessory(microphone), example.microphoneAccessory);
        EXPECT_EQ(accessory(paste), example.accessibilityAccessory);
        EXPECT_FALSE(shows(paste, "permissionBadge"));
        // The paste hint is the exact opposite of the permission: with accessibility true there is
        // no hint, with false there is one.
        EXPECT_EQ(shows(paste, "permissionHint"), !example.accessibility);
        if (!example.accessibility) {
            EXPECT_EQ(paste->findChild<VLSymbolLabel*>(QStringLiteral("permissionHint"))->text(),
                      PermissionRowCopy::pasteAccess(false).unavailable);
            // Looks for button objects and not for visible ones, so a hidden button left in the
            // row would fail as well.
            EXPECT_TRUE(paste->findChildren<QPushButton*>().isEmpty());
        }
        EXPECT_FALSE(shows(microphone, "permissionBadge"));
        EXPECT_EQ(shows(microphone, "permissionHint"), example.microphoneHint.has_value());
        if (example.microphoneHint) {
            EXPECT_EQ(
                microphone->findChild<VLSymbolLabel*>(QStringLiteral("permissionHint"))->text(),
                *example.microphoneHint);
        }
        // Spaces in the case name become hyphens: "nothing asked yet" is saved as
        // onboarding-permissions-nothing-asked-yet.
        screenshot(QStringLiteral("onboarding-permissions-") +
                   QString::fromLatin1(example.name).replace(u' ', u'-'));
    }

    // The view still open here is the one of the last case. The texts checked from here on are
    // compared once, not per status.
    const QWidget* microphone = row("microphonePermissionRow");
    EXPECT_EQ(label(microphone, "permissionSubtitle"),
              QStringLiteral("Required to capture audio for transcription.\nOnly used when "
                             "dictation is active."));
    EXPECT_EQ(label(row("accessibilityPermissionRow"), "permissionTitle"),
              QStringLiteral("Allow Paste Access"));
    // The keyboard row's break balances two lines; where the first would
    // wrap anyway the text flows as one paragraph instead.
    const auto* inputMonitoringSubtitle =
        row("inputMonitoringPermissionRow")
            ->findChild<VLSoftBreakLabel*>(QStringLiteral("permissionSubtitle"));
    ASSERT_NE(inputMonitoringSubtitle, nullptr);
    // fullText() is the wording with its intended break, while text() is what the label shows
    // after fitting it to its width. The shortcut's name between the brackets is left open by
    // matching only the start and the end.
    const QString inputMonitoring = inputMonitoringSubtitle->fullText();
    EXPECT_TRUE(inputMonitoring.startsWith(QStringLiteral("Optional. Lets the global shortcut (")));
    EXPECT_TRUE(inputMonitoring.endsWith(QStringLiteral(") work\noutside Dantrel.")));
    // The expected text is computed with the label's own font and width, so the check holds
    // whichever way the break falls with the fonts of the machine.
    EXPECT_EQ(inputMonitoringSubtitle->text(),
              VLSoftBreakLabel::arranged(inputMonitoring, inputMonitoringSubtitle->font(),
                                         inputMonitoringSubtitle->contentsRect().width()));
}

TEST_F(OnboardingStepsTest, AMicrophoneGrantedFromItsRowTurnsTheRowAndFooter) {
    system->microphone = MicrophoneAuthorization::notDetermined;
    open();
    goTo(1);
    QWidget* microphone = row("microphonePermissionRow");
    // part() returns a plain QWidget, so the cast relies on this name belonging to a push button.
    auto* allow = static_cast<QPushButton*>(part(microphone, "permissionGrantButton"));
    ASSERT_NE(allow, nullptr);
    EXPECT_EQ(allow->text(), QStringLiteral("Allow"));
    allow->click();
    // The click only puts the request. The status stays undecided until the test answers the
    // prompt on the next line.
    ASSERT_EQ(system->microphoneRequests, 1);
    system->answerMicrophonePrompt(true);
    // The answer reaches the row through the event loop, so the row is polled instead of read
    // straight after the answer.
    ASSERT_TRUE(runEventLoopUntil([&] { return accessory(microphone) == "permissionAllowed"; }));
    EXPECT_EQ(primaryLabel(), QStringLiteral("Continue"));
    EXPECT_EQ(view->state().currentStep(), 1) << "the row alone never moves the flow";

    // Paste access turned off: the row says so and no button asks the
    // system for what it cannot give.
    system->accessibility = false;
    QWidget* paste = row("accessibilityPermissionRow");
    permissions->syncAll();
    settle();
    EXPECT_EQ(accessory(paste), QStringLiteral("none"));
    EXPECT_TRUE(paste->findChildren<QPushButton*>().isEmpty());
    // Both counters staying at zero shows that turning paste access off led neither to a system
    // prompt nor to an opened settings page.
    EXPECT_EQ(system->accessibilityPrompts, 0);
    EXPECT_TRUE(system->openedAnchors.empty());
}

// On a real X display without XTest nothing can type into other apps and
// nothing can grant it: the paste row says what Setup's row says, before and
// after it was asked for, with neither a "Recommended" badge nor a button;
// the keyboard row, whose XInput2 the display offers, reads allowed.
TEST_F(OnboardingStepsTest, ADisplayWithoutXTestSaysSoAndOffersNoButtonThatDoesNothing) {
    // The extension is switched off by the arguments the server starts with, so the display the
    // tests themselves run on is left alone.
    const dantrel::test::PrivateXServer server(
        {QStringLiteral("-extension"), QStringLiteral("XTEST")});
    ASSERT_TRUE(server.isRunning());
    permissions = std::make_unique<PermissionsManager>(
        harness.defaults,
        AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                          CodeSignatureStability::unknown()),
        std::make_shared<LinuxPermissionSystem>(LinuxDesktopAccess::make(server.displayName())),
        harness.clock);
    open();
    goTo(1);
    QWidget* paste = row("accessibilityPermissionRow");
    const QString unavailable = PermissionRowCopy::pasteAccess(false).unavailable;
    // Run before and after the request. The row pointer is taken once outside, so the second run
    // also relies on the row being updated in place and not rebuilt.
    const auto showsOnlyTheNote = [&] {
        // Only "not granted" is required here because the exact status may differ before the
        // request. After it, the test asks for denied.
        EXPECT_NE(permissions->accessibilityStatus(), PermissionStatus::granted);
        EXPECT_EQ(accessory(paste), QStringLiteral("none"));
        EXPECT_TRUE(paste->findChildren<QPushButton*>().isEmpty());
        EXPECT_FALSE(shows(paste, "permissionBadge"));
        ASSERT_TRUE(shows(paste, "permissionHint"));
        EXPECT_EQ(paste->findChild<VLSymbolLabel*>(QStringLiteral("permissionHint"))->text(),
                  unavailable);
    };
    showsOnlyTheNote();
    EXPECT_EQ(accessory(row("inputMonitoringPermissionRow")), QStringLiteral("permissionAllowed"));
    screenshot(QStringLiteral("onboarding-permissions-without-xtest"));

    permissions->requestAccessibility();
    settle();
    EXPECT_EQ(permissions->accessibilityStatus(), PermissionStatus::denied);
    showsOnlyTheNote();
    // Done with the display while it still runs.
    view.reset();
    // The server is a local and ends with the test body, while fixture members live on until the
    // fixture is destroyed. Without the reset, the permission system would outlive the display it
    // was made for.
    permissions.reset();
}

TEST_F(OnboardingStepsTest, TheModesStepOffersSmartAndVoiceAndAppliesTheLastChoiceOnContinue) {
    open();
    goTo(4);
    auto* smart = find<OnboardingModeOption>("smartModeOption");
    auto* voice = find<OnboardingModeOption>("voiceModeOption");
    ASSERT_NE(smart, nullptr);
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(smart->isSelected());
    EXPECT_EQ(smart->checkSymbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_FALSE(voice->isSelected());
    EXPECT_EQ(voice->checkSymbol(), QStringLiteral("circle"));
    // The badge is tested for existence, so the voice option must not even hold a hidden one.
    EXPECT_NE(part(smart, "modeOptionRecommended"), nullptr);
    EXPECT_EQ(part(voice, "modeOptionRecommended"), nullptr);
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("modeHintTile")).size(), 3);
    EXPECT_EQ(text("modesClosingLine"), OnboardingModesStep::closingLine);
    EXPECT_TRUE(shown("onboardingSignInCard"));

    // Voice is made active behind the step's back. Were smart still active, the later checks could
    // not tell a click that applies at once from one that waits for the footer.
    harness.modes->setActiveMode(BuiltInModes::voice());
    voice->click();
    smart->click();
    EXPECT_TRUE(smart->isSelected());
    // Smart is selected on the step, yet the manager still reports voice: clicks change only the
    // selection, and pressing the footer's button writes it.
    EXPECT_EQ(harness.modes->activeModeId(), BuiltInModes::voice().id);
    pressPrimary();
    EXPECT_EQ(harness.modes->activeModeId(), BuiltInModes::smart().id);
    EXPECT_EQ(view->state().currentStep(), 5);
}

TEST_F(OnboardingStepsTest, TheSignInCardFollowsTheSessionAndOpensTheSheet) {
    open();
    goTo(4);
    EXPECT_FALSE(card().showsSignedIn());
    EXPECT_EQ(label(&card(), "signInCardTitle"), QStringLiteral("Sign in (optional)"));
    auto* signInButton = static_cast<QPushButton*>(part(&card(), "signInButton"));
    ASSERT_NE(signInButton, nullptr);
    EXPECT_EQ(signInButton->toolTip(), QStringLiteral("Open the Dantrel sign-in sheet"));
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(card(), QStringLiteral("onboarding-signin-card-out")));

    // Dismissed without signing in: nothing changes.
    signInButton->click();
    ASSERT_NE(view->signInSheet(), nullptr);
    EXPECT_TRUE(view->state().showSignInSheet());
    view->signInSheet()->reject();
    // Closing the sheet is followed by a round of events before the state and the card are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->state().showSignInSheet());
    EXPECT_FALSE(card().showsSignedIn());

    signIn();
    EXPECT_TRUE(card().showsSignedIn());
    EXPECT_EQ(label(&card(), "signInCardTitle"), QStringLiteral("Signed in (optional)"));
    EXPECT_EQ(label(&card(), "signInCardBody"),
              QStringLiteral("Account ready. Local dictation still works without one."));
    EXPECT_EQ(card().findChild<QLabel*>(QStringLiteral("signInCardIcon"))->property("symbol"),
              QStringLiteral("checkmark.seal.fill"));
    EXPECT_TRUE(dantrel::test::saveScreenshot(card(), QStringLiteral("onboarding-signin-card-in")));
    screenshot(QStringLiteral("onboarding-modes-signed-in"));

    auto* signOutButton = static_cast<QPushButton*>(part(&card(), "signOutButton"));
    ASSERT_NE(signOutButton, nullptr);
    signOutButton->click();
    // Signing out finishes later than the click, so the card is polled until it turns back.
    ASSERT_TRUE(runEventLoopUntil([&] { return !card().showsSignedIn(); }));
    EXPECT_EQ(view->signInSheet(), nullptr) << "signing out opens no sheet";
}

TEST_F(OnboardingStepsTest, AHostedChoiceWaitsForASignInThroughTheSheet) {
    harness.preferences.setDantrelCloudFeatureEnabled(true);
    open();
    goTo(3);
    // No account is signed in, so the choice is only remembered as pending. The backend stays
    // automatic until the sign-in succeeds.
    view->selectHostedCloudOption();
    EXPECT_TRUE(view->state().pendingHostedCloudSelection());
    ASSERT_NE(view->signInSheet(), nullptr);
    EXPECT_EQ(view->state().selectedBackendPreference(), OnboardingBackendPreference::automatic);

    auto* google =
        view->signInSheet()->findChild<QPushButton*>(QStringLiteral("googleSignInButton"));
    ASSERT_NE(google, nullptr);
    google->click();
    // Waits for the state's flag to fall, which is the point where the pending choice must have
    // become the real one. The sheet's own pointer is checked only after another round of events.
    ASSERT_TRUE(runEventLoopUntil([&] { return !view->state().showSignInSheet(); }));
    EXPECT_EQ(view->state().selectedBackendPreference(), OnboardingBackendPreference::hostedCloud);
    EXPECT_FALSE(view->state().pendingHostedCloudSelection());
    QCoreApplication::processEvents();
    EXPECT_EQ(view->signInSheet(), nullptr);

    // Signed in, the card selects the hosted route at once.
    view->state().setSelectedBackendPreference(OnboardingBackendPreference::automatic);
    // The preference was put back to automatic first. Otherwise the check below would pass on the
    // value left by the sheet's sign-in.
    view->selectHostedCloudOption();
    EXPECT_EQ(view->state().selectedBackendPreference(), OnboardingBackendPreference::hostedCloud);
    EXPECT_EQ(view->signInSheet(), nullptr);
}

} // namespace
} // namespace velmora
