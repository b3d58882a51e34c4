// The real program on an X server of its own, with a tray and the test's
// own settings.
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/FakeSystemTray.h"
#include "Support/GeneratedModelDictation.h"
#include "Support/X11ActivationRequestWatch.h"
#include "Support/X11TestWindows.h"
#include "Support/X11WindowProbe.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QProcess>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <initializer_list>
#include <memory>
#include <optional>

namespace velmora {
namespace {

using namespace std::chrono_literals;

int lastGrabError = 0;

int noteError(Display*, XErrorEvent* event) {
    lastGrabError = event->error_code;
    return 0;
}

// Whether another client holds the key with these modifiers: this one's
// grab is refused.
bool isHeldElsewhere(KeySym key, unsigned int modifiers) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const auto previous = XSetErrorHandler(noteError);
    lastGrabError = 0;
    const Window root = DefaultRootWindow(display);
    const int keycode = XKeysymToKeycode(display, key);
    XGrabKey(display, keycode, modifiers, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    const bool refused = lastGrabError == BadAccess;
    if (!refused) {
        XUngrabKey(display, keycode, modifiers, root);
        XSync(display, False);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return refused;
}

bool altSpaceIsHeldElsewhere() {
    return isHeldElsewhere(XK_space, Mod1Mask);
}

// From the popover's top edge to the middle of its record card, and what an
// attention banner above the card adds when there is one.
constexpr int recordCardCentre = 42;
constexpr int attentionBannerAllowance = 80;
constexpr int popoverHeightWithBanner = 216;

// Onboarding done for the current series and no window at launch.
void storeOnboardedSettings() {
    UserDefaultsStore settings(UserDefaultsStore::standardFilePath());
    settings.setBoolean(QString(AppPreferencesKeys::hasCompletedOnboarding), true);
    settings.setString(QString(AppPreferencesKeys::onboardedProductSeries), QStringLiteral("1.0"));
    settings.setBoolean(QString(AppPreferencesKeys::openMainWindowOnLaunch), false);
}

// The main window's title.
const QString mainWindowTitle = QStringLiteral("Dantrel");

// The program started with these settings, its output forwarded.
bool startProgram(QProcess& program) {
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), {});
    return program.waitForStarted(5000);
}

// A second launch without a link: it hands over to the running program and
// exits.
bool startAgain() {
    QProcess again;
    return startProgram(again) && again.waitForFinished(15'000) &&
           again.exitStatus() == QProcess::NormalExit && again.exitCode() == 0;
}

void quitProgram(QProcess& program) {
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(15'000)) << "the program ignored SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// A user at the test server's keyboard and mouse, through XTest.
class XTestUser {
public:
    XTestUser() : display_(XOpenDisplay(nullptr), XCloseDisplay) {}

    bool isOpen() const { return display_ != nullptr; }

    // Presses the keys in order and releases them in reverse.
    void tapChord(std::initializer_list<KeySym> keys) const {
        for (const KeySym key : keys) {
            XTestFakeKeyEvent(display_.get(), XKeysymToKeycode(display_.get(), key), True,
                              CurrentTime);
        }
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
            XTestFakeKeyEvent(display_.get(), XKeysymToKeycode(display_.get(), *key), False,
                              CurrentTime);
        }
        XSync(display_.get(), False);
    }

    void click(int x, int y) const {
        XTestFakeMotionEvent(display_.get(), DefaultScreen(display_.get()), x, y, CurrentTime);
        XTestFakeButtonEvent(display_.get(), Button1, True, CurrentTime);
        XTestFakeButtonEvent(display_.get(), Button1, False, CurrentTime);
        XSync(display_.get(), False);
    }

private:
    std::unique_ptr<Display, int (*)(Display*)> display_;
};

TEST(ProgramTrayEndToEndTest, AnOnboardedLaunchDocksGrabsTheHotkeyAndQuitsOnSigterm) {
    // No window manager: openbox keeps Alt+Space for its window menu.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    storeOnboardedSettings();
    const dantrel::test::FakeSystemTray tray;

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    EXPECT_TRUE(tray.waitForDockRequest(10s).has_value()) << "no tray icon asked to dock";
    EXPECT_TRUE(dantrel::test::runEventLoopUntil(altSpaceIsHeldElsewhere))
        << "the program did not take Alt+Space";

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15'000)) << "the program ignored SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(altSpaceIsHeldElsewhere()) << "the grab outlived the program";
}

TEST(ProgramTrayEndToEndTest, WithoutATrayTheWindowOpensAndATrayThatComesLaterGetsTheIcon) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    using dantrel::test::X11WindowProbe;
    // No window is wanted at launch: only the missing tray opens one.
    storeOnboardedSettings();
    QProcess program;
    ASSERT_TRUE(startProgram(program));
    EXPECT_TRUE(X11WindowProbe::waitForMappedWindow(mainWindowTitle, 15s).has_value())
        << "a launch without a tray left the program out of reach";

    const dantrel::test::FakeSystemTray tray;
    EXPECT_TRUE(tray.waitForDockRequest(10s).has_value())
        << "the icon did not dock in the tray that appeared";
    quitProgram(program);
}

TEST(ProgramTrayEndToEndTest, ATrayThatGoesAwayLeavesTheProgramReachable) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    using dantrel::test::X11WindowProbe;
    storeOnboardedSettings();
    std::optional<dantrel::test::FakeSystemTray> tray;
    tray.emplace();
    QProcess program;
    ASSERT_TRUE(startProgram(program));
    ASSERT_TRUE(tray->waitForDockRequest(10s).has_value()) << "no tray icon asked to dock";
    EXPECT_TRUE(X11WindowProbe::waitUntilNoMappedWindow(mainWindowTitle, 0ms))
        << "a launch with a tray opened the window it was told not to";

    // The tray host crashes.
    tray.reset();
    dantrel::test::runEventLoopUntil([] { return false; }, 500ms);
    ASSERT_EQ(program.state(), QProcess::Running) << "the program went with the tray";
    ASSERT_TRUE(startAgain());
    EXPECT_TRUE(X11WindowProbe::waitForMappedWindow(mainWindowTitle, 10s).has_value())
        << "starting the program again did not open its window";
    quitProgram(program);
}

TEST(ProgramTrayEndToEndTest, StartingAgainBringsTheOpenWindowToTheFront) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    storeOnboardedSettings();
    UserDefaultsStore(UserDefaultsStore::standardFilePath())
        .setBoolean(QString(AppPreferencesKeys::openMainWindowOnLaunch), true);
    const dantrel::test::FakeSystemTray tray;
    const dantrel::test::X11TestWindows windows{QString()};
    ASSERT_TRUE(windows.isOpen());
    dantrel::test::X11ActivationRequestWatch activationRequests;
    ASSERT_TRUE(activationRequests.isOpen());
    QProcess program;
    ASSERT_TRUE(startProgram(program));
    // The main window is the window manager's only client.
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return windows.clientList().size() == 1; }, 15s))
        << "the main window did not open";
    const unsigned long main = windows.clientList().front();
    // It takes the focus once it is presented.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return windows.activeWindow() == main; }));
    // The window manager focuses a new window as it maps it; the program's
    // own request for the focus may come after, once the program has seen
    // the window mapped, and would take the focus back from the window below.
    ASSERT_TRUE(activationRequests.waitForRequest(main, 10s))
        << "the program did not ask for its window's activation";

    // Another application's window goes in front and takes the focus.
    const unsigned long other = windows.map({.instance = "editor",
                                             .className = "Editor",
                                             .applicationId = std::nullopt,
                                             .type = dantrel::test::X11TestWindows::Type::normal,
                                             .skipTaskbar = false,
                                             .processIdentifier = std::nullopt,
                                             .title = "Editor"});
    // Asked for once the window manager manages it, as a pager would.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return windows.clientList().size() == 2; }));
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] {
        windows.requestActivation(other);
        return windows.activeWindow() == other;
    }));

    ASSERT_TRUE(startAgain());
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([&] { return windows.activeWindow() == main; }))
        << "the window stayed behind the other application";
    quitProgram(program);
}

