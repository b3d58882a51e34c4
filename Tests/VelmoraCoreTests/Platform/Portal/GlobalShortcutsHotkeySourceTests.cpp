#include "../GlobalHotkeyStack.h"
#include "Support/Desktop/FakeGlobalShortcutsBackend.h"
#include "Support/Desktop/PrivatePortalBus.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Contracts/Hotkeys/KeyCodes.h"
#include "VelmoraCore/Platform/Portal/DesktopPortalFrontend.h"
#include "VelmoraCore/Platform/Portal/GlobalShortcutsHotkeySource.h"
#include "VelmoraCore/Platform/Portal/HotkeyRoadChoice.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {
namespace globalShortcutsHotkeySourceTests {
namespace {

using dantrel::test::runEventLoopUntil;
using test::FakeGlobalShortcutsBackend;
using test::GlobalHotkeyStack;
using test::PrivatePortalBus;
using State = GlobalShortcutsHotkeySource::State;
using namespace std::chrono_literals;

constexpr quint64 ctrlAlt = quint64(KeyCodes::controlFlag | KeyCodes::optionFlag);
constexpr GlobalHotkeyChord ctrlAltD{2, ctrlAlt, false};
constexpr GlobalHotkeyChord logoF9{101, quint64(KeyCodes::commandFlag), false};
constexpr GlobalHotkeyChord ctrlShiftF9{101, quint64(KeyCodes::controlFlag | KeyCodes::shiftFlag),
                                        false};
constexpr GlobalHotkeyChord rightAlt{61, 0, false};
constexpr GlobalHotkeyChord rightCommand{54, 0, false};
const QString recordingId = AppStoreHotkeyCoordinator::recordingShortcutId;
const QString cancelId = AppStoreHotkeyCoordinator::cancelShortcutId;

// Writes down what reaches the hotkey's rules: "down 2/786432", "up ...".
class RecordingListener final : public HotkeySource::Listener {
public:
    bool keyDown(const HotkeySourceEvent& event) override { return write("down", event); }
    bool keyUp(const HotkeySourceEvent& event) override { return write("up", event); }
    void modifiersChanged(const HotkeySourceEvent&) override {}
    void otherKeyDown(const HotkeySourceEvent&) override {}

    QStringList events;

private:
    bool write(const char* kind, const HotkeySourceEvent& event) {
        events.append(QStringLiteral("%1 %2/%3%4")
                          .arg(QLatin1StringView(kind))
                          .arg(event.key.keyCode)
                          .arg(event.key.modifierFlags)
                          .arg(event.key.isRepeat ? QStringLiteral(" repeat") : QString()));
        return true;
    }
};

QString preferredTriggerOf(const FakeGlobalShortcutsBackend::Call& call, const QString& id) {
    for (const auto& shortcut : call.shortcuts) {
        if (shortcut.id == id) {
            return shortcut.properties.value("preferred_trigger").toString();
        }
    }
    return {};
}

// The real portal frontend on a bus of the test's own with the tests'
// GlobalShortcuts backend behind it; the source on a connection of its own.
class GlobalShortcutsHotkeySourceTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(bus.failure(), QString());
        ASSERT_TRUE(backend.isOnBus());
    }

    std::shared_ptr<GlobalShortcutsHotkeySource>
    makeSource(std::function<GlobalHotkeyChord()> recording) {
        return std::make_shared<GlobalShortcutsHotkeySource>(
            frontend, clock, std::move(recording), &AppStoreHotkeyTranslation::portalBindingOf,
            [this](const QString& message) { problems.append(message); },
            GlobalShortcutsHotkeySource::Config{});
    }

    bool waitForState(const GlobalShortcutsHotkeySource& source, State state) {
        return runEventLoopUntil([&] { return source.state() == state; });
    }

    QString sessionPathOf(const QString& token) const {
        for (const auto& call : backend.callsOf("BindShortcuts")) {
            if (call.sessionPath.endsWith(u'/' + token)) {
                return call.sessionPath;
            }
        }
        return {};
    }

    PrivatePortalBus bus{QStringLiteral("dantrelhotkeysourcetest"),
                         PrivatePortalBus::Backend::globalShortcuts};
    FakeGlobalShortcutsBackend backend{bus};
    QDBusConnection programConnection = bus.connect();
    DesktopPortalFrontend frontend{programConnection, AppBranding::desktopApplicationId};
    dantrel::test::ManualClock clock;
    QStringList problems;
    RecordingListener listener;
};

