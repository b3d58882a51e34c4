#pragma once

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

namespace dantrel::test {

class HeadlessSway;

// The tests' native Wayland window (the WaylandTestTarget program) on a
// headless sway, and what it reported receiving: the text of each paste,
// exactly as the clipboard gave it, and each key chord. The compositor gives
// a new window the keyboard focus. Closed when the object goes.
class WaylandTestTarget {
public:
    // Variables that make the program write its Wayland protocol trace
    // (WAYLAND_DEBUG) on standard error, where keyboardLeaves() reads it.
    static QProcessEnvironment protocolTrace();

    // Starts the window under appId; as a terminal it pastes on
    // Ctrl+Shift+V and Shift+Insert, not on Ctrl+V. additions: variables
    // set for the program beside the compositor's.
    WaylandTestTarget(const HeadlessSway& sway, const QString& appId, bool actsAsTerminal = false,
                      const QProcessEnvironment& additions = {});
    // The same on another desktop's compositor, whose clients start with
    // clientEnvironment.
    WaylandTestTarget(const QProcessEnvironment& clientEnvironment, const QString& appId,
                      bool actsAsTerminal = false, const QProcessEnvironment& additions = {});
    ~WaylandTestTarget();
    WaylandTestTarget(const WaylandTestTarget&) = delete;
    WaylandTestTarget& operator=(const WaylandTestTarget&) = delete;

    // Runs the event loop until the window has the keyboard focus.
    bool waitUntilFocused(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Runs the event loop until count pastes have arrived in all.
    bool waitForPastes(qsizetype count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Runs the event loop until count key chords have arrived in all.
    bool waitForKeys(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    qint64 processId() const { return process_.processId(); }
    const QStringList& pastes() const { return pastes_; }
    const QStringList& keys() const { return keys_; }
    // What the program wrote on standard error so far, for failure messages.
    QString errors();
    // How often the compositor has taken the keyboard focus from the window
    // (wl_keyboard.leave), by the trace read so far; 0 without protocolTrace().
    qsizetype keyboardLeaves();
    // Runs the event loop until the trace shows count leaves in all.
    bool waitForKeyboardLeaves(qsizetype count,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Runs the event loop until the trace shows count presses of the key
    // with that evdev code in all (wl_keyboard.key): what the window was
    // told before it acted on them.
    bool waitForTracedPresses(quint32 evdevCode, qsizetype count,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    void readReports();
    void readErrors();

    QProcess process_;
    QByteArray unfinishedLine_;
    QByteArray errors_;
    qsizetype keyboardLeaves_ = 0;
    QMap<quint32, qsizetype> tracedPresses_;
    // Where the trace's next unread line begins.
    qsizetype traceRead_ = 0;
    QStringList pastes_;
    QStringList keys_;
    bool focused_ = false;
};

} // namespace dantrel::test
