#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace dantrel::test {

// An X server of one test's own (Xvfb), for tests that change what every
// client of a display sees (the active window, the selections) or need a
// server without some extension. It tells the display number it picked on
// its standard output.
//
// Kept in this header alone, like the other helpers the support library
// builds without.
class PrivateXServer {
public:
    explicit PrivateXServer(const QStringList& arguments = {}) {
        server_.start(QStringLiteral("Xvfb"),
                      QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                  QStringLiteral("-nolisten"), QStringLiteral("tcp")} +
                          arguments);
        while (server_.waitForReadyRead(10'000)) {
            number_ += server_.readAllStandardOutput();
            if (number_.contains('\n')) {
                break;
            }
        }
    }
    ~PrivateXServer() {
        server_.terminate();
        server_.waitForFinished(5'000);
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