TEST_F(GlobalShortcutsHotkeySourceTest, BindsEachStoredHotkeyInTheTriggerSyntaxOrSaysWhyNot) {
    const struct {
        const char* name;
        GlobalHotkeyChord recording;
        QString trigger;
        QStringList problems;
    } cases[] = {
        {"Ctrl+Alt+D", ctrlAltD, "CTRL+ALT+d", {}},
        {"Super+F9", logoF9, "LOGO+F9", {}},
        {"Alt+Space", {49, quint64(KeyCodes::optionFlag), false}, "ALT+space", {}},
        {"Right Alt alone", rightAlt, {}, {AppStoreHotkeyTranslation::modifierAloneRefusal}},
        {"Right Super alone", rightCommand, {}, {AppStoreHotkeyTranslation::modifierAloneRefusal}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        problems.clear();
        const std::size_t bindsBefore = backend.callsOf("BindShortcuts").size();
        const GlobalHotkeyChord recording = testCase.recording;
        const auto source = makeSource([recording] { return recording; });
        EXPECT_EQ(source->road(), HotkeyRoad::desktopShortcutPortal);
        EXPECT_EQ(source->capabilities(), (HotkeySourceCapabilities{true, false, true}));
        // A modifier alone is only observed, so the chord set leaves it out.
        std::vector<GlobalHotkeyChord> chords{ctrlShiftF9};
        if (testCase.trigger.isEmpty() == false) {
            chords.insert(chords.begin(), recording);
        }
        ASSERT_TRUE(source->start(chords, listener));
        ASSERT_TRUE(waitForState(*source, State::bound));
        const auto binds = backend.callsOf("BindShortcuts");
        ASSERT_EQ(binds.size(), bindsBefore + 1);
        EXPECT_EQ(preferredTriggerOf(binds.back(), recordingId), testCase.trigger);
        EXPECT_EQ(preferredTriggerOf(binds.back(),
                                     AppStoreHotkeyCoordinator::chordShortcutId(ctrlShiftF9)),
                  "CTRL+SHIFT+F9");
        EXPECT_EQ(source->recordingTriggerDescription(), testCase.trigger);
        EXPECT_EQ(problems, testCase.problems);
        source->stop();
    }
}

// The program's global hotkey with the portal as its source: the desktop's
// activations drive the same rules as the keys of the X11 grab.
class GlobalShortcutsHotkeyStackTest : public GlobalShortcutsHotkeySourceTest {
protected:
    GlobalShortcutsHotkeyStackTest() {
        stack.defaults().setInteger(AppPreferencesKeys::hotkeyKeyCode, ctrlAltD.keyCode);
        stack.defaults().setInteger(AppPreferencesKeys::hotkeyModifiers, qint64(ctrlAlt));
        stack.service().preferencesChanged();
    }

    // Binds the hotkey through the stack's own setup.
    void install() {
        stack.service().setupGlobalHotkey();
        ASSERT_TRUE(stack.service().hasInstallation());
        ASSERT_TRUE(waitForState(*source, State::bound));
        path = sessionPathOf(QStringLiteral("dantrel_hotkeys"));
        ASSERT_FALSE(path.isEmpty());
    }

    // The desktop's signal, handed on once the source has it, and what the
    // router posted run.
    void activate(std::chrono::milliseconds at) {
        backend.emitActivated(path, recordingId, std::uint64_t(at.count()));
        ASSERT_TRUE(runEventLoopUntil([&] { return source->isRecordingHotkeyDown(); }));
        GlobalHotkeyStack::settle();
    }
    void deactivate(std::chrono::milliseconds at) {
        backend.emitDeactivated(path, recordingId, std::uint64_t(at.count()));
        ASSERT_TRUE(runEventLoopUntil([&] { return !source->isRecordingHotkeyDown(); }));
        GlobalHotkeyStack::settle();
    }

    std::shared_ptr<GlobalShortcutsHotkeySource> source = makeSource([this] {
        const ShortcutConfiguration recording = stack.service().routing()->recordingConfig();
        return GlobalHotkeyChord{recording.keyCode, recording.modifiers, false};
    });
    GlobalHotkeyStack stack{QString(),
                            HotkeyService::sourceInstallation([this] { return source; })};
    QString path;
};

TEST_F(GlobalShortcutsHotkeyStackTest, ActivationsToggleHoldToTalkAndDoubleTap) {
    struct Step {
        bool down;
        std::chrono::milliseconds at;
    };
    const struct {
        const char* name;
        HotkeyInteractionBehavior behavior;
        std::vector<Step> steps;
        QStringList calls;
    } cases[] = {
        {"toggle: each press toggles",
         HotkeyInteractionBehavior::toggle,
         {{true, 0ms}, {false, 80ms}, {true, 2000ms}, {false, 2080ms}},
         {"toggle", "toggle"}},
        {"automatic: released after 400 ms, it talked while held",
         HotkeyInteractionBehavior::automatic,
         {{true, 0ms}, {false, 400ms}},
         {"start", "stop"}},
        {"double tap: a second tap within the window toggles",
         HotkeyInteractionBehavior::doubleTap,
         {{true, 0ms}, {false, 50ms}, {true, 150ms}, {false, 200ms}},
         {"toggle"}},
    };
    install();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        stack.calls.clear();
        stack.setBehavior(testCase.behavior);
        std::chrono::milliseconds now = 0ms;
        for (const Step& step : testCase.steps) {
            stack.clock().advance(step.at - now);
            now = step.at;
            if (step.down) {
                activate(step.at);
            } else {
                deactivate(step.at);
            }
        }
        stack.clock().advance(1s);
        GlobalHotkeyStack::settle();
        EXPECT_EQ(stack.calls, testCase.calls);
        if (stack.recording()) {
            stack.setRecording(false);
        }
    }

    // Another program's session (or another of this one's) is not ours.
    stack.calls.clear();
    backend.emitActivated(path + QStringLiteral("_other"), recordingId, 9000);
    runEventLoopUntil([] { return false; }, 50ms);
    EXPECT_TRUE(stack.calls.isEmpty());
}

