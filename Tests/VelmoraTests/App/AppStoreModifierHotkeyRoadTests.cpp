// A modifier key on its own as the recording hotkey where the desktop's
// GlobalShortcuts portal carries the hotkey, as a KDE user with "Legacy X11
// App Support" meets it: the roads over the real portal frontend on a bus of
// the test's own (the tests' backend behind it), the modifier observed
// through the X11 source on a headless sway's Xwayland, whose raw XInput2
// events carry the keys XTest presses there, and the interaction coordinator
// driving recording actions the test writes down. The Shortcuts page's
// "Press it now" check watches the same Xwayland.
#include "Support/Desktop/FakeGlobalShortcutsBackend.h"
#include "Support/Desktop/PrivatePortalBus.h"
#include "Support/Desktop/X11KeyboardSession.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/Wayland/HeadlessSway.h"
#include "Velmora/App/AppHotkeyRoadStatus.h"
#include "Velmora/App/AppStoreModifierHotkeyRoad.h"
#include "Velmora/App/HotkeyRoads.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Platform/X11ShortcutCaptureMonitors.h"
#include "Velmora/Views/Settings/Shortcuts/HotkeyRoadSection.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Platform/Portal/DesktopPortalFrontend.h"
#include "VelmoraCore/Platform/Portal/GlobalShortcutsHotkeySource.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyEventTapCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyMonitorCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/RecordingActions.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ScheduledHandle.h"
#include "VelmoraCore/Shortcuts/Presentation/ModifierArrivalCheck.h"

#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::HeadlessSway;
using dantrel::test::runEventLoopUntil;
using test::FakeGlobalShortcutsBackend;
using test::PrivatePortalBus;
using test::X11KeyboardSession;
using Keys = AppPreferencesKeys;

constexpr qint64 rightOption = 61;
constexpr qint64 optionBit = 0x80000;

// The recording the hotkey drives, written down as it is asked for.
class WrittenDownRecording final : public RecordingActions {
public:
    bool isActiveRecording() const override { return recording; }
    bool isProcessing() const override { return false; }
    void startRecording() override {
        calls.append(QStringLiteral("start"));
        recording = true;
    }
    void stopRecording() override {
        calls.append(QStringLiteral("stop"));
        recording = false;
    }
    void cancelRecording(bool force) override {
        calls.append(force ? QStringLiteral("cancel") : QStringLiteral("cancel unforced"));
        recording = false;
    }
    void cancelProcessing() override { calls.append(QStringLiteral("cancel processing")); }
    void toggleRecording() override {
        calls.append(QStringLiteral("toggle"));
        recording = !recording;
    }

    QStringList calls;
    bool recording = false;
};

std::unique_ptr<HeadlessSway>& suiteSway() {
    static std::unique_ptr<HeadlessSway> instance;
    return instance;
}

class PortalModifierHotkeyTest : public testing::Test {
public:
    static void SetUpTestSuite() {
        if (HeadlessSway::isInstalled()) {
            suiteSway() = std::make_unique<HeadlessSway>(
                HeadlessSway::Additions{.configuration = {}, .environment = {}, .xwayland = true});
        }
    }
    static void TearDownTestSuite() { suiteSway().reset(); }

protected:
    void SetUp() override {
        if (!suiteSway()) {
            GTEST_SKIP() << "sway is not installed (scripts/setup.sh installs it)";
        }
        ASSERT_TRUE(suiteSway()->isRunning()) << suiteSway()->failure().toStdString();
        ASSERT_EQ(bus.failure(), QString());
        ASSERT_TRUE(backend.isOnBus());
        ASSERT_TRUE(folder.isValid());
        keyboard = std::make_unique<X11KeyboardSession>(display());
        ASSERT_TRUE(keyboard->isOpen());
        defaults->setInteger(QString(Keys::hotkeyKeyCode), rightOption);
        defaults->setInteger(QString(Keys::hotkeyModifiers), optionBit);
    }

    static QString display() { return suiteSway()->xwaylandDisplay(); }

