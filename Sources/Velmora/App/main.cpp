#include "Velmora/App/AppDelegate.h"
#include "Velmora/Design/DesignSystem.h"
#include "Velmora/Services/QtClipboardPasteboard.h"
#include "VelmoraCore/Platform/UnixSignalWatcher.h"
#include "VelmoraCore/Services/Insertion/Pasteboard.h"

#include <QApplication>
#include <QSessionManager>

#include <csignal>
#include <memory>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dantrel"));
    QApplication::setOrganizationDomain(QStringLiteral("dantrel.com"));
    QApplication::setDesktopFileName(QStringLiteral("dantrel"));
    velmora::applyDesignSystem(application);
    // The app lives in the tray: closing the last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    velmora::Pasteboard::setGeneral(std::make_shared<velmora::QtClipboardPasteboard>());

    velmora::AppDelegate delegate;

    // Every way of quitting runs the delegate's one bounded quit.
    const velmora::UnixSignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signalWatcher, &velmora::UnixSignalWatcher::signalReceived, &delegate,
                     &velmora::AppDelegate::requestTermination);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &delegate,
                     [&delegate](QSessionManager&) { delegate.requestTermination(); });

    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
