/*
 * Accepts later launches on a local socket and drives each connection from its first byte to a
 * one-byte answer or a drop. An entry in pending_ means that a connection's request is still being
 * read. The paths that finish a request erase the entry before they touch the socket further, so a
 * late readyRead, disconnect or queued timeout finds nothing and does nothing. The handlers run on
 * the thread that delivers this object's socket signals.
 */
#include "SingleInstanceServer.h"

#include "SingleInstanceGuard.h"
#include "SingleInstanceMessage.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

#include <sys/socket.h>
#include <unistd.h>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(lcSingleInstance, "com.dantrel.SingleInstance")

// True when the process at the other end runs as this user.
bool isSameUser(const QLocalSocket& socket) {
    // The kernel supplies these credentials, not the peer's message. If they cannot be read, the
    // result is false and the connection is refused.
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                        &credentials, &size) == 0 &&
           credentials.uid == ::getuid();
}

// Whether the launch that sent command has given up waiting for its answer,
// or will before the answer reaches it. The launch time is on the system's
// monotonic clock, the steady clock's in every process; a launch of an
// older build sends none, and waits from a moment this end cannot know.
bool launchGaveUp(const LaunchedHotkeyCommand& command) {
    if (!command.launchedAt) {
        return false;
    }
    const std::chrono::nanoseconds now = std::chrono::steady_clock::now().time_since_epoch();
    // The launch's deadline is moved 500 ms earlier: for a launch at 10 s, a command counts as
    // late from 9.5 s plus answerTimeout on.
    return now >= *command.launchedAt + SingleInstanceGuard::answerTimeout -
                      SingleInstanceServer::answerMargin;
}

} // namespace

// What one connection needs while its request is incomplete: the bytes read so far and the handle
// of its read timeout. Erasing the entry destroys both.
struct SingleInstanceServer::Pending {
    QByteArray buffer;
    DelayedMainActorTask::Handle timeout;
};

SingleInstanceServer::SingleInstanceServer(std::filesystem::path socketPath, Handlers handlers,
                                           ContinuousClock& clock, QObject* parent)
    : QObject(parent)
    , socketPath_(std::move(socketPath))
    , handlers_(std::move(handlers))
    , clock_(clock)
    , server_(std::make_unique<QLocalServer>()) {
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstanceServer::accept);
}

SingleInstanceServer::~SingleInstanceServer() {
    // The sockets go with the server; none of them reaches back into this
    // object while it is torn down.
    for (QLocalSocket* socket : server_->findChildren<QLocalSocket*>()) {
        // Closing a socket can emit disconnected, whose handler looks in pending_. Cutting the
        // connections to this object first keeps that handler from running during the clearing
        // below.
        socket->disconnect(this);
    }
    pending_.clear();
    server_->close();
    server_.reset();
}

bool SingleInstanceServer::listen() {
    const QString path = QString::fromStdString(socketPath_.string());
    // A socket file left at the path would make listen() fail. The removal does not ask whether
    // another instance still uses the file, which is why the caller must hold the instance lock.
    QLocalServer::removeServer(path);
    // This has to be set before listen(), which applies it when it creates the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        qCWarning(lcSingleInstance, "Cannot listen for later launches: %s",
                  qUtf8Printable(server_->errorString()));
        return false;
    }
    return true;
}

void SingleInstanceServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!isSameUser(*socket)) {
            qCWarning(lcSingleInstance, "Refusing a launch request from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // 8 + 65536 + 1 = 65545 bytes: room for the largest message and one byte more, while a
        // peer that keeps sending cannot make the buffer grow without limit.
        socket->setReadBufferSize(SingleInstanceMessage::headerSize +
                                  SingleInstanceMessage::maximumPayloadSize + 1);
        auto pending = std::make_unique<Pending>();
        pending->timeout = DelayedMainActorTask::schedule(clock_, readTimeout, [this, socket] {
            qCWarning(lcSingleInstance, "Dropping a launch request that was not sent in time");
            // Not from inside the timeout's own work, which the entry owns.
            QMetaObject::invokeMethod(
                this,
                [this, socket] {
                    // The request may have been completed or dropped between the timeout and this
                    // queued call; the socket is touched only if its entry is still there.
                    if (pending_.contains(socket)) {
                        forget(socket);
                    }
                },
                Qt::QueuedConnection);
        });
        // The entry must exist before the first readFrom(), which returns at once for a socket
        // without one.
        pending_.emplace(socket, std::move(pending));
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (pending_.contains(socket)) {
                qCWarning(lcSingleInstance, "A launch left before its request was complete");
                forget(socket);
            }
        });
        // Bytes may have arrived before readyRead was connected, and no further signal need come
        // for them.
        readFrom(socket);
    }
}