    // The roads as the root builds them for a KDE Wayland session, followed
    // as the shell follows them.
    void startRoads() {
        roads = std::make_unique<HotkeyRoads>(
            HotkeyRoads::Environment{
                .waylandSession = true,
                .sessionBus = true,
                .portal = &frontend,
                .displayName = display(),
                .fixedRoad = std::nullopt,
                .tellUser = [this](const QString& message) { told.append(message); },
            },
            clock, defaults, &status);
        QObject::connect(roads.get(), &HotkeyRoads::roadChanged, [this] {
            installation.reset();
            installation = roads->installation()({}, {});
        });
        modifierHotkey = std::make_unique<AppStoreModifierHotkeyRoad>(
            *roads, &status, defaults, interaction, clock,
            AppHotkeyMonitorCoordinator::observingMonitor(roads->observingSource()),
            AppHotkeyMonitorCoordinator::AddMonitor{});
        roads->start();
        ASSERT_TRUE(runEventLoopUntil([&] {
            return roads->portalSource() != nullptr &&
                   roads->portalSource()->state() == GlobalShortcutsHotkeySource::State::bound;
        }));
    }

    // Presses or releases the modifier and waits until the hotkey saw it.
    bool press(const char* key) {
        keyboard->press(key);
        return runEventLoopUntil([&] { return modifierHotkey->coordinator().planner().isPressed; });
    }
    bool release(const char* key) {
        keyboard->release(key);
        return runEventLoopUntil(
            [&] { return !modifierHotkey->coordinator().planner().isPressed; });
    }

    bool callsBecome(const QStringList& expected) {
        return runEventLoopUntil([&] { return recording.calls == expected; }, 2s);
    }

    PrivatePortalBus bus{QStringLiteral("dantrelportalmodifiertest"),
                         PrivatePortalBus::Backend::globalShortcuts};
    DesktopPortalFrontend frontend{bus.connect(), AppBranding::desktopApplicationId};
    FakeGlobalShortcutsBackend backend{bus};
    dantrel::test::ManualClock clock;
    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("settings.json")));
    AppHotkeyRoadStatus status{HotkeyRoad::compositorKeyBinding, nullptr, QStringLiteral("KDE"),
                               defaults};
    WrittenDownRecording recording;
    AppHotkeyInteractionCoordinator interaction{HotkeyInteractionBehavior::automatic, recording,
                                                ScheduledHandle::delayedMainActorTask(clock)};
    std::unique_ptr<X11KeyboardSession> keyboard;
    QStringList told;
    std::unique_ptr<HotkeyRoads> roads;
    std::shared_ptr<AppHotkeyEventTapCoordinator::Installation> installation;
    std::unique_ptr<AppStoreModifierHotkeyRoad> modifierHotkey;
};

TEST_F(PortalModifierHotkeyTest, ATapAndAHoldOfTheModifierDriveTheRecordingAsOnTheX11Road) {
    // Before any check the portal refuses the modifier, and nothing watches.
    ASSERT_NO_FATAL_FAILURE(startRoads());
    EXPECT_FALSE(modifierHotkey->isWatching());
    EXPECT_EQ(told, QStringList{AppStoreHotkeyTranslation::modifierAloneRefusal});

    status.modifierArrivalChecked(true);
    ASSERT_TRUE(modifierHotkey->isWatching());
    EXPECT_EQ(modifierHotkey->coordinator().keyCode(), rightOption);

    // A tap toggles, as the planner says for the automatic behaviour.
    ASSERT_TRUE(press("Alt_R"));
    ASSERT_TRUE(release("Alt_R"));
    EXPECT_TRUE(callsBecome({"toggle"})) << recording.calls.join(u',').toStdString();
    ASSERT_TRUE(press("Alt_R"));
    ASSERT_TRUE(release("Alt_R"));
    EXPECT_TRUE(callsBecome({"toggle", "toggle"}));

    // A hold past the activation delay talks until the release.
    recording.calls.clear();
    ASSERT_TRUE(press("Alt_R"));
    clock.advance(100ms);
    EXPECT_TRUE(callsBecome({"start"}));
    ASSERT_TRUE(release("Alt_R"));
    EXPECT_TRUE(callsBecome({"start", "stop"}));

    // Typing with the modifier held (an accent, a chord) cancels the hold's
    // recording, and the release then does nothing.
    recording.calls.clear();
    ASSERT_TRUE(press("Alt_R"));
    clock.advance(100ms);
    ASSERT_TRUE(callsBecome({"start"}));
    keyboard->tap("e");
    EXPECT_TRUE(callsBecome({"start", "cancel"})) << recording.calls.join(u',').toStdString();
    ASSERT_TRUE(release("Alt_R"));
    clock.advance(1s);
    EXPECT_TRUE(callsBecome({"start", "cancel"}));
    // The other Alt is not the hotkey.
    keyboard->tap("Alt_L");
    keyboard->tap("Alt_R");
    ASSERT_TRUE(callsBecome({"start", "cancel", "toggle"}));

    // A chord as the hotkey is the portal's again: nothing is observed.
    defaults->setInteger(QString(Keys::hotkeyKeyCode), 2);
    defaults->setInteger(QString(Keys::hotkeyModifiers), 0x40000 | optionBit);
    EXPECT_TRUE(runEventLoopUntil([&] { return !modifierHotkey->isWatching(); }));
}

