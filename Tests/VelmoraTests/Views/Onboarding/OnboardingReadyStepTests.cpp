/*
 * Checks the last onboarding step, first through its plain rules for pills and preview text, then
 * through the whole view. The view tests set scripted permissions, preferences, models or a tray,
 * walk to the step, and read the texts and pills it shows. Some inputs are set before the view
 * opens and others change while it is open, and those have to show up without reopening. The
 * fixture installs a model first, so a test about a missing model has to remove it.
 */
#include "OnboardingViewFixture.h"
#include "Support/EventLoopWait.h"
#include "Support/FakeSystemTray.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepHeader.h"
#include "Velmora/Views/Onboarding/FeaturePill.h"
#include "Velmora/Views/Onboarding/OnboardingReadyStep.h"
#include "Velmora/Views/Onboarding/Ready/FirstDictationRecap.h"
#include "Velmora/Views/Onboarding/Ready/OnboardingReadyRules.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Permissions/SystemSettingsOpener.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

#include <QElapsedTimer>
#include <QSystemTrayIcon>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Pill = OnboardingReadyRules::Pill;

// This is the step's position while the guided test dictation is part of the flow. With that
// turned off the flow is one step shorter, and the last test goes to 5 instead.
constexpr int readyStepWithTest = 6;

TEST(OnboardingReadyRulesTest, ThePillsFollowTheGrantedPermissionsAndTheChosenMode) {
    struct Case {
        const char* name;
        bool accessibility;
        bool inputMonitoring;
        QUuid mode;
        QList<Pill> expected;
    };
    const QString hotkey = QStringLiteral("Ctrl+Shift+Space");
    // Four pills come out in a fixed order. Accessibility decides the second and input monitoring
    // the third, independently of each other, as the mixed last case shows. A fresh random id
    // there matches neither built-in mode and gives the neutral "Mode set".
    const Case cases[] = {
        {"everything granted, smart",
         true,
         true,
         BuiltInModes::smart().id,
         {{"mic.fill", "Mic ready"},
          {"cursorarrow.rays", "Insert ready"},
          {"keyboard", hotkey},
          {"brain", "Smart mode"}}},
        {"nothing granted, voice",
         false,
         false,
         BuiltInModes::voice().id,
         {{"mic.fill", "Mic ready"},
          {"doc.on.clipboard", "Clipboard fallback"},
          {"menubar.rectangle", "Record from app"},
          {"brain", "Voice mode"}}},
        {"any other mode",
         true,
         false,
         QUuid::createUuid(),
         {{"mic.fill", "Mic ready"},
          {"cursorarrow.rays", "Insert ready"},
          {"menubar.rectangle", "Record from app"},
          {"brain", "Mode set"}}},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        EXPECT_EQ(OnboardingReadyRules::setupPills(example.accessibility, example.inputMonitoring,
                                                   hotkey, example.mode),
                  example.expected);
    }
}

TEST(OnboardingReadyRulesTest, ThePreviewIsTheTrimmedTextOrNothing) {
    // Only the ends are trimmed, so a line break inside the text survives. Text made of whitespace
    // alone gives no value at all, the same as no text, so callers need not handle an empty
    // preview.
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {QStringLiteral("  hello world \n"), QStringLiteral("hello world")},
        {QStringLiteral("first line\nsecond line"), QStringLiteral("first line\nsecond line")},
        {QStringLiteral(" \n\t "), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [stored, preview] : cases) {
        EXPECT_EQ(OnboardingReadyRules::firstDictationPreview(stored), preview);
    }
}

class OnboardingReadyStepTest : public test::OnboardingViewFixture {
protected:
    void SetUp() override {
        harness.placeModel(QStringLiteral("ggml-tiny"));
        harness.rescan();
    }

    OnboardingReadyStep& step() const { return *find<OnboardingReadyStep>("onboardingReadyStep"); }
    void openOnReadyStep() {
        open();
        goTo(readyStepWithTest);
        ASSERT_EQ(view->currentStepKind(), OnboardingView::Step::ready);
    }
    // findChildren() follows the order of the children, so the labels come out in the order the
    // pills were added. The tests depend on that when they pick the third or the last one.
    QStringList pillLabels() const {
        QStringList labels;
        for (const FeaturePill* pill : find("onboardingSetupPills")->findChildren<FeaturePill*>()) {
            labels << pill->label();
        }
        return labels;
    }
    // Changes permissions under an open view: the scripted values first, then syncAll() to have
    // them read, then settle() so that the step can redraw.
    void grant(bool accessibility, bool inputMonitoring) {
        system->accessibility = accessibility;
        system->listenEvents = inputMonitoring;
        permissions->syncAll();
        settle();
    }
    QString hotkey() const { return AppPreferences::hotkeyDisplayString(*harness.defaults); }
};

