// Whether the program is in front, on an X server of the test's own with
// openbox: one of its windows activated, then closed while another
// program's window takes the focus, as a user closes the main window and
// goes back to work.
#include "Services/PrivateDisplayRerun.h"
#include "Support/Desktop/PasteTargetProcess.h"
#include "Support/EventLoopWait.h"
#include "Velmora/Services/Desktop/ApplicationFocus.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::PasteTargetProcess;
using dantrel::test::runEventLoopUntil;

// Has the window manager activate the window, as a click on it would.
bool activateThroughWindowManager(QWidget& window) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("windowactivate"), QString::number(window.winId())});
    return xdotool.waitForFinished(10'000) && xdotool.exitCode() == 0 &&
           runEventLoopUntil([&] { return window.isActiveWindow(); });
}

TEST(ApplicationFocusTests, TheProgramIsInFrontOnlyWhileOneOfItsWindowsHasTheFocus) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    PasteTargetProcess otherProgram(false, QStringLiteral("Notepad"));
    ASSERT_TRUE(otherProgram.waitUntilReady());
    EXPECT_FALSE(ApplicationFocus::isInFront());

    QPointer<QWidget> mainWindow = new QWidget;
    mainWindow->resize(300, 200);
    mainWindow->show();
    ASSERT_TRUE(activateThroughWindowManager(*mainWindow));
    EXPECT_TRUE(ApplicationFocus::isInFront());

    // Closed and gone, as the main window goes; the other program has the
    // focus. Qt still calls the application active: nothing told it
    // otherwise.
    mainWindow->close();
    mainWindow->deleteLater();
    ASSERT_TRUE(runEventLoopUntil([&] { return mainWindow.isNull(); }));
    ASSERT_TRUE(otherProgram.activateThroughWindowManager());
    ASSERT_TRUE(runEventLoopUntil([] { return QGuiApplication::focusWindow() == nullptr; }));
    EXPECT_FALSE(ApplicationFocus::isInFront());
}

} // namespace
} // namespace velmora