TEST_F(GlobalShortcutsHotkeyStackTest, EscapeIsBoundOnlyWhileRecordingAndCancels) {
    install();
    EXPECT_FALSE(source->bindsEscape());
    EXPECT_TRUE(sessionPathOf(QStringLiteral("dantrel_recording_cancel")).isEmpty());

    stack.setRecording(true);
    ASSERT_TRUE(runEventLoopUntil([&] { return source->bindsEscape(); }));
    const QString cancelPath = sessionPathOf(QStringLiteral("dantrel_recording_cancel"));
    EXPECT_EQ(preferredTriggerOf(backend.callsOf("BindShortcuts").back(), cancelId), "Escape");
    // The recording's Escape leaves the hotkeys' own binding alone.
    EXPECT_EQ(backend.callsOf("CreateSession").size(), 2u);

    const qsizetype before = stack.calls.size();
    backend.emitActivated(cancelPath, cancelId, 100);
    ASSERT_TRUE(runEventLoopUntil([&] { return stack.calls.size() > before; }));
    EXPECT_EQ(stack.calls.last(), "cancelRecording");
    EXPECT_FALSE(stack.recording());
    // Not recording any more: the Escape session is closed at the portal.
    ASSERT_TRUE(runEventLoopUntil([&] { return backend.closedSessions().contains(cancelPath); }));
    EXPECT_FALSE(source->bindsEscape());
}

TEST_F(GlobalShortcutsHotkeySourceTest,
       ARefusedOrClosedBindingIsSaidOnceAndBoundAgainAtTheNextStart) {
    enum class Fault { refuse, cancel, closeLater };
    const struct {
        const char* name;
        Fault fault;
        QString message;
    } cases[] = {
        {"the desktop refuses", Fault::refuse, GlobalShortcutsHotkeySource::declinedMessage},
        {"the user cancels the dialog", Fault::cancel,
         GlobalShortcutsHotkeySource::declinedMessage},
        {"the desktop closes the session", Fault::closeLater,
         GlobalShortcutsHotkeySource::closedMessage},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        problems.clear();
        listener.events.clear();
        const auto source = makeSource([] { return ctrlAltD; });
        if (testCase.fault == Fault::refuse) {
            backend.answerBindWith(FakeGlobalShortcutsBackend::BindAnswer::refuse);
        } else if (testCase.fault == Fault::cancel) {
            backend.answerBindWith(FakeGlobalShortcutsBackend::BindAnswer::cancel);
        }
        ASSERT_TRUE(source->start({ctrlAltD}, listener));
        if (testCase.fault == Fault::closeLater) {
            ASSERT_TRUE(waitForState(*source, State::bound));
            backend.closeSession(backend.callsOf("BindShortcuts").back().sessionPath);
        }
        ASSERT_TRUE(waitForState(*source, State::declined));
        const QString path = backend.callsOf("BindShortcuts").back().sessionPath;
        // Nothing more: not said again, no rebind while it runs, no events.
        source->setChords({ctrlAltD, {53, 0, true}});
        source->restore();
        backend.emitActivated(path, recordingId, 5);
        runEventLoopUntil([] { return false; }, 50ms);
        EXPECT_EQ(problems, QStringList{testCase.message});
        EXPECT_TRUE(listener.events.isEmpty());
        EXPECT_TRUE(source->isHealthy());

        backend.answerBindWith(FakeGlobalShortcutsBackend::BindAnswer::bind);
        ASSERT_TRUE(source->start({ctrlAltD}, listener));
        ASSERT_TRUE(waitForState(*source, State::bound));
        backend.emitActivated(path, recordingId, 6);
        ASSERT_TRUE(runEventLoopUntil([&] { return !listener.events.isEmpty(); }));
        EXPECT_EQ(listener.events, QStringList{"down 2/786432"});
        source->stop();
    }
}