TEST_F(OnboardingReadyStepTest, TheMessageAndTriggerPillFollowInputMonitoringAndTheTrayIcon) {
    struct Case {
        const char* name;
        bool inputMonitoring;
        bool menuBarIcon;
        QString message;
    };
    const Case cases[] = {
        {"granted, tray icon shown", true, true,
         "Press " + hotkey() +
             " anywhere to start recording.\nDantrel also stays available from the tray."},
        {"granted, tray icon hidden", true, false,
         "Press " + hotkey() +
             " anywhere to start recording.\nDantrel stays available from the taskbar when the "
             "tray icon is hidden."},
        {"missing, tray icon shown", false, true,
         "Start recording from the tray or main window.\nAdd keyboard access later when you "
         "want the global hotkey everywhere."},
        {"missing, tray icon hidden", false, false,
         "Start recording from the taskbar or main window.\nAdd keyboard access later when you "
         "want the global hotkey everywhere."},
    };
    // Every case opens the view anew, after its preference and permission are set, so each message
    // is the one the step starts with and not a live update.
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        harness.preferences.setShowMenuBarIcon(example.menuBarIcon);
        system->listenEvents = example.inputMonitoring;
        openOnReadyStep();
        EXPECT_EQ(step().header().title().text(), QStringLiteral("You're all set!"));
        EXPECT_EQ(step().header().body()->text(), example.message);
        // The third pill is the trigger. It has to agree with the message, naming the hotkey only
        // when input monitoring is granted.
        EXPECT_EQ(pillLabels().at(2),
                  example.inputMonitoring ? hotkey() : QStringLiteral("Record from app"));
        EXPECT_EQ(shown("onboardingInputMonitoringLine"), !example.inputMonitoring);
        EXPECT_EQ(primaryLabel(), QStringLiteral("Start using Dantrel"));
    }
    // The view of the last case is still open here. It lacks input monitoring, so the extra line
    // is on show.
    EXPECT_EQ(text("onboardingInputMonitoringLine"),
              QStringLiteral("Enable keyboard access later if you want the global hotkey to work "
                             "anywhere."));
    screenshot(QStringLiteral("onboarding-ready-step-without-input-monitoring"));
}

// A desktop without a tray (GNOME without the AppIndicator extension): the
// step asks Qt, as the program does, and names the taskbar instead; once a
// tray owns the X display's tray selection it names the tray.
TEST_F(OnboardingReadyStepTest, TheTrayIsNamedOnlyWhereTheDesktopShowsOne) {
    // Swaps the fixture's answer for Qt's real query, so the step reacts to the display the test
    // runs on.
    systemTrayAvailable = [] {
        return QSystemTrayIcon::isSystemTrayAvailable();
    };
    harness.preferences.setShowMenuBarIcon(true);
    system->listenEvents = true;
    // Stops at once if the display already has a tray, since the first half of the test would then
    // prove nothing.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the test display has no tray";
    openOnReadyStep();
    EXPECT_EQ(step().header().body()->text(),
              "Press " + hotkey() +
                  " anywhere to start recording.\nDantrel stays available from the taskbar: "
                  "this desktop shows no tray.");
    screenshot(QStringLiteral("onboarding-ready-step-no-tray"));

    const dantrel::test::FakeSystemTray tray;
    // Qt learns of the new tray through window system events, so the event loop has to run until
    // it reports one.
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    // The old view is dropped and a new one opened, so this covers the message chosen on opening,
    // not a change while the step is shown.
    view.reset();
    openOnReadyStep();
    EXPECT_EQ(step().header().body()->text(),
              "Press " + hotkey() +
                  " anywhere to start recording.\nDantrel also stays available from the tray.");
}

TEST_F(OnboardingReadyStepTest, MissingPasteAccessShowsTheNoticeUntilItIsGranted) {
    system->accessibility = false;
    openOnReadyStep();
    // Only the second pill falls back. Input monitoring is untouched, so the hotkey keeps its
    // place.
    EXPECT_EQ(pillLabels(),
              QStringList({"Mic ready", "Clipboard fallback", hotkey(), "Smart mode"}));
    ASSERT_TRUE(shown("onboardingInsertionNotice"));
    EXPECT_EQ(text("onboardingInsertionNoticeTitle"),
              QStringLiteral("Insertion is off — text will only be copied to the clipboard"));
    screenshot(QStringLiteral("onboarding-ready-step-paste-access-missing"));

    find<QPushButton>("onboardingOpenAccessibilityButton")->click();
    // One click does two things: it asks for access once and opens a single settings page, the one
    // for accessibility.
    EXPECT_EQ(system->accessibilityPrompts, 1);
    EXPECT_EQ(system->openedAnchors,
              std::vector<QString>({QString(SystemSettingsOpener::Anchors::accessibility)}));

    // Granted in the desktop's settings and back: the step follows at once.
    grant(true, true);
    // The view is the same one as before, so the notice has to disappear and the pill has to
    // change in place.
    EXPECT_FALSE(shown("onboardingInsertionNotice"));
    EXPECT_EQ(pillLabels(), QStringList({"Mic ready", "Insert ready", hotkey(), "Smart mode"}));
    screenshot(QStringLiteral("onboarding-ready-step-all-granted"));
}

