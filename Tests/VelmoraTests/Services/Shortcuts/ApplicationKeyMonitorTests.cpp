#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Velmora/Services/Shortcuts/ApplicationKeyMonitor.h"

#include <QLineEdit>
#include <QProcess>
#include <QStringList>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;

// Real key presses and releases from the X server (XTest), delivered to the
// window that has the keyboard focus.
bool typeKeys(const QStringList& keys) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
    return xdotool.waitForFinished(10'000) && xdotool.exitCode() == 0;
}

// Gives the window the keyboard focus. No window manager runs: openbox
// would take Alt+Space for its own window menu.
bool focus(QWidget& window) {
    QProcess xdotool;
    xdotool.start(
        QStringLiteral("xdotool"),
        {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window.winId())});
    return xdotool.waitForFinished(10'000) && xdotool.exitCode() == 0 &&
           runEventLoopUntil([&] { return window.isActiveWindow(); });
}

class ApplicationKeyMonitorTest : public testing::Test {
protected:
    AppHotkeyMonitorCoordinator::MonitorToken install() {
        return ApplicationKeyMonitor::localMonitor()({
            [this](const HotkeyKeyEvent& event) {
                downs.push_back(event);
                return event.keyCode == 49 && (event.modifierFlags & 0x1E0000) == 0x80000;
            },
            [this](const HotkeyKeyEvent& event) {
                ups.push_back(event);
                return event.keyCode == 49 && (event.modifierFlags & 0x1E0000) == 0x80000;
            },
            [this](const HotkeyKeyEvent& event) { flags.push_back(event); },
        });
    }

    std::vector<HotkeyKeyEvent> downs;
    std::vector<HotkeyKeyEvent> ups;
    std::vector<HotkeyKeyEvent> flags;
};

TEST_F(ApplicationKeyMonitorTest, ClaimedKeysNeverReachTheFocusedWidget) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    QLineEdit field;
    field.show();
    ASSERT_TRUE(runEventLoopUntil([&] { return field.windowHandle()->isExposed(); }));
    ASSERT_TRUE(focus(field));
    field.setFocus();
    auto token = install();

    // Alt+Space is claimed, press and release: the field sees no space.
    ASSERT_TRUE(typeKeys({QStringLiteral("alt+space")}));
    ASSERT_TRUE(runEventLoopUntil([&] { return flags.size() == 2; }));
    // A plain space after it is the field's: once it is there, the claimed
    // one would have arrived too.
    ASSERT_TRUE(typeKeys({QStringLiteral("space")}));
    ASSERT_TRUE(runEventLoopUntil([&] { return field.text() == " "; }));

    // Left Alt carries its device bit beside the Alt flag.
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0], (HotkeyKeyEvent{49, 0x80020, false}));
    EXPECT_EQ(downs[1], (HotkeyKeyEvent{49, 0, false}));
    // The space's release is reported too (with Alt still held or not,
    // as the keys come up).
    ASSERT_GE(ups.size(), 1u);
    EXPECT_EQ(ups[0].keyCode, 49);
    // A modifier key reports the flags as they are after it: Alt held, then
    // nothing.
    EXPECT_EQ(flags[0], (HotkeyKeyEvent{58, 0x80020, false}));
    EXPECT_EQ(flags[1], (HotkeyKeyEvent{58, 0, false}));

    ASSERT_TRUE(typeKeys({QStringLiteral("shift")}));
    ASSERT_TRUE(runEventLoopUntil([&] { return flags.size() == 4; }));
    EXPECT_EQ(flags[2], (HotkeyKeyEvent{56, 0x20002, false}));
    EXPECT_EQ(flags[3], (HotkeyKeyEvent{56, 0, false}));

    // Without the monitor every key is the widget's again.
    token.reset();
    ASSERT_TRUE(typeKeys({QStringLiteral("alt+space")}));
    ASSERT_TRUE(runEventLoopUntil([&] { return field.text() == "  "; }));
    EXPECT_EQ(downs.size(), 2u);
}

} // namespace
} // namespace velmora
