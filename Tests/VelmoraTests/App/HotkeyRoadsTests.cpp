// The hotkey's roads over the real portal frontend on a bus of the test's
// own, with the tests' GlobalShortcuts backend behind it, which joins the bus
// late, restarts, or refuses; the shell's part (setting the hotkey up again
// at each change of road) is played by the test.
#include "Support/Desktop/FakeGlobalShortcutsBackend.h"
#include "Support/Desktop/PrivatePortalBus.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Velmora/App/AppHotkeyRoadStatus.h"
#include "Velmora/App/HotkeyRoads.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Contracts/Hotkeys/AppStoreHotkeyCoordinator.h"
#include "VelmoraCore/Contracts/Hotkeys/PortalShortcutBinding.h"
#include "VelmoraCore/Platform/Portal/DesktopPortalFrontend.h"
#include "VelmoraCore/Platform/Portal/GlobalShortcutsHotkeySource.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyEventTapCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyShortcutRoutingCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;
using test::FakeGlobalShortcutsBackend;
using test::PrivatePortalBus;
using Reason = HotkeyRoadStatus::Reason;
using State = GlobalShortcutsHotkeySource::State;

constexpr quint16 defaultKey = AppHotkeyShortcutRoutingCoordinator::defaultRecordingKeyCode;
const QString recordingId = AppStoreHotkeyCoordinator::recordingShortcutIdOf(
    PortalShortcutBinding::triggerOf(defaultKey,
                                     AppHotkeyShortcutRoutingCoordinator::defaultRecordingModifiers)
        .value_or(QString()));

class HotkeyRoadsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(bus.failure(), QString());
        ASSERT_TRUE(folder.isValid());
    }

    // The roads as the root builds them for a Wayland session on this bus,
    // followed as the shell follows them.
    std::unique_ptr<HotkeyRoads> makeRoads(HotkeyRoads::Environment environment) {
        environment.tellUser = [this](const QString& message) {
            told.append(message);
        };
        auto roads =
            std::make_unique<HotkeyRoads>(std::move(environment), clock, defaults, &status);
        // The test's display is no place for the key grab.
        QObject::connect(roads.get(), &HotkeyRoads::roadChanged,
                         [this, &roads = *roads](HotkeyRoad road) {
                             installation.reset();
                             if (road != HotkeyRoad::x11KeyGrab) {
                                 installation = roads.installation()(handlers(), {});
                             }
                         });
        return roads;
    }

    static HotkeyRoads::Environment session(bool wayland, DesktopPortalFrontend* portal) {
        return {.waylandSession = wayland,
                .sessionBus = portal != nullptr,
                .portal = portal,
                .displayName = {},
                .fixedRoad = std::nullopt,
                .tellUser = {}};
    }
    HotkeyRoads::Environment waylandOnThisBus() { return session(true, &frontend); }

    AppHotkeyEventTapCoordinator::EventHandlers handlers() {
        return {
            .handleHotkeyDown =
                [this](quint16 keyCode, quint64, bool) {
                    keyDowns.append(keyCode);
                    return true;
                },
            .handleHotkeyUp = [](quint16, quint64) { return true; },
            .handleFlagsChanged = {},
            .handleRegularKeyObserved = {},
        };
    }

    // The recording hotkey's session at the backend, once bound.
    QString boundSession(const FakeGlobalShortcutsBackend& backend) const {
        const auto binds = backend.callsOf(QStringLiteral("BindShortcuts"));
        return binds.empty() ? QString() : binds.back().sessionPath;
    }

    bool waitForRoad(const HotkeyRoads& roads, HotkeyRoad road, Reason reason) {
        return runEventLoopUntil([&] {
            return roads.road() == road && roads.reason() == reason && status.road() == road &&
                   status.reason() == reason;
        });
    }

    // The desktop presses the recording hotkey: true once it arrived.
    bool desktopPressesTheHotkey(FakeGlobalShortcutsBackend& backend) {
        const qsizetype before = keyDowns.size();
        backend.emitActivated(boundSession(backend), recordingId, 1000);
        return runEventLoopUntil([&] { return keyDowns.size() > before; });
    }

    PrivatePortalBus bus{QStringLiteral("dantrelhotkeyroadstest"),
                         PrivatePortalBus::Backend::globalShortcuts};
    DesktopPortalFrontend frontend{bus.connect(), AppBranding::desktopApplicationId};
    dantrel::test::ManualClock clock;
    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("settings.json")));
    AppHotkeyRoadStatus status{HotkeyRoad::compositorKeyBinding, nullptr, QStringLiteral("KDE")};
    QStringList told;
    QList<quint16> keyDowns;
    std::shared_ptr<AppHotkeyEventTapCoordinator::Installation> installation;
};

