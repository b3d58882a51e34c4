#pragma once

#include "WaylandGlobal.h"

#include <QAnyStringView>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct wl_interface;
struct wl_seat;

namespace velmora {

class WaylandDisplay;

// The program's own connection to the Wayland compositor, beside the one of
// its windows (which stay on X11 through Xwayland): the keystrokes, the
// clipboard and the focused application's name go through it.
//
// It connects at construction, reads the globals the compositor offers and
// binds the first seat. Events are read and dispatched from the main thread's
// event loop (a socket notifier on the connection, requests flushed before
// the loop sleeps); the Wait calls read and dispatch them while they block.
// When the compositor ends the connection (it quit, or refused a request with
// a protocol error) the connection says so once in the log, state() turns to
// dropped, pending whenProcessed() calls learn it and disconnected() is
// emitted, both from the event loop; every later request is refused here,
// never sent. reconnect() makes a new connection; objects made on the old one
// keep it in memory until they go, so destroying them stays safe.
//
// A display name naming no compositor gives no connection and one warning in
// the log; no name at all (WAYLAND_DISPLAY unset: an X11 session) gives no
// connection and no warning. Made once the application object exists; main
// thread only.
class WaylandConnection final : public QObject {
    Q_OBJECT

public:
    enum class State {
        // Never connected: no display named, none answering, or the
        // handshake failed.
        notConnected,
        connected,
        // Was connected; the compositor ended the connection.
        dropped,
    };

    // How a Wait call ended.
    enum class Wait {
        done,
        timedOut,
        dropped,
    };

    // A global bound on this connection: the new proxy (null when the global
    // is not offered or the connection is not up) and the version bound.
    struct Binding {
        void* proxy = nullptr;
        quint32 version = 0;
    };

    // How long the handshake (the globals) may take before the compositor
    // counts as not answering.
    static constexpr std::chrono::seconds handshakeTimeLimit{1};
    // How long a flush waits for room in the connection's socket.
    static constexpr std::chrono::seconds flushTimeLimit{1};

    // Connects to the compositor displayName names (a socket name in
    // XDG_RUNTIME_DIR or an absolute path), or to the one WAYLAND_DISPLAY
    // names when displayName is empty. log receives the connection's lines.
    explicit WaylandConnection(const QLoggingCategory& log, QString displayName = {},
                               QObject* parent = nullptr);
    ~WaylandConnection() override;
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    State state() const { return state_; }
    bool isConnected() const { return state_ == State::connected; }
    // The name connected to or tried; empty when there was none to try.
    const QString& displayName() const { return displayName_; }
    // Connects again unless connected, reading the globals anew; whether a
    // connection is up afterwards. A failure logs only when its reason
    // differs from the last one logged.
    bool reconnect();
    // Counts the connections made so far: objects made on an older one
    // belong to a connection that is gone.
    quint64 generation() const { return generation_; }
    // Whether the last attempt to connect found nothing listening at the
    // display's socket, as where the compositor has gone; false after one
    // that connected, or whose compositor was there but did not answer.
    bool foundNoCompositor() const { return foundNoCompositor_; }

    // The globals the compositor offers now; none without a connection.
    QList<WaylandGlobal> globals() const;
    std::optional<WaylandGlobal> global(QAnyStringView interface) const;
    bool offers(QAnyStringView interface) const { return global(interface).has_value(); }
    // Whether the connection is up with a seat bound.
    bool hasSeat() const;

    // For the platform layer's Wayland files.
    // The connection's owner, for the objects made on it to hold.
    std::shared_ptr<WaylandDisplay> displayOwner() const { return display_; }
    // The first seat the compositor offered; null without one.
    wl_seat* seat() const;
    // Binds the global offered for interface, at the lower of the offered
    // version and highestVersion.
    Binding bind(const wl_interface& interface, quint32 highestVersion);
    // Sends the requests made so far, waiting up to flushTimeLimit for room;
    // false when the connection dropped or the compositor reads nothing.
    bool flush();
    // Calls done once, from the event loop: true when the compositor has
    // handled every request made before this call, false when the
    // connection dropped first. False at once (still from the event loop)
    // without a connection. Never called once the connection object is gone.
    void whenProcessed(std::function<void(bool processed)> done);
    // Waits until the compositor has handled every request made so far and
    // its answers are dispatched; false when the connection dropped or limit
    // passed first.
    bool roundtrip(std::chrono::milliseconds limit);
    // Blocks, reading and dispatching the compositor's events, until done
    // holds, the connection drops or limit passes.
    Wait dispatchUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    // The same, until fd has something to read (or its other end closed).
    Wait dispatchUntilReadable(int fd, std::chrono::milliseconds limit);

Q_SIGNALS:
    // The compositor ended the connection. Emitted from the event loop.
    void disconnected();

private:
    struct Session;
    enum class Turn {
        dispatched,
        fileReadable,
        failed,
    };

    bool open();
    bool handshake();
    void noteFailure(const QString& reason);
    void noteDropped();
    QString dropReason() const;
    void readAndDispatch();
    void flushQueued();
    Turn dispatchOnce(int fd, int timeoutMilliseconds);
    // Notes errno as the reason of a failed turn.
    Turn failedTurn();
    Wait dispatchUntil(const std::function<bool()>& done, int fd, std::chrono::milliseconds limit);

    const QLoggingCategory& log_;
    const QString requestedName_;
    QString displayName_;
    State state_ = State::notConnected;
    quint64 generation_ = 0;
    bool foundNoCompositor_ = false;
    QString lastLoggedFailure_;
    // The errno of the last call on the connection that failed.
    int lastError_ = 0;
    std::shared_ptr<WaylandDisplay> display_;
    std::unique_ptr<Session> session_;
};

} // namespace velmora
