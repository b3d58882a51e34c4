/*
 * Runs the current gtest case a second time in a child process whose DISPLAY names an X server
 * started for that one call. An environment variable tells the two processes apart: where it is
 * set, the function returns true at once and the test body runs. Otherwise the parent brings up
 * the server, then openbox if asked for, then the child, and turns the way the child ends into
 * expectations of its own. Its locals go in reverse order, so the child is gone before the window
 * manager, and that before the server.
 */
#include "PrivateDisplayRerun.h"

#include "Support/LoadScaledTime.h"
#include "Support/PrivateXServer.h"
#include "Support/X11TestWindows.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace dantrel::test {
namespace {

// Only its presence is tested, so even an empty value marks a process as the child.
constexpr const char* childVariable = "DANTREL_PRIVATE_DISPLAY_CHILD";

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// Whether a window manager has announced itself on the display's root window.
bool windowManagerRuns(Display* display) {
    // With True the name is only looked up, not created: until some client has interned it the
    // answer is None, and no property needs reading.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) {
        return false;
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Asks for one unit of any type. A property that does not exist still gives Success, with zero
    // items, so the status alone would not prove an announcement.
    const int status =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                           &type, &format, &items, &remaining, &data);
    if (data != nullptr) {
        XFree(data);
    }
    return status == Success && items == 1;
}

// openbox on the display, up once it manages the windows mapped from then on
// (within 30 s); stopped with the object.
class WindowManager {
public:
    explicit WindowManager(const QString& displayName) {
        // A connection for polling only, closed when the constructor ends. If it cannot be opened,
        // openbox is never started and running_ stays false.
        const std::unique_ptr<Display, DisplayCloser> display(
            XOpenDisplay(displayName.toLocal8Bit().constData()));
        if (!display) {
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), displayName);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        const auto deadline =
            std::chrono::steady_clock::now() + loadScaled(std::chrono::seconds(30));
        // The wait of up to 20 ms is also the polling interval. An openbox that cannot start or
        // exits early ends the loop without using up the deadline.
        while (!running_ && process_.state() != QProcess::NotRunning &&
               std::chrono::steady_clock::now() < deadline) {
            process_.waitForFinished(20);
            running_ = windowManagerRuns(display.get());
        }
        // Having announced itself, openbox may still be starting up and drop
        // what a test's first window asks of it meanwhile.
        running_ = running_ &&
                   X11TestWindows(displayName)
                       .waitForWindowManager(std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now()));
    }
    ~WindowManager() {
        // A process that ignores the request for 5 s is killed by QProcess's own destructor.
        process_.terminate();
        process_.waitForFinished(5'000);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool isRunning() const { return running_; }

private:
    QProcess process_;
    bool running_ = false;
};

} // namespace

bool runsOnPrivateDisplay(bool withWindowManager, QSize screenSize) {
    if (qEnvironmentVariableIsSet(childVariable)) {
        return true;
    }
    // QSize(800, 600) becomes "-screen 0 800x600x24". A default QSize is -1 by -1, hence invalid,
    // and passes no arguments.
    const PrivateXServer server(screenSize.isValid()
                                    ? QStringList{QStringLiteral("-screen"), QStringLiteral("0"),
                                                  QStringLiteral("%1x%2x24")
                                                      .arg(screenSize.width())
                                                      .arg(screenSize.height())}
                                    : QStringList{});
    // ASSERT_TRUE cannot be used in a function that returns bool, so the expectation records the
    // failure and the check after it leaves.
    EXPECT_TRUE(server.isRunning()) << "no private X server";
    if (!server.isRunning()) {
        return false;
    }
    // Declared outside the branch so that openbox lives until the child has finished.
    std::optional<WindowManager> windowManager;
    if (withWindowManager) {
        windowManager.emplace(server.displayName());
        EXPECT_TRUE(windowManager->isRunning()) << "openbox did not come up";
        if (!windowManager->isRunning()) {
            return false;
        }
    }
    // Null outside a running test, so the function must be called from a test body. For
    // TEST(Suite, Case) the child gets "--gtest_filter=Suite.Case" and runs just that case.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("DISPLAY"), server.displayName());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    EXPECT_TRUE(child.waitForFinished(loadScaledMilliseconds(120'000)))
        << "the test did not finish on its display";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "the test failed on its display (output above)";
    return false;
}

} // namespace dantrel::test