// Dictation from the hotkey and from the tray, with a generated model active
// and the test microphone as the dictation input.
TEST(ProgramTrayEndToEndTest, TheHotkeyAndTheTrayPopoverBothShowThePill) {
    // No window manager: openbox keeps Alt+Space for its window menu.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    using dantrel::test::X11WindowProbe;
    const QString pill = QStringLiteral("Recording display");
    storeOnboardedSettings();
    const std::unique_ptr<dantrel::test::PulseTestSource> microphone =
        dantrel::test::PulseTestSource::sine();
    dantrel::test::storeGeneratedModelDictation(*microphone);
    const dantrel::test::FakeSystemTray tray;
    const XTestUser user;
    ASSERT_TRUE(user.isOpen());

    // Each path from a fresh start, so each shows the pill anew.
    const auto launch = [](QProcess& program) {
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), {});
        return program.waitForStarted(5000) &&
               dantrel::test::runEventLoopUntil(altSpaceIsHeldElsewhere);
    };
    const auto quit = [](QProcess& program) {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        EXPECT_TRUE(program.waitForFinished(15'000)) << "the program ignored SIGTERM";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    };

    {
        QProcess program;
        ASSERT_TRUE(launch(program)) << "the program did not take Alt+Space";
        user.tapChord({XK_Alt_L, XK_space});
        ASSERT_TRUE(X11WindowProbe::waitForMappedWindow(pill, 10s).has_value())
            << "Alt+Space did not show the pill";
        // Escape is taken while a recording runs, from before the pill shows;
        // it cancels the recording.
        EXPECT_TRUE(isHeldElsewhere(XK_Escape, 0)) << "the pill shows before Escape is taken";
        user.tapChord({XK_Escape});
        EXPECT_TRUE(X11WindowProbe::waitUntilNoMappedWindow(pill, 10s))
            << "Escape did not hide the pill";
        quit(program);
    }
    ASSERT_TRUE(X11WindowProbe::waitUntilNoMappedWindow(pill, 10s));

    QProcess program;
    ASSERT_TRUE(launch(program)) << "the program did not take Alt+Space";
    const auto icon = tray.waitForEmbeddedIcon(10s);
    ASSERT_TRUE(icon.has_value()) << "the tray icon was not embedded";
    const int centre = dantrel::test::FakeSystemTray::iconSize / 2;
    user.click(icon->x + centre, icon->y + centre);
    const auto popover = X11WindowProbe::waitForMappedUntitledWindow(320, 10s);
    ASSERT_TRUE(popover.has_value()) << "a click on the tray icon did not open the popover";
    EXPECT_GE(popover->top(), icon->y + dantrel::test::FakeSystemTray::iconSize)
        << "the popover is not under the icon";
    EXPECT_TRUE(X11WindowProbe::waitUntilNoMappedWindow(pill, 0ms));
    // The record card spans the popover, under the banner when there is one.
    const int banner = popover->height() >= popoverHeightWithBanner ? attentionBannerAllowance : 0;
    user.click(popover->center().x(), popover->top() + banner + recordCardCentre);
    EXPECT_TRUE(X11WindowProbe::waitForMappedWindow(pill, 10s).has_value())
        << "the popover's record control did not show the pill";
    quit(program);
}

} // namespace
} // namespace velmora
