#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace dantrel::test {

// The openbox window manager on a display of the tests (a PrivateXServer),
// for tests that need a manager's client list and activation. It has
// announced itself once the display's root window says so (see
// X11TestWindows::hasWindowManager).
//
// Kept in this header alone, like the other helpers the support library
// builds without.
class PrivateWindowManager {
public:
    explicit PrivateWindowManager(const QString& displayName) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), displayName);
        manager_.setProcessEnvironment(environment);
        manager_.setStandardOutputFile(QProcess::nullDevice());
        manager_.setStandardErrorFile(QProcess::nullDevice());
        manager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        manager_.waitForStarted(10'000);
    }
    ~PrivateWindowManager() {
        manager_.terminate();
        if (!manager_.waitForFinished(5'000)) {
            manager_.kill();
            manager_.waitForFinished(5'000);
        }
    }
    PrivateWindowManager(const PrivateWindowManager&) = delete;
    PrivateWindowManager& operator=(const PrivateWindowManager&) = delete;

    bool isRunning() const { return manager_.state() == QProcess::Running; }

private:
    QProcess manager_;
};

} // namespace dantrel::test