TEST_F(OnboardingReadyStepTest, TheRecapRecallsTheTestDictationInThreeLinesAtMost) {
    openOnReadyStep();
    EXPECT_FALSE(shown("firstDictationRecap")) << "no test dictation passed";

    view->state().setVerifiedFirstDictationPreview(
        QStringLiteral("  Dear team,\nthe launch moves to Friday.\n"));
    settle();
    ASSERT_TRUE(shown("firstDictationRecap"));
    EXPECT_EQ(text("firstDictationRecapTitle"), QStringLiteral("First dictation captured"));
    // This reference is used again after the text changes below, so the recap has to keep the same
    // label and only replace its text.
    VLTruncatedText& preview = step().recap().preview();
    EXPECT_EQ(preview.text(), QStringLiteral("Dear team,\nthe launch moves to Friday."));
    EXPECT_TRUE(preview.textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    screenshot(QStringLiteral("onboarding-ready-step-recap"));

    // A very long result is cut after three lines, quickly.
    QString longText;
    // The phrase has 44 characters, so the loop ends after 228 rounds with 10,032 of them, and
    // trimming takes off the final space.
    while (longText.size() < 10'000) {
        longText += QStringLiteral("the quick brown fox jumps over the lazy dog ");
    }
    QElapsedTimer timer;
    timer.start();
    view->state().setVerifiedFirstDictationPreview(longText);
    settle();
    // The limit covers both the cutting and the redraw. It is generous for a normal run but
    // catches a cut that becomes very slow on long text.
    EXPECT_LT(timer.elapsed(), 2000);
    // The full text stays available, while text() holds only the cut version, which ends in the
    // ellipsis character U+2026.
    EXPECT_EQ(preview.fullText(), longText.trimmed());
    EXPECT_TRUE(preview.text().endsWith(QChar(0x2026)));
    // Counted with the label's own font and inner width, and required to equal the limit, so a cut
    // that comes a line too early fails as well.
    EXPECT_EQ(
        VLTruncatedText::lineCount(preview.text(), preview.font(), preview.contentsRect().width()),
        FirstDictationRecap::previewLineLimit);
    // The one extra pixel leaves room for rounding in the line height.
    EXPECT_LE(preview.height(), 3 * preview.fontMetrics().lineSpacing() + 1);
    screenshot(QStringLiteral("onboarding-ready-step-long-recap"));

    // Whitespace alone recalls nothing.
    view->state().setVerifiedFirstDictationPreview(QStringLiteral(" \n "));
    settle();
    EXPECT_FALSE(shown("firstDictationRecap"));
}

TEST_F(OnboardingReadyStepTest, TheModelTipFollowsInstalledModelsAndACloudChoiceStillFinishes) {
    harness.removeModels();
    // Without the guided test the flow has one step fewer, which is why goTo(5) reaches the ready
    // step here.
    harness.preferences.setGuidedOnboardingVerificationEnabled(false);
    open();
    // Set before walking through the steps, so that the missing local model does not stand in the
    // way of a cloud user.
    view->state().setSelectedBackendPreference(OnboardingBackendPreference::hostedCloud);
    view->state().setSelectedOnboardingMode(BuiltInModes::voice().id);
    goTo(5);
    ASSERT_EQ(view->currentStepKind(), OnboardingView::Step::ready);
    ASSERT_TRUE(shown("onboardingModelTip"));
    EXPECT_EQ(text("onboardingModelTip"),
              QStringLiteral("Tip: Install a Whisper model later in Setup if you want offline "
                             "transcription on this computer."));
    EXPECT_EQ(pillLabels().last(), QStringLiteral("Voice mode"));
    screenshot(QStringLiteral("onboarding-ready-step-no-model"));

    // The view stays open while the model appears and disappears, so the tip has to follow the
    // installed models live.
    harness.placeModel(QStringLiteral("ggml-tiny"));
    harness.rescan();
    settle();
    EXPECT_FALSE(shown("onboardingModelTip"));

    harness.removeModels();
    settle();
    EXPECT_TRUE(shown("onboardingModelTip"));
    pressPrimary();
    // The count is read after the clock has moved on and pending events have run, so a finish that
    // waits for either is included. It must be exactly one.
    harness.clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1) << "a cloud choice finishes without a local model";
}

} // namespace
} // namespace velmora
