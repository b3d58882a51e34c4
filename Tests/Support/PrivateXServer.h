#pragma once

#include "Support/LoadScaledTime.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace dantrel::test {

// An X server of one test's own (Xvfb), for tests that change what every
// client of a display sees (the active window, the selections) or need a
// server without some extension. It picks a free display number itself,
// claiming it atomically, and tells it on its standard output once it
// listens. It never resets: a server that resets when its last client leaves
// refuses, for that moment, a client that connects next (a program that
// probed the display and then opens its windows).
//
// Kept in this header alone, like the other helpers the support library
// builds without.
class PrivateXServer {
public:
    explicit PrivateXServer(const QStringList& arguments = {}) {
        server_.start(QStringLiteral("Xvfb"),
                      QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                  QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                  QStringLiteral("-noreset")} +
                          arguments);
        while (server_.waitForReadyRead(loadScaledMilliseconds(10'000))) {
            number_ += server_.readAllStandardOutput();
            if (number_.contains('\n')) {
                break;
            }
        }
    }
    ~PrivateXServer() {
        server_.terminate();
        server_.waitForFinished(loadScaledMilliseconds(5'000));
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    QString displayName() const { return u':' + QString::fromLatin1(number_.trimmed()); }
    bool isRunning() const { return number_.contains('\n'); }
    // Ends the server at once, as a crash would, and waits until it is gone.
    void kill() {
        server_.kill();
        server_.waitForFinished(5'000);
    }

private:
    QProcess server_;
    QByteArray number_;
};

} // namespace dantrel::test