TEST_F(PortalModifierHotkeyTest,
       ThePageOffersAModifierAloneOnlyOnceThePressItNowCheckSawOneArrive) {
    ASSERT_NO_FATAL_FAILURE(startRoads());
    defaults->setInteger(QString(Keys::hotkeyKeyCode), 2);
    defaults->setInteger(QString(Keys::hotkeyModifiers), 0x40000 | optionBit);
    QList<qint64> chosen;
    HotkeyRoadSection section(status,
                              {.storedHotkey =
                                   [] {
                                       return std::pair<qint64, qint64>{2, 0x40000 | optionBit};
                                   },
                               .chooseModifier =
                                   [&](const HotkeyRoadSection::ModifierChoice& choice) {
                                       chosen.append(choice.keyCode);
                                   }},
                              X11ShortcutCaptureMonitors::operations(display()), clock);
    const auto modifiersOffered = [&] {
        bool offered = !section.modifierAloneRefusal().isVisibleTo(&section);
        for (const QPushButton* button : section.modifierButtons()) {
            offered = offered && button->isEnabled();
        }
        return offered;
    };

    // Refused before the check, with the sentence that says why.
    ASSERT_TRUE(section.kdeBox().isVisibleTo(&section));
    EXPECT_FALSE(modifiersOffered());
    EXPECT_EQ(section.modifierAloneRefusal().text(),
              AppStoreHotkeyTranslation::modifierAloneRefusal);
    section.modifierButtons().first()->click();
    EXPECT_TRUE(chosen.isEmpty());

    // The check sees the key typed on the desktop arrive.
    section.pressItNowButton().click();
    keyboard->tap("Alt_R");
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return section.pressItNowResult().text() == ModifierArrivalCheck::arrivedText; }));
    EXPECT_TRUE(modifiersOffered());
    EXPECT_TRUE(section.kdeBox().isVisibleTo(&section)) << "the check stays at hand";
    section.modifierButtons().first()->click();
    EXPECT_EQ(chosen, QList<qint64>{rightOption});

    // The next launch remembers it on this desktop, and only there.
    EXPECT_TRUE(AppHotkeyRoadStatus(HotkeyRoad::desktopShortcutPortal, nullptr,
                                    QStringLiteral("KDE"), defaults)
                    .modifierAloneArrives());
    EXPECT_FALSE(AppHotkeyRoadStatus(HotkeyRoad::desktopShortcutPortal, nullptr,
                                     QStringLiteral("GNOME"), defaults)
                     .modifierAloneArrives());

    // A check that sees nothing (the desktop's setting was turned off)
    // takes the offer back, for later launches too.
    section.pressItNowButton().click();
    ASSERT_TRUE(runEventLoopUntil([&] {
        clock.advance(1s);
        return section.pressItNowResult().text() == ModifierArrivalCheck::didNotArriveText;
    }));
    EXPECT_FALSE(modifiersOffered());
    EXPECT_FALSE(AppHotkeyRoadStatus(HotkeyRoad::desktopShortcutPortal, nullptr,
                                     QStringLiteral("KDE"), defaults)
                     .modifierAloneArrives());
}

} // namespace
} // namespace velmora