TEST_F(HotkeyRoadsTest, ABackendThatComesLateTakesTheHotkeyOverFromTheCompositor) {
    const auto roads = makeRoads(waylandOnThisBus());
    roads->start();

    // The frontend offers the portal, but nothing behind it binds.
    ASSERT_TRUE(waitForRoad(*roads, HotkeyRoad::compositorKeyBinding, Reason::portalDeclined))
        << "road " << title(roads->road().value_or(HotkeyRoad::x11KeyGrab)).toStdString();
    EXPECT_EQ(told, QStringList{HotkeyRoads::portalDeclinedMessage});
    EXPECT_TRUE(roads->receive({HotkeyCommand::tap, {}}));
    EXPECT_EQ(keyDowns, QList<quint16>{defaultKey});

    FakeGlobalShortcutsBackend backend(bus);
    ASSERT_TRUE(backend.isOnBus());
    ASSERT_TRUE(waitForRoad(*roads, HotkeyRoad::desktopShortcutPortal, Reason::none));
    ASSERT_TRUE(runEventLoopUntil([&] {
        return roads->portalSource() != nullptr && roads->portalSource()->state() == State::bound;
    }));
    EXPECT_TRUE(desktopPressesTheHotkey(backend));
    // The compositor's commands no longer count; nothing more was said.
    EXPECT_FALSE(roads->receive({HotkeyCommand::tap, {}}));
    EXPECT_EQ(told.size(), 1);
}

// Until the portal has answered no road is chosen: a later launch's command
// is refused at once with why (it never waits, answered, for a choice that
// may take the portal's 25 s), and only the command of the launch that
// started the instance is held for the road.
TEST_F(HotkeyRoadsTest, BeforeTheFirstChoiceCommandsAreRefusedWithWhyAndTheLaunchsOwnIsHeld) {
    const auto roads = makeRoads(waylandOnThisBus());
    roads->start();
    ASSERT_FALSE(roads->road().has_value());
    EXPECT_FALSE(roads->takesCommands());
    EXPECT_TRUE(roads->receive({HotkeyCommand::press, {}}));
    const QString refusal = roads->refuseCommand();
    EXPECT_TRUE(refusal.contains(QStringLiteral("not chosen yet"))) << refusal.toStdString();
    EXPECT_TRUE(keyDowns.isEmpty());

    // The first road is the portal, which takes no commands: the held press
    // goes nowhere, and is not kept for the compositor's road that follows.
    ASSERT_TRUE(waitForRoad(*roads, HotkeyRoad::compositorKeyBinding, Reason::portalDeclined));
    EXPECT_TRUE(keyDowns.isEmpty());
    EXPECT_TRUE(roads->takesCommands());
    EXPECT_TRUE(roads->receive({HotkeyCommand::tap, {}}));
    EXPECT_EQ(keyDowns, QList<quint16>{defaultKey});
}

TEST_F(HotkeyRoadsTest, AfterTheBackendRestartsTheHotkeyWorksAgain) {
    auto backend = std::make_unique<FakeGlobalShortcutsBackend>(bus);
    const auto roads = makeRoads(waylandOnThisBus());
    roads->start();
    ASSERT_TRUE(runEventLoopUntil([&] {
        return roads->portalSource() != nullptr && roads->portalSource()->state() == State::bound;
    }));
    ASSERT_TRUE(desktopPressesTheHotkey(*backend));

    // Gone without closing its sessions, then back.
    backend.reset();
    backend = std::make_unique<FakeGlobalShortcutsBackend>(bus);
    ASSERT_TRUE(backend->isOnBus());
    ASSERT_TRUE(runEventLoopUntil([&] {
        return roads->road() == HotkeyRoad::desktopShortcutPortal &&
               roads->portalSource()->state() == State::bound && !boundSession(*backend).isEmpty();
    }));
    EXPECT_TRUE(desktopPressesTheHotkey(*backend));
    EXPECT_EQ(status.road(), HotkeyRoad::desktopShortcutPortal);
}

