// The real program on an X server of its own, with a tray and the test's
// own settings.
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/FakeSystemTray.h"
#include "VelmoraCore/Configuration/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Configuration/Preferences/UserDefaultsStore.h"

#include <QProcess>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace velmora {
namespace {

using namespace std::chrono_literals;

int lastGrabError = 0;

int noteError(Display*, XErrorEvent* event) {
    lastGrabError = event->error_code;
    return 0;
}

// Whether another client holds Alt+Space: this one's grab is refused.
bool altSpaceIsHeldElsewhere() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const auto previous = XSetErrorHandler(noteError);
    lastGrabError = 0;
    const Window root = DefaultRootWindow(display);
    const int space = XKeysymToKeycode(display, XK_space);
    XGrabKey(display, space, Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    const bool refused = lastGrabError == BadAccess;
    if (!refused) {
        XUngrabKey(display, space, Mod1Mask, root);
        XSync(display, False);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return refused;
}

TEST(ProgramTrayEndToEndTest, AnOnboardedLaunchDocksGrabsTheHotkeyAndQuitsOnSigterm) {
    // No window manager: openbox keeps Alt+Space for its window menu.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    {
        UserDefaultsStore settings(UserDefaultsStore::standardFilePath());
        settings.setBoolean(QString(AppPreferencesKeys::hasCompletedOnboarding), true);
        settings.setString(QString(AppPreferencesKeys::onboardedProductSeries),
                           QStringLiteral("1.0"));
        settings.setBoolean(QString(AppPreferencesKeys::openMainWindowOnLaunch), false);
    }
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

} // namespace
} // namespace velmora
