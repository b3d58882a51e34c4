/*
 * Builds the session in order: the sound source, the compositor with its key bindings, the stored
 * settings, then the program's instance. The constructor returns at the first step that fails and
 * leaves the reason in failure_, which isRunning() reads. startInstance() comes last because it
 * takes its socket, runtime folder and X display from the running compositor.
 */
#include "SwayHotkeySession.h"

#include "Support/DictatingInstanceSettings.h"
#include "Support/EventLoopWait.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyShortcutRoutingCoordinator.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadGuide.h"

namespace dantrel::test {
namespace {

// The Shortcuts page's sway lines for the stored recording hotkey.
QStringList swayBindingLines() {
    for (const velmora::HotkeyRoadGuide::BindingLines& lines :
         velmora::HotkeyRoadGuide::compositorBindings(
             velmora::AppHotkeyShortcutRoutingCoordinator::defaultRecordingKeyCode,
             velmora::AppHotkeyShortcutRoutingCoordinator::defaultRecordingModifiers)) {
        if (lines.desktop == QLatin1StringView("sway")) {
            return lines.lines;
        }
    }
    // Without an entry for sway the compositor gets no binding lines.
    return {};
}

} // namespace

const QString SwayHotkeySession::compositorRoadLine =
    QStringLiteral("Global hotkey road: Compositor key binding");

SwayHotkeySession::SwayHotkeySession(velmora::HotkeyInteractionBehavior behavior,
                                     const std::function<void()>& moreSettings)
    : microphone_(PulseTestSource::sine()) {
    // The bound commands run with the session's variables: the build's
    // dantrel first on the PATH, and sway's own DISPLAY, its Xwayland's.
    HeadlessSway::Additions additions;
    additions.configuration = swayBindingLines();
    // The first match on the PATH wins, so the build folder leads. With a build folder /b and no
    // PATH set, the value is /b:/usr/bin:/bin.
    additions.environment.insert(QStringLiteral("PATH"),
                                 QStringLiteral(DANTREL_BUILD_DIR ":") +
                                     qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    additions.xwayland = true;
    sway_ = std::make_unique<HeadlessSway>(additions);
    if (!sway_->isRunning()) {
        failure_ = sway_->failure();
        return;
    }
    if (!sway_->runsAsTestUser()) {
        bindingsCannotReachTheInstance_ = true;
        failure_ = QStringLiteral("sway runs as nobody here (this machine forbids user "
                                  "namespaces), so its bindings cannot reach the test's instance");
        return;
    }
    // The headless sway has no tray.
    storeDictatingInstanceSettings(behavior, *microphone_, false);
    if (moreSettings) {
        moreSettings();
    }
    if (!startInstance()) {
        failure_ = QStringLiteral("the instance did not set up the compositor's road:\n") +
                   instance_.log();
    }
}

// Members are destroyed in reverse order of declaration: instance_ goes before the compositor it
// is connected to, and the microphone last.
SwayHotkeySession::~SwayHotkeySession() = default;

bool SwayHotkeySession::startInstance() {
    // These entries replace inherited ones, so the DISPLAY or WAYLAND_DISPLAY of the desktop the
    // tests run on does not reach the instance.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), displayName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), sway_->socketPath());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       QString::fromStdString(sway_->runtimeFolder().string()));
    // False means either that the instance did not start or that the line did not appear; the log
    // added to failure_ helps to tell which.
    return instance_.start(environment) && instance_.waitForLog(compositorRoadLine);
}

} // namespace dantrel::test
