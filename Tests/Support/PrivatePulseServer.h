#pragma once

#include "Support/UnixSocketProbe.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace dantrel::test {

// A PulseAudio server of one test's own, for tests that kill, freeze or
// resume the sound server: the suite's shared server stays untouched. It
// runs off the session bus, in a runtime folder and home of its own, with a
// microphone (`microphoneName()`, the default source) that hears a steady
// tone, or what the speaker plays, and a speaker (`speakerName()`, the
// default sink) that plays into nothing else. A client reaches it through `serverAddress()` (the
// PULSE_SERVER value).
//
// Kept in this header alone, like the other helpers the support library
// builds without.
class PrivatePulseServer {
public:
    // What the microphone hears.
    enum class Microphone {
        steadyTone,
        // The speaker's monitor: a sound played into the speaker is heard.
        theSpeaker,
    };

    explicit PrivatePulseServer(Microphone microphone = Microphone::steadyTone) {
        if (!folder_.isValid()) {
            return;
        }
        const QString configuration = folder_.filePath(QStringLiteral("server.pa"));
        {
            QFile file(configuration);
            if (!file.open(QIODevice::WriteOnly)) {
                return;
            }
            // The protocol last: once its socket answers, the devices are there.
            const QString heard =
                microphone == Microphone::theSpeaker
                    ? QStringLiteral("load-module module-remap-source source_name=%2 "
                                     "master=%1.monitor\n")
                    : QStringLiteral("load-module module-sine-source source_name=%2 rate=16000 "
                                     "frequency=440\n");
            file.write((QStringLiteral("load-module module-null-sink sink_name=%1\n") + heard +
                        QStringLiteral("set-default-sink %1\n"
                                       "set-default-source %2\n"
                                       "load-module module-native-protocol-unix socket=%3 "
                                       "auth-anonymous=1\n"))
                           .arg(speakerName(), microphoneName(), socketPath())
                           .toUtf8());
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                 "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"}) {
            environment.insert(QString::fromLatin1(name), folder_.path());
        }
        // Off every session bus, and without the X display, through which
        // libdbus would find or start one bus for every client of the
        // display: a second server there stops at start-up because another
        // test's server holds its name.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") +
                               folder_.filePath(QStringLiteral("no-bus")));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("PULSE_SERVER"));
        server_.setProcessEnvironment(environment);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.start(QStringLiteral("pulseaudio"),
                      {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                       QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit=yes"),
                       QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                       QStringLiteral("--log-level=error"), QStringLiteral("-F"), configuration});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!accepting_ && server_.state() != QProcess::NotRunning &&
               std::chrono::steady_clock::now() < deadline) {
            server_.waitForFinished(20);
            accepting_ = socketAccepts();
        }
    }
    ~PrivatePulseServer() {
        if (server_.state() == QProcess::NotRunning) {
            return;
        }
        resume();
        server_.terminate();
        if (!server_.waitForFinished(5'000)) {
            kill();
        }
    }
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    // Whether the server came up and accepts clients.
    bool isRunning() const { return accepting_ && server_.state() == QProcess::Running; }

    QString serverAddress() const { return QStringLiteral("unix:") + socketPath(); }
    static QString microphoneName() { return QStringLiteral("private_microphone"); }
    static QString speakerName() { return QStringLiteral("private_speaker"); }

    // The server's processes, for a test that puts them on chosen cores.
    std::vector<pid_t> processIds() const {
        if (server_.state() != QProcess::Running) {
            return {};
        }
        return {pid()};
    }

    // The server dies at once, as a crash or an OOM kill ends it.
    void kill() {
        if (server_.state() == QProcess::NotRunning) {
            return;
        }
        ::kill(pid(), SIGKILL);
        server_.waitForFinished(10'000);
    }

    // Freezes the server (SIGSTOP): its socket still takes connections, but
    // nothing answers. Returns once the kernel shows it stopped.
    void stop() {
        if (server_.state() == QProcess::NotRunning) {
            return;
        }
        ::kill(pid(), SIGSTOP);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!isStopped() && std::chrono::steady_clock::now() < deadline) {
            server_.waitForFinished(5);
        }
    }

    // Lets a frozen server go on.
    void resume() {
        if (server_.state() != QProcess::NotRunning) {
            ::kill(pid(), SIGCONT);
        }
    }

private:
    QString socketPath() const { return folder_.filePath(QStringLiteral("native")); }
    pid_t pid() const { return static_cast<pid_t>(server_.processId()); }

    bool socketAccepts() const { return unixSocketAccepts(socketPath()); }

    // The state letter in /proc/<pid>/stat, after the command's closing
    // parenthesis: 'T' for a stopped process.
    bool isStopped() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
        if (!stat.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QByteArray text = stat.readAll();
        const qsizetype end = text.lastIndexOf(')');
        return end >= 0 && end + 2 < text.size() && text.at(end + 2) == 'T';
    }

    QTemporaryDir folder_;
    QProcess server_;
    bool accepting_ = false;
};

} // namespace dantrel::test
