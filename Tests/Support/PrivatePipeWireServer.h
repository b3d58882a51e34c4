#pragma once

#include "Support/TestDbusDaemon.h"
#include "Support/UnixSocketProbe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

namespace dantrel::test {

// PipeWire's PulseAudio server, as GNOME and KDE on Debian run it, for one
// test: pipewire, its session manager wireplumber and pipewire-pulse, each a
// process of the test's own in a runtime folder and home of its own, on a
// session bus of their own (wireplumber needs one), off the X display. Its
// microphone (`microphoneName()`, the default source) hears what is played
// into its speaker (`speakerName()`, the default sink), as PrivatePulseServer's
// does; a client reaches it through `serverAddress()` (the PULSE_SERVER
// value).
//
// Kept in this header alone, like the other helpers the support library
// builds without.
class PrivatePipeWireServer {
public:
    // Whether Debian's pipewire, wireplumber and pipewire-pulse are there.
    static bool isInstalled() {
        for (const char* program : {"pipewire", "wireplumber", "pipewire-pulse", "pactl"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
                return false;
            }
        }
        return true;
    }

    PrivatePipeWireServer() {
        if (!folder_.isValid() || !isInstalled()) {
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            environment.insert(QString::fromLatin1(name), folder_.path());
        }
        // pipewire-pulse opens its socket in the runtime folder's pulse/.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "PULSE_SERVER", "PIPEWIRE_REMOTE",
                                 "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"}) {
            environment.remove(QString::fromLatin1(name));
        }
        const QString busConfiguration = folder_.filePath(QStringLiteral("bus.conf"));
        {
            QFile file(busConfiguration);
            if (!file.open(QIODevice::WriteOnly)) {
                return;
            }
            file.write(
                sessionBusConfiguration(folder_.filePath(QStringLiteral("bus")), {}).toUtf8());
        }
        bus_.setProcessEnvironment(environment);
        const QString busAddress = startDbusDaemon(bus_, busConfiguration);
        if (busAddress.isEmpty()) {
            return;
        }
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        environment_ = environment;

        const auto launch = [&](QProcess& process, const char* program) {
            process.setProcessEnvironment(environment);
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.setStandardOutputFile(
                folder_.filePath(QString::fromLatin1(program) + QStringLiteral(".log")));
            process.start(QString::fromLatin1(program), {});
            return process.waitForStarted(10'000);
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        if (!launch(pipewire_, "pipewire") ||
            !waitFor([&] { return QFile::exists(folder_.filePath(QStringLiteral("pipewire-0"))); },
                     deadline) ||
            !launch(sessionManager_, "wireplumber") || !launch(pulse_, "pipewire-pulse") ||
            !waitFor([&] { return socketAccepts(); }, deadline)) {
            return;
        }
        // The protocol answers before its modules can be loaded on a machine
        // that is busy: the first command is retried until it takes.
        const bool devicesMade =
            waitFor(
                [&] {
                    return pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                  QStringLiteral("sink_name=") + speakerName()});
                },
                deadline) &&
            pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                   QStringLiteral("source_name=") + microphoneName(),
                   QStringLiteral("master=") + speakerName() + QStringLiteral(".monitor")}) &&
            waitFor(
                [&] {
                    pactl({QStringLiteral("set-default-sink"), speakerName()});
                    pactl({QStringLiteral("set-default-source"), microphoneName()});
                    return defaultsAreSet();
                },
                deadline);
        accepting_ = devicesMade;
    }
    ~PrivatePipeWireServer() {
        resume();
        for (QProcess* process : {&pulse_, &sessionManager_, &pipewire_, &bus_}) {
            if (process->state() == QProcess::NotRunning) {
                continue;
            }
            process->terminate();
            if (!process->waitForFinished(5'000)) {
                process->kill();
                process->waitForFinished(5'000);
            }
        }
    }
    PrivatePipeWireServer(const PrivatePipeWireServer&) = delete;
    PrivatePipeWireServer& operator=(const PrivatePipeWireServer&) = delete;

    // Whether the server came up with its devices and accepts clients.
    bool isRunning() const {
        return accepting_ && pulse_.state() == QProcess::Running &&
               pipewire_.state() == QProcess::Running;
    }

    QString serverAddress() const { return QStringLiteral("unix:") + socketPath(); }
    static QString microphoneName() { return QStringLiteral("private_microphone"); }
    static QString speakerName() { return QStringLiteral("private_speaker"); }

    // The server's processes, for a test that puts them on chosen cores.
    std::vector<pid_t> processIds() const {
        std::vector<pid_t> ids;
        for (const QProcess* process : {&pipewire_, &sessionManager_, &pulse_}) {
            if (process->state() == QProcess::Running) {
                ids.push_back(static_cast<pid_t>(process->processId()));
            }
        }
        return ids;
    }

    // The PulseAudio server a client talks to dies at once, as a crash or an
    // OOM kill ends it.
    void kill() {
        if (pulse_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(pulse_.processId()), SIGKILL);
            pulse_.waitForFinished(10'000);
        }
    }

    // Freezes the whole server (SIGSTOP): its socket still takes connections,
    // but nothing answers.
    void stop() {
        for (const pid_t id : processIds()) {
            ::kill(id, SIGSTOP);
        }
    }
    void resume() {
        for (const pid_t id : processIds()) {
            ::kill(id, SIGCONT);
        }
    }

private:
    QString socketPath() const { return folder_.filePath(QStringLiteral("pulse/native")); }

    template <typename Condition>
    static bool waitFor(Condition condition, std::chrono::steady_clock::time_point deadline) {
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            ::usleep(20'000);
        }
        return true;
    }

    bool pactl(const QStringList& arguments, QByteArray* output = nullptr) const {
        QProcess command;
        QProcessEnvironment environment = environment_;
        environment.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
        command.setProcessEnvironment(environment);
        command.start(QStringLiteral("pactl"), arguments);
        const bool ran = command.waitForFinished(30'000) &&
                         command.exitStatus() == QProcess::NormalExit && command.exitCode() == 0;
        if (output != nullptr) {
            *output = command.readAllStandardOutput();
        }
        return ran;
    }

    bool defaultsAreSet() const {
        QByteArray information;
        return pactl({QStringLiteral("info")}, &information) &&
               information.contains(("Default Source: " + microphoneName()).toUtf8()) &&
               information.contains(("Default Sink: " + speakerName()).toUtf8());
    }

    bool socketAccepts() const { return unixSocketAccepts(socketPath()); }

    QTemporaryDir folder_;
    QProcessEnvironment environment_;
    QProcess bus_;
    QProcess pipewire_;
    QProcess sessionManager_;
    QProcess pulse_;
    bool accepting_ = false;
};

} // namespace dantrel::test
