/*
 * Starts the running test program a second time as a separate process that shows a paste target
 * window, and steers it with text lines: commands go to its standard input, answers come back on
 * its standard output. Arriving output is cut into lines_, and waitForLine consumes them from the
 * front while the event loop runs. waitUntilReady has to succeed before the activation methods are
 * used, because it supplies the window id they work on. Activation is done either directly through
 * X properties and focus or through a real window manager.
 */
#include "PasteTargetProcess.h"

#include "PasteTargetWindow.h"
#include "Support/EventLoopWait.h"
#include "X11TestDisplay.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcessEnvironment>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace dantrel::test {
namespace {

// Not called for a null pointer, so a failed XOpenDisplay needs no special case.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// The window manager's mark is the test's own doing: it goes with the target.
void forgetActiveWindow() {
    // Closing the display at the end of the scope also flushes the request, so no XSync is needed.
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (display) {
        XDeleteProperty(display.get(), DefaultRootWindow(display.get()),
                        XInternAtom(display.get(), "_NET_ACTIVE_WINDOW", False));
    }
}

// What a desktop session does at login. Qt programs join the
// accessibility bus only once it runs; they never start it themselves.
void startAccessibilityBus() {
    // The call itself is what counts: it makes the session bus start the service, and the reply is
    // ignored. It blocks for at most ten seconds, and the target is started even if the service is
    // missing.
    QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, 10'000);
}

} // namespace

PasteTargetProcess::PasteTargetProcess(bool accessible, const QString& applicationName) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set in a copy of the environment, so the test process itself does not switch modes.
    environment.insert(QString::fromLatin1(modeVariable), QStringLiteral("1"));
    if (!applicationName.isEmpty()) {
        environment.insert(QString::fromLatin1(PasteTargetWindow::applicationNameVariable),
                           applicationName);
    }
    if (accessible) {
        startAccessibilityBus();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    } else {
        // The test's own environment may have this set, and the child would inherit it.
        environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    }
    process_.setProcessEnvironment(environment);
    // Keeps warnings on standard error out of the lines read as answers.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setReadChannel(QProcess::StandardOutput);
    // Connected before start() so that no early output is missed. Output may arrive in pieces:
    // "READY 42 7\nACT" yields the line "READY 42 7" and keeps "ACT" in partial_ until its line
    // end comes.
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
        partial_ += process_.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = partial_.indexOf('\n')) >= 0) {
            lines_.append(partial_.left(end));
            partial_.remove(0, end + 1);
        }
    });
    process_.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=PasteTargetProgram.*")});
}

PasteTargetProcess::~PasteTargetProcess() {
    // Only activate() sets this flag. After activateThroughWindowManager the mark belongs to the
    // window manager and is left alone.
    if (activated_) {
        forgetActiveWindow();
    }
    quit();
}

void PasteTargetProcess::quit() {
    // Lets a test quit the target itself and the destructor call this again.
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    send("quit");
    // The target may still be reading this process's clipboard for the last
    // paste it was sent: the event loop runs meanwhile, to serve it.
    const bool ended = runEventLoopUntil(
        [this] { return process_.state() == QProcess::NotRunning; }, std::chrono::seconds(5));
    // A target that ignores the command for five seconds is killed, so it cannot outlive the test.
    if (!ended) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool PasteTargetProcess::activateThroughWindowManager() {
    // The window manager may activate a new window on its own when it maps
    // it, before or after READY; the target's ACTIVE line is then no guide.
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("windowactivate"), QString::number(windowId_)});
    // False as well when xdotool is not installed, since a process that never started cannot
    // finish.
    if (!xdotool.waitForFinished(10'000) || xdotool.exitCode() != 0) {
        return false;
    }
    return runEventLoopUntil([this] { return isActiveWindow(); });
}

bool PasteTargetProcess::isActiveWindow() const {
    return X11TestDisplay().activeWindow() == windowId_;
}

bool PasteTargetProcess::waitUntilReady() {
    const std::optional<QByteArray> ready = waitForLine("READY ");
    if (!ready) {
        return false;
    }
    // waitForLine has already cut off the prefix: "READY 4194310 812" arrives as "4194310 812",
    // giving window 4194310 and process 812. A window id that is no number becomes 0 and counts as
    // not ready.
    const QList<QByteArray> fields = ready->split(' ');
    if (fields.size() != 2) {
        return false;
    }
    windowId_ = fields.at(0).toULong();
    processId_ = fields.at(1).toInt();
    return windowId_ != 0;
}

void PasteTargetProcess::send(const QByteArray& command) {
    process_.write(command + '\n');
    // Pushes the command out now; otherwise it would stay in QProcess's buffer until the event
    // loop next runs.
    process_.waitForBytesWritten(5000);
}

std::optional<QByteArray> PasteTargetProcess::waitForLine(const QByteArray& prefix,
                                                          std::chrono::milliseconds timeout) {
    std::optional<QByteArray> found;
    runEventLoopUntil(
        [&] {
            // Lines before the match are thrown away, lines after it stay for the next call.
            // Waiting for "B" with "A", "B", "C" queued drops "A", returns what follows "B" and
            // leaves "C".
            while (!found && !lines_.isEmpty()) {
                const QByteArray line = lines_.takeFirst();
                if (line.startsWith(prefix)) {
                    found = line.mid(prefix.size());
                }
            }
            // An ended process can send nothing more, so the wait stops early and returns nothing
            // instead of using up the timeout.
            return found.has_value() || process_.state() == QProcess::NotRunning;
        },
        timeout);
    return found;
}

std::optional<QByteArray> PasteTargetProcess::request(const QByteArray& command,
                                                      const QByteArray& answerPrefix) {
    // An unread older line with the same prefix would be taken for this answer, so earlier answers
    // have to be consumed first.
    send(command);
    return waitForLine(answerPrefix);
}

bool PasteTargetProcess::activate() {
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        return false;
    }
    // Set before the property changes, so the destructor removes the mark even if the target never
    // reports ACTIVE.
    activated_ = true;
    const auto window = static_cast<Window>(windowId_);
    // Xlib reads format 32 data as an array of long, which is 64 bits wide on 64-bit Linux; a
    // 32-bit variable here would be read past its end.
    const unsigned long value = window;
    XChangeProperty(display.get(), DefaultRootWindow(display.get()),
                    XInternAtom(display.get(), "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    XSetInputFocus(display.get(), window, RevertToParent, CurrentTime);
    // Waits until the server has processed both requests; without it they could sit in Xlib's
    // buffer while the target is waited for.
    XSync(display.get(), False);
    return waitForLine("ACTIVE").has_value();
}

bool PasteTargetProcess::deactivate() {
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        return false;
    }
    XDeleteProperty(display.get(), DefaultRootWindow(display.get()),
                    XInternAtom(display.get(), "_NET_ACTIVE_WINDOW", False));
    // With the focus at None the server discards key presses until a new focus is set.
    XSetInputFocus(display.get(), None, RevertToNone, CurrentTime);
    XSync(display.get(), False);
    // The two answers cannot be confused, as "INACTIVE" does not begin with "ACTIVE". activated_
    // stays set, and deleting the mark again later does no harm.
    return waitForLine("INACTIVE").has_value();
}

} // namespace dantrel::test
