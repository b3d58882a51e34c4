// The compositor's hotkey road as a sway user meets it: sway's own key
// binding runs `dantrel --hotkey press` and `--release`, the real instance
// records while the chord is held, and the text lands in the native window
// that had the focus: the generated model hears " hello", which the
// clean-up makes "Hello.". The pill, on sway's Xwayland, floats meanwhile:
// the window dictated into keeps its place and size in the layout.
#include "Support/EventLoopWait.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/Wayland/SwayHotkeySession.h"
#include "Support/Wayland/UserChordKeyboard.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "Support/X11WindowProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <utility>

namespace dantrel::test {
namespace {

using namespace std::chrono_literals;

const QString pillTitle = QStringLiteral("Recording display");
const QString targetAppId = QStringLiteral("org.dantrel.WaylandTestTarget");
// The evdev code of the paste chord's V key.
constexpr quint32 pasteChordVKey = 47;

// The first window sway manages that matches.
template <typename Matches>
std::optional<SwayView> findView(const HeadlessSway& sway, Matches matches) {
    for (const SwayView& view : sway.views()) {
        if (matches(view)) {
            return view;
        }
    }
    return std::nullopt;
}

std::optional<SwayView> targetView(const HeadlessSway& sway) {
    return findView(sway, [](const SwayView& view) { return view.appIdOrClass == targetAppId; });
}

// What sway manages, for failure messages.
std::string describeViews(const HeadlessSway& sway) {
    QStringList lines;
    for (const SwayView& view : sway.views()) {
        lines << QStringLiteral("%1 %2 %3 \"%4\" %5 %6x%7+%8+%9")
                     .arg(view.processId)
                     .arg(view.shell, view.appIdOrClass, view.title,
                          view.floating ? QStringLiteral("floating") : QStringLiteral("tiled"))
                     .arg(view.rect.width())
                     .arg(view.rect.height())
                     .arg(view.rect.x())
                     .arg(view.rect.y());
    }
    return lines.join(u'\n').toStdString();
}

// Where the target is in the layout (an empty rectangle once it is gone).
// The target's column: where it starts and how wide it is. Its height may
// lose a title bar's worth once sway has settled its decoration, which the
// pill has nothing to do with.
std::pair<int, int> targetColumn(const HeadlessSway& sway) {
    const std::optional<SwayView> view = targetView(sway);
    return view ? std::pair(view->rect.x(), view->rect.width()) : std::pair(0, 0);
}

// The pill once sway manages it.
std::optional<SwayView> waitForPillView(const HeadlessSway& sway) {
    std::optional<SwayView> pill;
    runEventLoopUntil(
        [&] {
            pill = findView(sway, [](const SwayView& view) {
                return view.shell == QLatin1StringView("xwayland") && view.title == pillTitle;
            });
            return pill.has_value();
        },
        10s);
    return pill;
}

// Runs the event loop until a take the instance records, one not in
// earlier, holds a quarter of a second of audio (at any rate up to 48 kHz of
// 32-bit samples); its name, empty when none did.
QString waitForTakeWithAudio(const QSet<QString>& earlier) {
    constexpr qint64 enoughBytes = 44 + 48'000;
    QString found;
    runEventLoopUntil(
        [&] {
            const QFileInfoList takes =
                QDir(QDir::tempPath())
                    .entryInfoList({QStringLiteral("velmora_*.wav")}, QDir::Files);
            for (const QFileInfo& take : takes) {
                if (!earlier.contains(take.fileName()) && take.size() >= enoughBytes) {
                    found = take.fileName();
                    return true;
                }
            }
            return false;
        },
        20s);
    return found;
}

TEST(CompositorHotkeyEndToEndTest, HoldingTheBoundChordDictatesIntoTheFocusedNativeWindow) {
    if (!HeadlessSway::isInstalled()) {
        GTEST_SKIP() << "sway is not installed (scripts/setup.sh installs it)";
    }
    const SwayHotkeySession session;
    if (session.bindingsCannotReachTheInstance()) {
        GTEST_SKIP() << session.failure().toStdString();
    }
    ASSERT_TRUE(session.isRunning()) << session.failure().toStdString();
    // The pill is looked for on the instance's X server.
    const ScopedEnvironmentVariable display("DISPLAY", session.displayName().toUtf8());
    WaylandTestTarget target(session.sway(), targetAppId);
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
    const std::optional<SwayView> laidOut = targetView(session.sway());
    ASSERT_TRUE(laidOut.has_value());
    ASSERT_FALSE(laidOut->floating);
    UserChordKeyboard keyboard(session.sway());
    ASSERT_TRUE(keyboard.isOpen());

    // Held past the hold threshold: push-to-talk records until the release.
    ASSERT_TRUE(keyboard.pressAltSpace());
    ASSERT_TRUE(session.waitForLog(SwayHotkeySession::recordingStartedLine))
        << session.log().toStdString();
    EXPECT_TRUE(X11WindowProbe::waitForMappedWindow(pillTitle, 10s).has_value())
        << "the press did not show the pill";
    const std::optional<SwayView> pill = waitForPillView(session.sway());
    ASSERT_TRUE(pill.has_value()) << "sway does not manage the pill";
    EXPECT_TRUE(pill->floating) << "the pill is tiled beside the user's window";
    EXPECT_EQ(pill->appIdOrClass, QStringLiteral("Dantrel"));
    EXPECT_EQ(targetColumn(session.sway()), std::pair(laidOut->rect.x(), laidOut->rect.width()))
        << describeViews(session.sway());
    runEventLoopUntil([] { return false; }, 1500ms);
    EXPECT_TRUE(target.keys().isEmpty()) << "the window saw the bound chord";
    EXPECT_EQ(targetColumn(session.sway()), std::pair(laidOut->rect.x(), laidOut->rect.width()))
        << describeViews(session.sway());
    ASSERT_TRUE(keyboard.releaseAltSpace());

    ASSERT_TRUE(target.waitForPastes(1, 30s)) << session.log().toStdString();
    EXPECT_EQ(target.pastes().last(), QStringLiteral("Hello."));
    EXPECT_EQ(target.keys(), QStringList{QStringLiteral("Ctrl+V")});
    EXPECT_EQ(session.log().count(SwayHotkeySession::recordingStartedLine), 1);
    EXPECT_FALSE(session.log().contains(QStringLiteral("Refusing the hotkey command")));
}

// The user's seat: a keyboard of a desktop's keymap, the program launched
// afresh. Its first dictation lands as its second does, and neither makes
// the compositor take the keyboard focus from the window (a keyboard joining
// the seat at the paste would: sway re-enters the focused window then).
TEST(CompositorHotkeyEndToEndTest, TheFirstDictationAfterALaunchLandsAsTheSecondDoes) {
    if (!HeadlessSway::isInstalled()) {
        GTEST_SKIP() << "sway is not installed (scripts/setup.sh installs it)";
    }
    const SwayHotkeySession session;
    if (session.bindingsCannotReachTheInstance()) {
        GTEST_SKIP() << session.failure().toStdString();
    }
    ASSERT_TRUE(session.isRunning()) << session.failure().toStdString();
    WaylandTestTarget target(session.sway(), targetAppId, /*actsAsTerminal=*/false,
                             WaylandTestTarget::protocolTrace());
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
    UserChordKeyboard keyboard(session.sway());
    ASSERT_TRUE(keyboard.isOpen());
    // The user's keyboard joined the seat after the window mapped.
    ASSERT_TRUE(target.waitForKeyboardLeaves(1)) << target.errors().toStdString();
    const qsizetype leavesBefore = target.keyboardLeaves();

    QSet<QString> takes;
    for (qsizetype dictation = 1; dictation <= 2; ++dictation) {
        SCOPED_TRACE(dictation == 1 ? "the first dictation" : "the second dictation");
        // Held past the hold threshold: push-to-talk records until the
        // release.
        ASSERT_TRUE(keyboard.pressAltSpace());
        ASSERT_TRUE(session.waitForLog(SwayHotkeySession::recordingStartedLine, dictation))
            << session.log().toStdString();
        const QString take = waitForTakeWithAudio(takes);
        ASSERT_FALSE(take.isEmpty()) << session.log().toStdString();
        takes.insert(take);
        ASSERT_TRUE(keyboard.releaseAltSpace());

        ASSERT_TRUE(target.waitForPastes(dictation, 30s)) << session.log().toStdString();
        EXPECT_EQ(target.pastes().last(), QStringLiteral("Hello."));
        EXPECT_EQ(target.keys(), QStringList(dictation, QStringLiteral("Ctrl+V")));
        // Everything the window was told up to the paste's keys.
        ASSERT_TRUE(target.waitForTracedPresses(pasteChordVKey, dictation));
        EXPECT_EQ(target.keyboardLeaves(), leavesBefore)
            << "the window lost the keyboard focus around the paste";
    }
}

} // namespace
} // namespace dantrel::test