void SingleInstanceServer::readFrom(QLocalSocket* socket) {
    const auto found = pending_.find(socket);
    if (found == pending_.end()) {
        return;
    }
    // This reference points into the entry, so it dies when a branch below erases it. Those
    // branches return at once and pass on parts of decoded, which is a separate object.
    QByteArray& buffer = found->second->buffer;
    for (;;) {
        // For a message with a six-byte payload, the empty buffer asks for 8 bytes, the header
        // then raises the total to 14, and the last 6 bytes complete it.
        const SingleInstanceMessage::Decoded decoded = SingleInstanceMessage::decode(buffer);
        if (decoded.status == SingleInstanceMessage::Status::invalid) {
            refuse(socket, decoded.problem);
            return;
        }
        if (decoded.status == SingleInstanceMessage::Status::complete) {
            // Reads never go past the message's end, so surplus bytes stay in the socket and
            // decode() cannot see them. They are looked for here.
            if (socket->bytesAvailable() > 0) {
                refuse(socket, QStringLiteral("it goes on past its end"));
            } else if (decoded.hotkeyCommand) {
                handleHotkey(socket, {*decoded.hotkeyCommand, decoded.hotkeyLaunchedAt});
            } else {
                handle(socket, decoded.links);
            }
            return;
        }
        // An incomplete result names a total above the buffer's size, so the count is positive. An
        // empty read means waiting for the next readyRead with the buffer kept.
        const QByteArray more = socket->read(decoded.bytesNeeded - buffer.size());
        if (more.isEmpty()) {
            return;
        }
        buffer.append(more);
    }
}

void SingleInstanceServer::handle(QLocalSocket* socket, const QStringList& links) {
    // The request is complete: a later disconnect or timeout says nothing.
    pending_.erase(socket);
    if (links.isEmpty()) {
        if (handlers_.reopen) {
            handlers_.reopen();
        }
        answer(socket, SingleInstanceMessage::acknowledged);
        return;
    }
    const QList<QUrl> urls = parsedLinks(links);
    // When links were sent but none parses, neither open nor reopen runs, and the launch is still
    // acknowledged.
    if (!urls.isEmpty() && handlers_.open) {
        handlers_.open(urls);
    }
    answer(socket, SingleInstanceMessage::acknowledged);
}

// Ends in one of four ways: a late command is refused unheard; if takesHotkey says yes, the answer
// goes out before the act and the act's result is ignored; without takesHotkey, the result of
// hotkey decides the answer; in the remaining cases the command is refused with the reason, if
// there is one.
void SingleInstanceServer::handleHotkey(QLocalSocket* socket,
                                        const LaunchedHotkeyCommand& command) {
    pending_.erase(socket);
    if (launchGaveUp(command)) {
        qCWarning(lcSingleInstance,
                  "Dropping the hotkey command %s: it was read after its launch gave up waiting",
                  qUtf8Printable(toRawValue(command.command)));
        answer(socket, SingleInstanceMessage::refused);
        return;
    }
    if (handlers_.hotkey && handlers_.takesHotkey && handlers_.takesHotkey()) {
        // Answered first: acting on it (stopping and saving a recording) may
        // take a while on a busy machine, and the launch waits for the
        // answer only so long.
        answer(socket, SingleInstanceMessage::acknowledged);
        handlers_.hotkey(command);
        return;
    }
    // The test for a missing takesHotkey matters: when it is set and said no, hotkey must not be
    // called.
    if (handlers_.hotkey && !handlers_.takesHotkey && handlers_.hotkey(command)) {
        answer(socket, SingleInstanceMessage::acknowledged);
        return;
    }
    const QString reason = handlers_.hotkeyRefusal ? handlers_.hotkeyRefusal() : QString();
    qCWarning(lcSingleInstance,
              "Refusing the hotkey command %s: the hotkey does not take commands%s",
              qUtf8Printable(toRawValue(command.command)),
              qUtf8Printable(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)));
    answer(socket, SingleInstanceMessage::refused, reason);
}

QList<QUrl> SingleInstanceServer::parsedLinks(const QStringList& links) {
    QList<QUrl> urls;
    for (const QString& link : links) {
        const QUrl url(link, QUrl::StrictMode);
        // An empty link also stands for one that decode() found not to be UTF-8.
        if (link.isEmpty() || !url.isValid()) {
            qCWarning(lcSingleInstance, "Ignoring a link that does not parse");
            continue;
        }
        urls.append(url);
    }
    return urls;
}

// The problem goes to the log alone; the launch gets the refusal byte without a reason.
void SingleInstanceServer::refuse(QLocalSocket* socket, const QString& problem) {
    qCWarning(lcSingleInstance, "Ignoring a launch request because %s", qUtf8Printable(problem));
    pending_.erase(socket);
    answer(socket, SingleInstanceMessage::refused);
}

void SingleInstanceServer::answer(QLocalSocket* socket, char answer, const QString& reason) {
    socket->write(&answer, 1);
    if (!reason.isEmpty()) {
        // The limit counts UTF-8 bytes, not characters, so the text is converted before it is cut.
        socket->write(reason.toUtf8().left(SingleInstanceMessage::maximumRefusalReasonSize));
    }
    socket->flush();
    socket->disconnectFromServer();
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // With nothing left to write, disconnectFromServer() can finish before the connection above is
    // made, and its signal is then missed. The state check covers that case; otherwise the signal
    // deletes the socket once the answer has gone out.
    if (socket->state() == QLocalSocket::UnconnectedState) {
        socket->deleteLater();
    }
}

void SingleInstanceServer::forget(QLocalSocket* socket) {
    // Erased first because abort() can emit disconnected at once, and that handler would call
    // forget() again if it still found the entry.
    pending_.erase(socket);
    socket->abort();
    socket->deleteLater();
}

} // namespace velmora
