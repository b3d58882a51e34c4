#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <dbus/dbus.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A private dbus-daemon, and on it a peer that owns the accessibility
// registry's name (org.a11y.atspi.Registry) and the accessibility bus's
// (org.a11y.Bus, whose GetAddress names this same bus), and that answers
// every other call with the next of the replies it was given: whatever an
// application registered on the accessibility bus might send, malformed or
// not. A reply that libdbus refuses to build (its body does not match its
// signature) and every call past the last reply are answered with an error.
// The peer answers from a thread of its own, so the readers under test may
// block the caller while they wait.
class AtSpiReplyPeer {
public:
    // One reply: its signature and its body, marshalled little-endian.
    struct Reply {
        QByteArray signature;
        QByteArray body;
    };

    AtSpiReplyPeer();
    ~AtSpiReplyPeer();
    AtSpiReplyPeer(const AtSpiReplyPeer&) = delete;
    AtSpiReplyPeer& operator=(const AtSpiReplyPeer&) = delete;

    // Empty when the bus and the peer run; else what went wrong.
    const QString& failure() const { return failure_; }
    // The bus's address, as a DBUS_SESSION_BUS_ADDRESS value.
    const QString& address() const { return address_; }
    // The replies for the calls from now on, in order.
    void answerWith(std::vector<Reply> replies);

private:
    void run();
    void answer(DBusMessage* call);
    DBusMessage* scriptedReply(DBusMessage* call);

    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QString failure_;
    DBusConnection* connection_ = nullptr;
    std::mutex mutex_;
    std::vector<Reply> replies_;
    std::size_t nextReply_ = 0;
    std::uint32_t nextSerial_ = 1;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};
