#pragma once

#include "HeadlessMutter.h"
#include "Support/DictatingInstance.h"
#include "Support/FakeNotificationService.h"
#include "Support/Kde/DesktopAppScope.h"
#include "Support/PulseTestSource.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace dantrel::test {

// Dantrel as a GNOME 43 user runs it: a HeadlessMutter with a notification
// service that records what the program shows, and the program's real
// instance launched as GNOME's launcher does (in its desktop id's app scope,
// so the portal knows it as com.dantrel.Dantrel) on the session's bus,
// Wayland socket and Xwayland. GNOME has no tray, so the main window opens at
// launch. It dictates with the generated model (it always hears " hello")
// from a sine-tone microphone on the test sound server; its settings go to
// the test process's own folders. Up once the program chose its hotkey road.
// Everything stops when the object goes.
class GnomeDictationSession {
public:
    // Why the machine cannot host the session, empty when it can: a missing
    // piece, or no cgroup to give the app its id.
    static QString unavailability();

    GnomeDictationSession();
    ~GnomeDictationSession();
    GnomeDictationSession(const GnomeDictationSession&) = delete;
    GnomeDictationSession& operator=(const GnomeDictationSession&) = delete;

    bool isRunning() const { return failure_.isEmpty(); }
    const QString& failure() const { return failure_; }
    // Set when the app scope could not be made: failure() says why.
    bool lacksAppScope() const { return lacksAppScope_; }

    const HeadlessMutter& mutter() const { return *mutter_; }
    QProcessEnvironment clientEnvironment() const { return mutter_->clientEnvironment(); }
    qint64 instanceProcessId() const { return instance_ ? instance_->processId() : 0; }

    // What a GNOME custom shortcut bound to the recording hotkey runs on
    // each press: `dantrel --hotkey tap`. Whether it ran and succeeded.
    bool tapHotkey();
    // The program's windows the window manager manages, once the first
    // appeared (the main window at launch); then asks mutter to close
    // them, as the title bar's close button does, and waits until none is
    // left. Whether they closed.
    bool closeInstanceWindows();

    // The text on the desktop's clipboard, as an X11 program there pastes
    // it (the program's own clipboard where mutter offers no data-control).
    QString clipboardText() const;

    // The bodies of the notices the program showed, oldest first.
    QStringList noticeBodies() const;
    // Runs the event loop until a notice whose summary or body contains
    // `text` was shown.
    bool waitForNotice(const QString& text,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    // The summaries and bodies of every notice so far, for failures.
    QString noticesDescription() const;

    // What the instance wrote on standard error so far.
    QString log() const { return instance_ ? instance_->log() : QString(); }
    bool waitForLog(const QString& line, qsizetype count = 1,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        return instance_ && instance_->waitForLog(line, count, timeout);
    }
    // The instance's log and the desktop's, for failures.
    std::string diagnostics() const;

    static constexpr const QString& recordingStartedLine = DictatingInstance::recordingStartedLine;
    // What the program logs when it takes the compositor's key binding as
    // its hotkey's road.
    static inline const QString compositorRoadLine =
        QStringLiteral("Global hotkey road: Compositor key binding");

private:
    bool startInstance();

    std::unique_ptr<PulseTestSource> microphone_;
    std::unique_ptr<HeadlessMutter> mutter_;
    std::unique_ptr<FakeNotificationService> notifications_;
    std::unique_ptr<DesktopAppScope> scope_;
    // Made once the desktop is up, so that it ends before the desktop.
    std::unique_ptr<DictatingInstance> instance_;
    QString failure_;
    bool lacksAppScope_ = false;
};

} // namespace dantrel::test