TEST_F(HotkeyRoadsTest, ARefusedBindingFallsBackToTheCompositorAndSaysSoOnce) {
    FakeGlobalShortcutsBackend backend(bus);
    backend.answerBindWith(FakeGlobalShortcutsBackend::BindAnswer::refuse);
    const auto roads = makeRoads(waylandOnThisBus());
    roads->start();

    ASSERT_TRUE(waitForRoad(*roads, HotkeyRoad::compositorKeyBinding, Reason::portalDeclined));
    EXPECT_EQ(told, QStringList{HotkeyRoads::portalDeclinedMessage});
    EXPECT_EQ(roads->portalSource(), nullptr);
    EXPECT_TRUE(roads->receive({HotkeyCommand::tap, {}}));
    EXPECT_EQ(keyDowns, QList<quint16>{defaultKey});
    // Not asked again while the same desktop runs.
    const std::size_t binds = backend.callsOf(QStringLiteral("BindShortcuts")).size();
    runEventLoopUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(backend.callsOf(QStringLiteral("BindShortcuts")).size(), binds);
    EXPECT_EQ(told.size(), 1);
}

TEST_F(HotkeyRoadsTest, AModifierAloneIsRefusedAtThePortalUntilOneWasSeenToArrive) {
    FakeGlobalShortcutsBackend backend(bus);
    defaults->setInteger(QString(AppPreferencesKeys::hotkeyKeyCode), 61);
    defaults->setInteger(QString(AppPreferencesKeys::hotkeyModifiers), 0x80000);
    const auto roads = makeRoads(waylandOnThisBus());
    const auto bound = [&] {
        return runEventLoopUntil([&] {
            return roads->portalSource() != nullptr &&
                   roads->portalSource()->state() == State::bound;
        });
    };
    roads->start();
    ASSERT_TRUE(bound());
    EXPECT_EQ(told, QStringList{AppStoreHotkeyTranslation::modifierAloneRefusal});
    EXPECT_FALSE(status.capabilities().seesModifierAlone);

    // Once modifiers arrive, the modifier is observed beside the portal:
    // set up again, the portal binds nothing for it and says nothing.
    status.modifierArrivalChecked(true);
    EXPECT_TRUE(status.capabilities().seesModifierAlone);
    told.clear();
    installation.reset();
    installation = roads->installation()(handlers(), {});
    ASSERT_TRUE(bound());
    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
    for (const BoundGlobalShortcut& shortcut : roads->portalSource()->boundShortcuts()) {
        EXPECT_FALSE(shortcut.id.startsWith(QStringLiteral("dantrel-recording-hotkey")))
            << shortcut.id.toStdString();
    }
}

TEST_F(HotkeyRoadsTest, WithoutASessionBusTheCompositorRoadTakesCommandsAtOnce) {
    const auto roads = makeRoads(session(true, nullptr));
    // Held until the choice, then handed on.
    EXPECT_TRUE(roads->receive({HotkeyCommand::press, {}}));
    roads->start();
    EXPECT_EQ(roads->road(), HotkeyRoad::compositorKeyBinding);
    EXPECT_EQ(roads->reason(), Reason::noSessionBus);
    EXPECT_EQ(status.reason(), Reason::noSessionBus);
    EXPECT_EQ(keyDowns, QList<quint16>{defaultKey});
    EXPECT_TRUE(told.isEmpty());
}

// The launch that started the instance pressed; its release came from a
// later launch before the road was chosen and was refused. Replaying the
// press alone would start a recording nothing ends.
TEST_F(HotkeyRoadsTest, AHeldPressWhoseReleaseWasRefusedIsNeverReplayed) {
    const auto roads = makeRoads(session(true, nullptr));
    EXPECT_TRUE(roads->receive({HotkeyCommand::press, {}}));
    EXPECT_FALSE(roads->refuseCommand().isEmpty());
    roads->start();
    EXPECT_EQ(roads->road(), HotkeyRoad::compositorKeyBinding);
    EXPECT_TRUE(keyDowns.isEmpty());
    // The road then takes the next dictation's commands as usual.
    EXPECT_TRUE(roads->receive({HotkeyCommand::press, {}}));
    EXPECT_EQ(keyDowns, QList<quint16>{defaultKey});
}

TEST_F(HotkeyRoadsTest, OnX11TheKeyGrabIsChosenAtOnce) {
    const auto roads = makeRoads(session(false, &frontend));
    roads->start();
    EXPECT_EQ(roads->road(), HotkeyRoad::x11KeyGrab);
    EXPECT_EQ(status.road(), HotkeyRoad::x11KeyGrab);
    EXPECT_FALSE(roads->receive({HotkeyCommand::tap, {}}));
}

} // namespace
} // namespace velmora
