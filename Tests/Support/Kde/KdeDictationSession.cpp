/*
 * Builds a whole desktop around one launched program and drives it from a test. The constructor
 * works in stages, each leaning on the one before: KWin, app scope, bus connection, tray, window
 * journal, keyboard or withheld portal, settings, then the instance. The first stage that fails
 * fills failure_ and returns, which leaves the later pointers null, so callers check isRunning()
 * before they use windows() or keyboard(). Afterwards input goes out through the portal keyboard,
 * while its effects are read back from KWin's D-Bus objects, the window journal and the instance's
 * log.
 */
#include "KdeDictationSession.h"

#include "Support/DictatingInstanceSettings.h"
#include "Support/EventLoopWait.h"
#include "Support/TestEnvironment.h"

#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFile>

#include <csignal>

namespace dantrel::test {
namespace {

const QString desktopId = QStringLiteral("com.dantrel.Dantrel");

// Alt+Space as KGlobalAccel numbers a key: Qt's modifier and key codes.
constexpr int altSpace = 0x08000000 | 0x20;

} // namespace

QString KdeDictationSession::unavailability() {
    if (const QString missing = HeadlessKwin::missingPieces(); !missing.isEmpty()) {
        return missing;
    }
    // Makes a scope and drops it at once, just to learn whether one can be made here; an empty
    // failure means that it can.
    return DesktopAppScope(desktopId).failure();
}

KdeDictationSession::KdeDictationSession(velmora::HotkeyInteractionBehavior behavior, Portal portal,
                                         bool accessibilityOn)
    : accessibilityOn_(accessibilityOn)
    , microphone_(PulseTestSource::sine())
    , kwin_(std::make_unique<HeadlessKwin>(accessibilityOn)) {
    if (!kwin_->isRunning()) {
        failure_ = kwin_->failure();
        return;
    }
    // Comes before the launch because startInstance() hands the new process to this scope while it
    // starts.
    scope_ = std::make_unique<DesktopAppScope>(desktopId);
    if (!scope_->failure().isEmpty()) {
        lacksAppScope_ = true;
        failure_ = scope_->failure();
        return;
    }
    bus_ = kwin_->connect();
    // A Plasma session has a tray: without one the program shows its window.
    tray_ = std::make_unique<StatusNotifierWatcher>(*bus_);
    if (!tray_->isRegistered()) {
        failure_ = QStringLiteral("the tray could not register on the session bus");
        return;
    }
    windows_ = std::make_unique<KwinWindowJournal>(*kwin_);
    if (!windows_->isRunning()) {
        failure_ = windows_->failure();
        return;
    }
    // Withheld before the instance launches. The keyboard stays unopened on this path, since
    // opening it asks the bus to start that same frontend.
    if (portal == Portal::afterLaunch && !kwin_->withholdPortalFrontend(true)) {
        failure_ = QStringLiteral("the portal frontend could not be withheld");
        return;
    }
    // Opening the keyboard also starts the portal frontend, so the program finds it running at
    // launch. openKeyboard() has already filled failure_ when it returns false.
    if (portal == Portal::beforeLaunch && !openKeyboard()) {
        return;
    }
    storeDictatingInstanceSettings(behavior, *microphone_, true);
    if (!startInstance(portal)) {
        failure_ = (portal == Portal::beforeLaunch
                        ? QStringLiteral("the instance did not bind its chord in KWin:\n")
                        : QStringLiteral("the instance chose no hotkey road:\n")) +
                   log() + u'\n' + kwin_->diagnostics();
    }
}

bool KdeDictationSession::openKeyboard() {
    // Ends the old session before a new one opens; assignment alone would keep the old one alive
    // until the new one was built. When opening fails, keyboard_ still holds a closed keyboard,
    // whose key calls return false.
    keyboard_.reset();
    keyboard_ = std::make_unique<PortalKeyboard>(*kwin_);
    if (!keyboard_->isOpen()) {
        failure_ = keyboard_->failure() + u'\n' + kwin_->diagnostics();
        return false;
    }
    return true;
}

bool KdeDictationSession::startPortalAfterLaunch() {
    // The order matters: the frontend must be allowed before the keyboard can start it, and the
    // chord is waited for last, for up to 30 seconds. A failed step skips the rest.
    return kwin_->withholdPortalFrontend(false) && openKeyboard() &&
           runEventLoopUntil([this] { return recordingChordIsBound(); }, std::chrono::seconds(30));
}

bool KdeDictationSession::restartPortalFrontend() {
    // The keyboard's session goes with the frontend.
    keyboard_.reset();
    return kwin_->stopPortalFrontend() && openKeyboard();
}

KdeDictationSession::~KdeDictationSession() {
    // The program goes first, while its desktop, tray and scope still exist. What is not reset
    // here goes in reverse order of declaration: scope, bus connection, KWin, then the microphone.
    instance_.reset();
    // The keyboard's session and the journal before the desktop they use.
    keyboard_.reset();
    windows_.reset();
    tray_.reset();
}

bool KdeDictationSession::pressRecordingChord() {
    // Alt goes down first, so that Space arrives with the modifier held; the release runs the
    // other way round.
    return keyboard_->press({PortalKeyboard::alt, PortalKeyboard::space});
}

bool KdeDictationSession::releaseRecordingChord() {
    return keyboard_->release({PortalKeyboard::space, PortalKeyboard::alt});
}

bool KdeDictationSession::isRemoteControlDialog(const KwinWindowJournal::Window& window) {
    return window.resourceClass == QLatin1StringView("org.freedesktop.impl.portal.desktop.kde") &&
           window.caption.startsWith(QLatin1StringView("Remote control requested"));
}

bool KdeDictationSession::acceptRemoteControlDialog() {
    const auto now = std::chrono::steady_clock::now();
    // Limits the answers to one per 500 ms: after a Return at 0 ms, a call at 300 ms gives false
    // and one at 500 ms looks at the window again. Checking this first also spares a read of
    // KWin's log.
    if (now - lastDialogAnswer_ < std::chrono::milliseconds(500)) {
        return false;
    }
    const std::optional<KwinWindowJournal::Window> active = windows_->activeWindow();
    if (!active || !isRemoteControlDialog(*active)) {
        return false;
    }
    // Noted before the tap, so a tap that fails also starts the half second.
    lastDialogAnswer_ = now;
    return keyboard_->tap(PortalKeyboard::returnKey);
}

bool KdeDictationSession::recordingChordIsBound() const {
    QDBusInterface accel(QStringLiteral("org.kde.KWin"), QStringLiteral("/kglobalaccel"),
                         QStringLiteral("org.kde.KGlobalAccel"), *bus_);
    // The answer is turned round: a chord that is no longer available is one somebody holds. It
    // doesn't tell who holds it, and a failed call counts as not bound, so that a wait goes on
    // asking.
    const QDBusReply<bool> available =
        accel.call(QStringLiteral("isGlobalShortcutAvailable"), altSpace, QString());
    return available.isValid() && !available.value();
}

QStringList KdeDictationSession::shortcutGroups() const {
    QDBusInterface accel(QStringLiteral("org.kde.KWin"), QStringLiteral("/kglobalaccel"),
                         QStringLiteral("org.kde.KGlobalAccel"), *bus_);
    const QDBusReply<QList<QDBusObjectPath>> components =
        accel.call(QStringLiteral("allComponents"));
    QStringList names;
    // A failed call yields an empty list here, and so no names.
    for (const QDBusObjectPath& component : components.value()) {
        QDBusInterface group(QStringLiteral("org.kde.KWin"), component.path(),
                             QStringLiteral("org.kde.kglobalaccel.Component"), *bus_);
        names.append(group.property("friendlyName").toString());
    }
    return names;
}

bool KdeDictationSession::startInstance(Portal portal) {
    instance_ = std::make_unique<DictatingInstance>(QStringLiteral("kde-session.log"));
    // What counts as up depends on the portal: with it there, the chord held in KWin; without it,
    // the first log line about the chosen road.
    const auto up = [this, portal] {
        return portal == Portal::beforeLaunch ? recordingChordIsBound()
                                              : log().contains(hotkeyRoadLine);
    };
    QProcessEnvironment environment = kwin_->clientEnvironment();
    if (accessibilityOn_) {
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }
    // The wait also ends when the program exits, so a crash after one second is reported then and
    // not after 30. The last isRunning() tells that exit from success.
    return instance_->start(environment,
                            [this](QProcess& process) { scope_->placeAtStart(process); }) &&
           runEventLoopUntil([&] { return !instance_->isRunning() || up(); },
                             std::chrono::seconds(30)) &&
           instance_->isRunning();
}

} // namespace dantrel::test
