#pragma once

#include "HeadlessSway.h"
#include "Support/DictatingInstance.h"
#include "Support/PulseTestSource.h"
#include "VelmoraCore/Preferences/HotkeyInteractionBehavior.h"

#include <QProcess>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace dantrel::test {

// Dantrel as a sway session runs it, for the tests and the benchmark of the
// compositor's hotkey road. A headless sway whose configuration holds the
// lines the Shortcuts page gives for the stored recording hotkey (Alt+Space:
// `bindsym --no-repeat Mod1+space exec dantrel --hotkey press` and its
// `--release` line), with the build folder first on its PATH; the program's
// real instance on it, on a Wayland session, with the compositor's runtime
// folder as its own (where the bound commands find its socket) and its
// windows on sway's Xwayland. The instance dictates
// with a generated Whisper model that always hears " hello", from a
// sine-tone microphone on the test sound server, and delivers into the
// focused native window over the compositor's data-control clipboard and a
// virtual keyboard, with the hotkey behaving as `behavior` says. Its
// settings go to the test process's own folders. Everything stops when the
// object goes.
class SwayHotkeySession {
public:
    // `moreSettings`, when given, runs once the settings above are stored
    // and before the instance starts, to change what a test needs changed
    // (another model, another microphone).
    explicit SwayHotkeySession(
        velmora::HotkeyInteractionBehavior behavior = velmora::HotkeyInteractionBehavior::automatic,
        const std::function<void()>& moreSettings = {});
    ~SwayHotkeySession();
    SwayHotkeySession(const SwayHotkeySession&) = delete;
    SwayHotkeySession& operator=(const SwayHotkeySession&) = delete;

    // Whether sway and the instance came up; failure() says what did not.
    bool isRunning() const { return failure_.isEmpty(); }
    const QString& failure() const { return failure_; }
    // Whether the machine cannot host the session at all: sway runs as
    // nobody (root without user namespaces), so its bindings' commands
    // cannot reach the instance; failure() says so.
    bool bindingsCannotReachTheInstance() const { return bindingsCannotReachTheInstance_; }

    const HeadlessSway& sway() const { return *sway_; }
    HeadlessSway& sway() { return *sway_; }
    // The program's instance on it.
    DictatingInstance& instance() { return instance_; }
    // The instance's X display (sway's Xwayland), as a DISPLAY value.
    const QString& displayName() const { return sway_->xwaylandDisplay(); }

    // What the instance wrote on standard error so far.
    QString log() const { return instance_.log(); }
    // Runs the event loop until line is in the log count times.
    bool waitForLog(const QString& line, qsizetype count = 1,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        return instance_.waitForLog(line, count, timeout);
    }

    // The instance says so once it is set up on the compositor's road.
    static const QString compositorRoadLine;
    static constexpr const QString& recordingStartedLine = DictatingInstance::recordingStartedLine;

private:
    bool startInstance();

    std::unique_ptr<PulseTestSource> microphone_;
    std::unique_ptr<HeadlessSway> sway_;
    DictatingInstance instance_{QStringLiteral("sway-session.log")};
    QString failure_;
    bool bindingsCannotReachTheInstance_ = false;
};

} // namespace dantrel::test
