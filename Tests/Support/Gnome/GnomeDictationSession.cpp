/*
 * Runs one program instance as a client of a headless Mutter, with a sine source as its microphone
 * and a notification service on Mutter's bus that records what it is sent. The constructor builds
 * these in order of need and stops at the first that fails, leaving the reason in failure_ and the
 * later members null. After that, tests tap the hotkey through a second process and watch the
 * outcome through the clipboard, the notices and the windows.
 */
#include "GnomeDictationSession.h"

#include "Support/DictatingInstanceSettings.h"
#include "Support/EventLoopWait.h"
#include "Support/Gnome/X11ClientWindows.h"
#include "Support/Gnome/X11ClipboardReader.h"
#include "Support/Wayland/ServedCommand.h"
#include "VelmoraCore/Preferences/HotkeyInteractionBehavior.h"

namespace dantrel::test {
namespace {

const QString gnomeDesktopId = QStringLiteral("com.dantrel.Dantrel");

} // namespace

// An empty result means that both Mutter's pieces and the application scope are there. The scope
// is tried out with a temporary, which is gone again on return.
QString GnomeDictationSession::unavailability() {
    if (const QString missing = HeadlessMutter::missingPieces(); !missing.isEmpty()) {
        return missing;
    }
    return DesktopAppScope(gnomeDesktopId).failure();
}

GnomeDictationSession::GnomeDictationSession()
    : microphone_(PulseTestSource::sine()), mutter_(std::make_unique<HeadlessMutter>()) {
    if (!mutter_->isRunning()) {
        failure_ = mutter_->failure();
        return;
    }
    scope_ = std::make_unique<DesktopAppScope>(gnomeDesktopId);
    if (!scope_->failure().isEmpty()) {
        // Sets this failure apart from the others, which leave only a text in failure_.
        lacksAppScope_ = true;
        failure_ = scope_->failure();
        return;
    }
    notifications_ = std::make_unique<FakeNotificationService>(mutter_->busAddress());
    if (!notifications_->isRegistered()) {
        failure_ = QStringLiteral("the notification service could not register on the bus");
        return;
    }
    // The tray icon wanted, as by default: GNOME Shell shows no tray, so the
    // main window opens at launch as the way back to the program.
    storeDictatingInstanceSettings(velmora::HotkeyInteractionBehavior::automatic, *microphone_,
                                   true);
    // The settings are stored before this, so the instance already finds them at launch.
    if (!startInstance()) {
        failure_ = QStringLiteral("the instance chose no hotkey road:\n") +
                   QString::fromStdString(diagnostics());
    }
}

// The instance goes first, while the notification service and the compositor it talks to still
// exist; mutter_ itself outlives this body.
GnomeDictationSession::~GnomeDictationSession() {
    instance_.reset();
    notifications_.reset();
}

// Waits up to 30 seconds for the log line that names the compositor road. An instance that exits
// ends the wait early as well, so the last check tells the two outcomes apart.
bool GnomeDictationSession::startInstance() {
    instance_ = std::make_unique<DictatingInstance>(QStringLiteral("gnome-session.log"));
    return instance_->start(mutter_->clientEnvironment(),
                            [this](QProcess& process) { scope_->placeAtStart(process); }) &&
           runEventLoopUntil(
               [this] { return !instance_->isRunning() || log().contains(compositorRoadLine); },
               std::chrono::seconds(30)) &&
           instance_->isRunning();
}

// True says only that the second process ended with status 0, not that any dictation followed.
bool GnomeDictationSession::tapHotkey() {
    const ServedCommandResult tap = runWhileServing(
        QStringLiteral(DANTREL_BUILD_DIR "/dantrel"),
        {QStringLiteral("--hotkey"), QStringLiteral("tap")}, mutter_->clientEnvironment());
    return tap.finished && tap.exitCode == 0;
}

// Waits for a first window before asking, since none at all would otherwise pass for closed.
// Windows are asked once: one that opens later makes the final wait fail.
bool GnomeDictationSession::closeInstanceWindows() {
    const QProcessEnvironment client = mutter_->clientEnvironment();
    const X11ClientWindows windows(client.value(QStringLiteral("DISPLAY")),
                                   client.value(QStringLiteral("XAUTHORITY")));
    const qint64 instance = instanceProcessId();
    if (!windows.isOpen() ||
        !runEventLoopUntil([&] { return !windows.ofProcess(instance).isEmpty(); },
                           std::chrono::seconds(20))) {
        return false;
    }
    for (const unsigned long window : windows.ofProcess(instance)) {
        windows.askToClose(window);
    }
    return runEventLoopUntil([&] { return windows.ofProcess(instance).isEmpty(); },
                             std::chrono::seconds(10));
}

// An empty string stands both for empty text and for a read that gave nothing.
QString GnomeDictationSession::clipboardText() const {
    const QProcessEnvironment client = mutter_->clientEnvironment();
    return readX11ClipboardText(client.value(QStringLiteral("DISPLAY")),
                                client.value(QStringLiteral("XAUTHORITY")), std::chrono::seconds(2))
        .value_or(QString());
}

QStringList GnomeDictationSession::noticeBodies() const {
    QStringList bodies;
    if (notifications_) {
        for (const RecordedNotification& notice : notifications_->notifyCalls()) {
            bodies << notice.body;
        }
    }
    return bodies;
}

// Searches all recorded calls, so a notice from before the wait counts too.
bool GnomeDictationSession::waitForNotice(const QString& text,
                                          std::chrono::milliseconds timeout) const {
    return notifications_ &&
           runEventLoopUntil(
               [&] {
                   return std::ranges::any_of(
                       notifications_->notifyCalls(), [&](const RecordedNotification& notice) {
                           return notice.summary.contains(text) || notice.body.contains(text);
                       });
               },
               timeout);
}

QString GnomeDictationSession::noticesDescription() const {
    QStringList notices;
    if (notifications_) {
        for (const RecordedNotification& notice : notifications_->notifyCalls()) {
            notices << notice.summary + QStringLiteral(" | ") + notice.body;
        }
    }
    return notices.join(u'\n');
}

std::string GnomeDictationSession::diagnostics() const {
    return (log() + QStringLiteral("\nnotices:\n") + noticesDescription() + u'\n' +
            mutter_->diagnostics())
        .toStdString();
}

} // namespace dantrel::test
