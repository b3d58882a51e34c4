#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace dantrel::test {

// Another client owning a Wayland clipboard, as the user's last copy:
// wl-copy in the foreground with `client`'s environment, serving until
// someone else takes the clipboard or the object goes.
//
// Kept in this header alone, like the other helpers the support library
// builds without.
class OtherClipboardOwner {
public:
    OtherClipboardOwner(const QProcessEnvironment& client, const QString& text,
                        const QString& type = {}) {
        process_.setProcessEnvironment(client);
        QStringList arguments{QStringLiteral("--foreground")};
        if (!type.isEmpty()) {
            arguments << QStringLiteral("--type") << type;
        }
        process_.start(QStringLiteral("wl-copy"), arguments << QStringLiteral("--") << text);
        process_.waitForStarted(5'000);
    }
    ~OtherClipboardOwner() {
        process_.kill();
        process_.waitForFinished(5'000);
    }
    OtherClipboardOwner(const OtherClipboardOwner&) = delete;
    OtherClipboardOwner& operator=(const OtherClipboardOwner&) = delete;

private:
    QProcess process_;
};

} // namespace dantrel::test
