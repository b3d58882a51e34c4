#include "GlobalHotkeyStack.h"
#include "VelmoraCore/Platform/Compositor/CompositorCommandHotkeySource.h"
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyRoad.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace compositor_command_hotkey_source_tests {
namespace {

using namespace std::chrono_literals;
using test::GlobalHotkeyStack;

constexpr GlobalHotkeyChord optionSpace{49, 0x80000, false};

// Writes down every event as "down 49/524288@7", "up ...", with its repeat
// flag as " repeat".
class RecordingListener final : public HotkeySource::Listener {
public:
    bool keyDown(const HotkeySourceEvent& event) override {
        write("down", event);
        return true;
    }
    bool keyUp(const HotkeySourceEvent& event) override {
        write("up", event);
        return true;
    }
    void modifiersChanged(const HotkeySourceEvent& event) override { write("modifiers", event); }
    void otherKeyDown(const HotkeySourceEvent& event) override { write("other", event); }

    QStringList events;

private:
    void write(const char* kind, const HotkeySourceEvent& event) {
        events.append(QStringLiteral("%1 %2/%3@%4%5")
                          .arg(QLatin1StringView(kind))
                          .arg(event.key.keyCode)
                          .arg(event.key.modifierFlags)
                          .arg(event.time.count())
                          .arg(event.key.isRepeat ? QStringLiteral(" repeat") : QString()));
    }
};

struct CommandCase {
    const char* name;
    std::vector<HotkeyCommand> commands;
    QStringList events;
};

TEST(CompositorCommandHotkeySourceTest, CommandsBecomeTheRecordingChordsKeyDownAndKeyUp) {
    const std::vector<CommandCase> cases{
        {"press then release",
         {HotkeyCommand::press, HotkeyCommand::release},
         {"down 49/524288@1", "up 49/524288@2"}},
        {"tap is both at once", {HotkeyCommand::tap}, {"down 49/524288@1", "up 49/524288@2"}},
        {"a second press is a repeat",
         {HotkeyCommand::press, HotkeyCommand::press},
         {"down 49/524288@1", "down 49/524288@2 repeat"}},
        {"a release without a press is dropped", {HotkeyCommand::release}, {}},
        {"a release after a tap is dropped",
         {HotkeyCommand::tap, HotkeyCommand::release},
         {"down 49/524288@1", "up 49/524288@2"}},
    };
    for (const CommandCase& c : cases) {
        long long tick = 0;
        CompositorCommandHotkeySource source([] { return optionSpace; },
                                             [&tick] { return std::chrono::milliseconds(++tick); });
        RecordingListener listener;
        ASSERT_TRUE(source.start({optionSpace}, listener));
        for (const HotkeyCommand command : c.commands) {
            EXPECT_TRUE(source.receive(command)) << c.name;
        }
        EXPECT_EQ(listener.events, c.events) << c.name;
    }
}

TEST(CompositorCommandHotkeySourceTest, NothingIsReportedBeforeStartWhileSuspendedOrAfterStop) {
    CompositorCommandHotkeySource source([] { return optionSpace; });
    RecordingListener listener;
    EXPECT_FALSE(source.receive(HotkeyCommand::tap));
    EXPECT_FALSE(source.isHealthy());

    ASSERT_TRUE(source.start({}, listener));
    EXPECT_TRUE(source.isHealthy());
    EXPECT_EQ(source.road(), HotkeyRoad::compositorKeyBinding);
    EXPECT_EQ(source.capabilities(), (HotkeySourceCapabilities{true, true, true}));
    source.setSuspended(true);
    EXPECT_FALSE(source.receive(HotkeyCommand::press));
    source.setSuspended(false);
    source.stop();
    EXPECT_FALSE(source.receive(HotkeyCommand::press));
    EXPECT_TRUE(listener.events.isEmpty());
}

TEST(HotkeyRoadTest, EachRoadHasItsTitle) {
    EXPECT_EQ(title(HotkeyRoad::x11KeyGrab), QStringLiteral("X11 key grab"));
    EXPECT_EQ(title(HotkeyRoad::desktopShortcutPortal),
              QStringLiteral("Desktop shortcut (portal)"));
    EXPECT_EQ(title(HotkeyRoad::compositorKeyBinding), QStringLiteral("Compositor key binding"));
}

// The program's global hotkey with the compositor's key binding as its
// source: the commands drive the same rules as the keys of the X11 grab.
class CompositorHotkeyStackTest : public testing::Test {
protected:
    CompositorHotkeyStackTest() { stack_.service().setupGlobalHotkey(); }

    bool send(HotkeyCommand command) {
        const bool taken = source_->receive(command);
        GlobalHotkeyStack::settle();
        return taken;
    }

    std::shared_ptr<CompositorCommandHotkeySource> source_ =
        std::make_shared<CompositorCommandHotkeySource>([] { return optionSpace; });
    GlobalHotkeyStack stack_{QString(),
                             HotkeyService::sourceInstallation([this] { return source_; })};
};

TEST_F(CompositorHotkeyStackTest, ATapTogglesAndAHoldRecordsUntilTheRelease) {
    ASSERT_TRUE(stack_.service().hasInstallation());
    EXPECT_TRUE(send(HotkeyCommand::tap));
    EXPECT_EQ(stack_.calls, QStringList{"toggle"});
    EXPECT_TRUE(stack_.recording());
    EXPECT_TRUE(send(HotkeyCommand::tap));
    EXPECT_EQ(stack_.calls, (QStringList{"toggle", "toggle"}));
    EXPECT_FALSE(stack_.recording());

    // Held past the threshold: push-to-talk from the hold to the release.
    EXPECT_TRUE(send(HotkeyCommand::press));
    stack_.clock().advance(219ms);
    EXPECT_EQ(stack_.calls.size(), 2);
    stack_.clock().advance(1ms);
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([this] { return stack_.calls.size() == 3; }));
    EXPECT_EQ(stack_.calls.last(), "start");
    stack_.clock().advance(400ms);
    EXPECT_TRUE(send(HotkeyCommand::release));
    EXPECT_EQ(stack_.calls, (QStringList{"toggle", "toggle", "start", "stop"}));
}

TEST_F(CompositorHotkeyStackTest, WhileAChordIsCapturedTheCommandsAreRefused) {
    ShortcutCaptureState::setCapturing(true);
    EXPECT_FALSE(send(HotkeyCommand::tap));
    ShortcutCaptureState::setCapturing(false);
    EXPECT_TRUE(stack_.calls.isEmpty());
    EXPECT_TRUE(send(HotkeyCommand::tap));
    EXPECT_EQ(stack_.calls, QStringList{"toggle"});
}

} // namespace
} // namespace compositor_command_hotkey_source_tests
} // namespace velmora
