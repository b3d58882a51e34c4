#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace dantrel::test {

// Starts a PasteTargetWindow in a process of its own (this test program,
// running only its paste-target case) and talks to it. Waiting for its
// answers runs this thread's event loop, so this process keeps serving the
// clipboard it owns while the target reads it.
class PasteTargetProcess {
public:
    // The environment variable that makes the test program act as the
    // target.
    static constexpr const char* modeVariable = "DANTREL_PASTE_TARGET";

    // accessible: whether the target exposes its widgets through AT-SPI.
    // applicationName: the name it goes by (its window class); the test
    // program's when empty.
    explicit PasteTargetProcess(bool accessible = false, const QString& applicationName = {});
    ~PasteTargetProcess();
    PasteTargetProcess(const PasteTargetProcess&) = delete;
    PasteTargetProcess& operator=(const PasteTargetProcess&) = delete;

    // Waits for the window; false when it did not come up.
    bool waitUntilReady();
    unsigned long windowId() const { return windowId_; }
    qint32 processId() const { return processId_; }

    // Sends a command (see PasteTargetWindow).
    void send(const QByteArray& command);
    // What follows `prefix` on the next line that starts with it, skipping
    // the lines before it; none when no such line comes in time.
    std::optional<QByteArray>
    waitForLine(const QByteArray& prefix,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Sends a command and waits for its answer line.
    std::optional<QByteArray> request(const QByteArray& command, const QByteArray& answerPrefix);

    // Plays the window manager: marks the target's window active on the root
    // window and gives it the keyboard focus, then waits until the target
    // knows it is active. The mark is removed again when the target goes.
    bool activate();
    // Takes the mark and the keyboard focus away again, as when the user
    // turns to a window nothing names, and waits until the target knows it
    // is no longer active.
    bool deactivate();
    // Asks the running window manager to activate the target's window, as a
    // user's click would, and waits until the manager marks it active.
    bool activateThroughWindowManager();
    // Ends the target and waits until it has gone.
    void quit();
    // The window manager marks the target's window active.
    bool isActiveWindow() const;

private:
    QProcess process_;
    QList<QByteArray> lines_;
    QByteArray partial_;
    unsigned long windowId_ = 0;
    qint32 processId_ = 0;
    bool activated_ = false;
};

} // namespace dantrel::test
