#include "SwayHotkeySession.h"

#include "DictatingInstanceSettings.h"
#include "Support/EventLoopWait.h"
#include "Support/TestEnvironment.h"
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyService.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadGuide.h"

#include <QFile>

#include <csignal>

namespace dantrel::test {
namespace {

using Routing = velmora::HotkeyService::ShortcutRouting;

// The Shortcuts page's sway lines for the stored recording hotkey.
QStringList swayBindingLines() {
    for (const velmora::HotkeyRoadGuide::BindingLines& lines :
         velmora::HotkeyRoadGuide::compositorBindings(Routing::defaultRecordingKeyCode,
                                                      Routing::defaultRecordingModifiers)) {
        if (lines.desktop == QLatin1StringView("sway")) {
            return lines.lines;
        }
    }
    return {};
}

} // namespace

const QString SwayHotkeySession::compositorRoadLine =
    QStringLiteral("Global hotkey road: Compositor key binding");
const QString SwayHotkeySession::recordingStartedLine = QStringLiteral("Recording started");

SwayHotkeySession::SwayHotkeySession(velmora::HotkeyInteractionBehavior behavior)
    : microphone_(PulseTestSource::sine()) {
    // The bound commands run with the session's variables: the build's
    // dantrel first on the PATH, and sway's own DISPLAY, its Xwayland's.
    HeadlessSway::Additions additions;
    additions.configuration = swayBindingLines();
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
    if (!startInstance()) {
        failure_ = QStringLiteral("the instance did not set up the compositor's road:\n") + log();
    }
}

SwayHotkeySession::~SwayHotkeySession() {
    if (instance_.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(instance_.processId()), SIGTERM);
        if (!instance_.waitForFinished(15'000)) {
            instance_.kill();
            instance_.waitForFinished(5'000);
        }
    }
}

QString SwayHotkeySession::log() const {
    QFile file(logPath_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool SwayHotkeySession::waitForLog(const QString& line, qsizetype count,
                                   std::chrono::milliseconds timeout) const {
    return runEventLoopUntil([&] { return log().count(line) >= count; }, timeout);
}

bool SwayHotkeySession::startInstance() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), displayName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), sway_->socketPath());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       QString::fromStdString(sway_->runtimeFolder().string()));
    instance_.setProcessEnvironment(environment);
    logPath_ = QString::fromStdString((TestEnvironment::root() / "sway-session.log").string());
    instance_.setStandardErrorFile(logPath_);
    instance_.setStandardOutputFile(QProcess::nullDevice());
    instance_.start(QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), {});
    return instance_.waitForStarted(5'000) && waitForLog(compositorRoadLine);
}

} // namespace dantrel::test