TEST_F(GlobalShortcutsHotkeySourceTest, ThePortalLeavingTheBusBindsTheShortcutsAgain) {
    const auto source = makeSource([] { return ctrlAltD; });
    ASSERT_TRUE(source->start({ctrlAltD}, listener));
    ASSERT_TRUE(waitForState(*source, State::bound));
    ASSERT_TRUE(bus.stopFrontend());
    ASSERT_TRUE(runEventLoopUntil([&] { return backend.callsOf("BindShortcuts").size() == 2; }));
    ASSERT_TRUE(waitForState(*source, State::bound));
    backend.emitActivated(backend.callsOf("BindShortcuts").back().sessionPath, recordingId, 7);
    backend.emitDeactivated(backend.callsOf("BindShortcuts").back().sessionPath, recordingId, 9);
    ASSERT_TRUE(runEventLoopUntil([&] { return listener.events.size() == 2; }));
    EXPECT_EQ(listener.events, (QStringList{"down 2/786432", "up 2/786432"}));
    EXPECT_TRUE(problems.isEmpty());
}

TEST(HotkeyRoadChoiceTest, TheSessionAndThePortalChooseTheRoad) {
    EXPECT_EQ(hotkeyRoadFor(false, true), HotkeyRoad::x11KeyGrab);
    EXPECT_EQ(hotkeyRoadFor(false, false), HotkeyRoad::x11KeyGrab);
    EXPECT_EQ(hotkeyRoadFor(true, true), HotkeyRoad::desktopShortcutPortal);
    EXPECT_EQ(hotkeyRoadFor(true, false), HotkeyRoad::compositorKeyBinding);

    const struct {
        const char* name;
        bool waylandSession;
        PrivatePortalBus::Backend backend;
        PrivatePortalBus::Frontend frontend;
        HotkeyRoad road;
    } cases[] = {
        {"Wayland, a portal with GlobalShortcuts", true, PrivatePortalBus::Backend::globalShortcuts,
         PrivatePortalBus::Frontend::activatable, HotkeyRoad::desktopShortcutPortal},
        {"Wayland, a portal without GlobalShortcuts", true,
         PrivatePortalBus::Backend::remoteDesktop, PrivatePortalBus::Frontend::activatable,
         HotkeyRoad::compositorKeyBinding},
        {"Wayland, a portal with no backend", true, PrivatePortalBus::Backend::none,
         PrivatePortalBus::Frontend::activatable, HotkeyRoad::compositorKeyBinding},
        {"Wayland, no portal frontend", true, PrivatePortalBus::Backend::globalShortcuts,
         PrivatePortalBus::Frontend::absent, HotkeyRoad::compositorKeyBinding},
        {"X11, whatever the portal offers", false, PrivatePortalBus::Backend::globalShortcuts,
         PrivatePortalBus::Frontend::activatable, HotkeyRoad::x11KeyGrab},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const PrivatePortalBus bus(QStringLiteral("dantrelroadtest"), testCase.backend,
                                   testCase.frontend);
        ASSERT_EQ(bus.failure(), QString());
        DesktopPortalFrontend frontend(bus.connect(), AppBranding::desktopApplicationId);
        std::optional<HotkeyRoad> road;
        HotkeyRoadChoice::choose(testCase.waylandSession, &frontend,
                                 [&road](HotkeyRoad chosen) { road = chosen; });
        ASSERT_TRUE(runEventLoopUntil([&] { return road.has_value(); }, 10s));
        EXPECT_EQ(*road, testCase.road);
    }
    std::optional<HotkeyRoad> withoutFrontend;
    HotkeyRoadChoice::choose(true, nullptr, [&](HotkeyRoad chosen) { withoutFrontend = chosen; });
    EXPECT_EQ(withoutFrontend, HotkeyRoad::compositorKeyBinding);
}

} // namespace
} // namespace globalShortcutsHotkeySourceTests
} // namespace velmora
