#include "Velmora/App/AppDelegate.h"
#include "Velmora/App/ApplicationServices.h"
#include "Velmora/App/DesktopInputServices.h"
#include "Velmora/App/DisplayLossExit.h"
#include "Velmora/App/HotkeyCommandArgument.h"
#include "Velmora/App/SessionBusAddress.h"
#include "Velmora/App/SingleInstanceGuard.h"
#include "Velmora/App/SingleInstanceMessage.h"
#include "Velmora/App/SingleInstanceServer.h"
#include "Velmora/App/StartupFailureNotice.h"
#include "Velmora/App/WindowPlatformChoice.h"
#include "Velmora/Design/DesignSystem.h"
#include "Velmora/Services/QtClipboardPasteboard.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeyCommand.h"
#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"
#include "VelmoraCore/Support/Process/HeapTuning.h"
#include "VelmoraCore/Support/Process/ProcessExitRescue.h"
#include "VelmoraCore/Support/Process/UnixSignalWatcher.h"
#include "VelmoraCore/System/SoundManager.h"

#include <QApplication>
#include <QSessionManager>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    // When this launch began, before anything else: the compositor runs a
    // key's press and release as separate launches, and the running instance
    // puts their commands back in this order. The steady clock is the
    // system's monotonic clock, the same in every process.
    const std::chrono::nanoseconds launchedAt = std::chrono::steady_clock::now().time_since_epoch();
    // A later launch hands its links (or its hotkey command) to the running
    // instance and ends here, before it connects to the display.
    const velmora::HotkeyCommandArgument hotkey = velmora::HotkeyCommandArgument::find(argc, argv);
    if (hotkey.present && !hotkey.command) {
        std::fprintf(stderr, "%s\n", velmora::HotkeyCommandArgument::usage);
        return velmora::HotkeyCommandArgument::usageExitCode;
    }
    const std::optional<velmora::LaunchedHotkeyCommand> launchedHotkey =
        hotkey.command ? std::optional(velmora::LaunchedHotkeyCommand{*hotkey.command, launchedAt})
                       : std::nullopt;
    const std::vector<std::string> links = velmora::SingleInstanceGuard::linkArguments(argc, argv);
    std::optional<velmora::SingleInstanceGuard> instance;
    if (const auto location = velmora::SingleInstanceGuard::Location::standard()) {
        // A hotkey command's launch waits from its launch time, the deadline
        // the running instance reads from the command: one it reads later
        // is dropped, as this launch has given up on it.
        velmora::SingleInstanceGuard::Claim claim = velmora::SingleInstanceGuard::claimWithMessage(
            *location,
            launchedHotkey ? velmora::SingleInstanceMessage::encodeHotkeyCommand(*launchedHotkey)
                           : velmora::SingleInstanceMessage::encode(links),
            velmora::SingleInstanceGuard::answerTimeout,
            std::chrono::steady_clock::time_point(
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(launchedAt)));
        if (claim.forwarded) {
            if (!claim.forwarded->message.empty()) {
                std::fprintf(stderr, "dantrel: %s\n", claim.forwarded->message.c_str());
            }
            return claim.forwarded->exitCode;
        }
        if (claim.guard) {
            instance.emplace(std::move(*claim.guard));
        }
    }
    // Before anything connects to a session bus: one this process would
    // start itself is no bus of the desktop's.
    if (const std::optional<QString> noBus = velmora::SessionBusAddress::applyAtStart()) {
        std::fprintf(stderr, "dantrel: %s\n", qUtf8Printable(*noBus));
    }
    // The windows open on X11, through Xwayland on a Wayland desktop; without
    // an X display the program says so and ends instead of failing inside Qt.
    velmora::WindowPlatformChoice windowPlatform = velmora::WindowPlatformChoice::forThisProcess();
    if (windowPlatform.failure) {
        velmora::StartupFailureNotice::show(*windowPlatform.failure, argc, argv);
        return 1;
    }
    windowPlatform.apply();
    // Decoding imported audio frees a small block per packet; see HeapTuning.
    velmora::HeapTuning::applyAtStart();
    QApplication application(argc, argv);
    // The windows' own connection is open now; the probe's may go.
    windowPlatform.displayProbe.reset();
    // Also the class of every X11 window (WM_CLASS "dantrel", "Dantrel"),
    // which the desktop entry's StartupWMClass names: a task manager ties the
    // windows to the entry by it.
    QApplication::setApplicationName(QStringLiteral("Dantrel"));
    QApplication::setOrganizationDomain(QStringLiteral("dantrel.com"));
    // The project's version, for a build that runs without an installed
    // bundle description.
    QApplication::setApplicationVersion(QStringLiteral(DANTREL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.dantrel.Dantrel"));
    velmora::applyDesignSystem(application);
    // The app lives in the tray: closing the last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    velmora::Pasteboard::setGeneral(std::make_shared<velmora::QtClipboardPasteboard>());

    // The services first, in the order the launch needs them; the shell over them.
    const velmora::ApplicationServices services;
    velmora::AppDelegate delegate(services);

    // Every way of quitting runs the delegate's one bounded quit; these ones
    // have nobody to ask, so a recording dictation is saved first.
    const velmora::UnixSignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signalWatcher, &velmora::UnixSignalWatcher::signalReceived, &delegate,
                     &velmora::AppDelegate::requestTerminationWithoutAsking);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &delegate,
                     [&delegate](QSessionManager&) { delegate.requestTerminationWithoutAsking(); });
    // A compositor that is gone leaves the windows' X display up only where
    // they are not on its Xwayland: the event loop still runs the quit.
    if (velmora::DesktopInputServices* const input = services.desktopInput()) {
        input->whenCompositorGone([&delegate, &services] {
            // The take found at the next launch says its display closed,
            // whichever road out comes first now.
            services.exitRescue().announce(velmora::ProcessExitRescue::Ending::displayClosed);
            delegate.requestTerminationWithoutAsking();
        });
    }
    // Without the X display nothing above can run: the take's file is
    // completed on the way out, which ends with status 1.
    const velmora::DisplayLossExit displayLoss(services.exitRescue());

    delegate.applicationDidFinishLaunching();

    std::optional<velmora::SingleInstanceServer> server;
    if (instance) {
        server.emplace(
            instance->location().socketPath(),
            velmora::SingleInstanceServer::Handlers{
                [&delegate](const QList<QUrl>& urls) { delegate.applicationOpenURLs(urls); },
                [&delegate] { delegate.applicationShouldHandleReopen(); },
                [&delegate](const velmora::LaunchedHotkeyCommand& command) {
                    return delegate.applicationReceivedHotkeyCommand(command);
                },
                [&delegate] { return delegate.applicationTakesHotkeyCommands(); },
                [&delegate] { return delegate.refuseHotkeyCommand(); },
            },
            services.clock());
        server->listen();
    }
    if (!links.empty()) {
        QStringList texts;
        for (const std::string& link : links) {
            texts.append(QString::fromStdString(link));
        }
        delegate.applicationOpenURLs(velmora::SingleInstanceServer::parsedLinks(texts));
    }
    // Started by a hotkey command: the instance acts on it as on a later one.
    if (launchedHotkey && !delegate.applicationReceivedHotkeyCommand(*launchedHotkey)) {
        std::fprintf(stderr, "dantrel: the hotkey takes no commands on this desktop (%s)\n",
                     qUtf8Printable(velmora::title(delegate.hotkeyRoad())));
    }
    const int exitCode = QApplication::exec();
    // Everything is saved by now. A sound player held by a frozen sound
    // server would hold up the destructors that follow; the process ends
    // without them.
    if (services.sounds().leftAThreadBehind()) {
        std::fflush(nullptr);
        _exit(exitCode);
    }
    return exitCode;
}
