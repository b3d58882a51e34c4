/*
 * Keeps one client connection to a Wayland compositor and runs it from the Qt event loop. open()
 * connects, asks for the registry and waits for a first answer; from then on a socket notifier
 * reads events, and requests are flushed before the loop blocks. Callers that cannot wait for the
 * loop use the dispatchUntil() family, which polls the socket itself within a time limit. Failures
 * while connected end in noteDropped(), which keeps the session and display in place until
 * reconnect() replaces them. Handlers run inside libwayland's dispatch, so outside callbacks are
 * queued to the event loop instead of being called there.
 */
#include "WaylandConnection.h"

#include "WaylandDisplay.h"
#include "WaylandObject.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QSocketNotifier>

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <list>

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

// The milliseconds left until deadline, rounded up, for poll(); 0 when it
// passed.
int millisecondsUntil(Clock::time_point deadline) {
    // Rounding up turns 0.3 ms into 1, so 0 means the deadline has really passed and poll() is not
    // called in a busy loop just before it.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void noteAnswer(void* data, wl_callback* /*callback*/, uint32_t /*serial*/) {
    *static_cast<bool*>(data) = true;
}

constexpr wl_callback_listener answerListener{noteAnswer};

} // namespace

// What belongs to one connected display, dropped as a whole by reconnect(). The registry handlers
// reach it through the connection's session_, which must be set before any event is dispatched.
struct WaylandConnection::Session {
    // One whenProcessed() call waiting for the compositor's answer.
    struct PendingSync {
        WaylandConnection* connection = nullptr;
        WaylandObject<wl_callback, wl_callback_destroy> callback;
        std::function<void(bool)> done;
    };

    WaylandObject<wl_registry, wl_registry_destroy> registry;
    WaylandObject<wl_seat, wl_seat_destroy> seat;
    quint32 seatName = 0;
    QList<WaylandGlobal> globals;
    std::unique_ptr<QSocketNotifier> notifier;
    // Held by pointer because each PendingSync is the listener data of its callback and must keep
    // its address.
    std::list<std::unique_ptr<PendingSync>> syncs;

    static void addGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                          uint32_t version) {
        auto* const connection = static_cast<WaylandConnection*>(data);
        Session& session = *connection->session_;
        session.globals.append({name, QString::fromLatin1(interface), version});
        // The first seat announced is bound; others are listed in globals but not bound while it
        // is held.
        if (!session.seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
            auto* const seat =
                static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
            session.seat = {seat, connection->display_};
            session.seatName = name;
        }
    }

    static void removeGlobal(void* data, wl_registry* /*registry*/, uint32_t name) {
        Session& session = *static_cast<WaylandConnection*>(data)->session_;
        session.globals.removeIf(
            [name](const WaylandGlobal& global) { return global.name == name; });
        // Only the loss of the bound seat matters here. Another seat that was announced earlier is
        // not bound in its place; the next one announced is.
        if (session.seat && session.seatName == name) {
            session.seat.reset();
        }
    }

    static void finishSync(void* data, wl_callback* /*callback*/, uint32_t /*serial*/) {
        auto* const sync = static_cast<PendingSync*>(data);
        WaylandConnection* const connection = sync->connection;
        std::list<std::unique_ptr<PendingSync>>& syncs = connection->session_->syncs;
        const auto found = std::find_if(syncs.begin(), syncs.end(), [sync](const auto& pending) {
            return pending.get() == sync;
        });
        // noteDropped() may have taken the entry out already, in which case done is told false
        // from there and must not be called twice.
        if (found == syncs.end()) {
            return;
        }
        // Moved out first, because the erase destroys the PendingSync that sync points to, along
        // with its callback.
        std::function<void(bool)> done = std::move((*found)->done);
        syncs.erase(found);
        // With this object as context, the queued call is discarded if the connection is destroyed
        // first.
        QMetaObject::invokeMethod(
            connection, [done = std::move(done)] { done(true); }, Qt::QueuedConnection);
    }

    static constexpr wl_registry_listener registryListener{&addGlobal, &removeGlobal};
    static constexpr wl_callback_listener syncListener{&finishSync};
};

WaylandConnection::WaylandConnection(const QLoggingCategory& log, QString displayName,
                                     QObject* parent)
    : QObject(parent), log_(log), requestedName_(std::move(displayName)) {
    // Requests are merely buffered by libwayland; flushing as the event loop goes to sleep sends
    // them without every caller having to flush.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                         &WaylandConnection::flushQueued);
    }
    open();
}

WaylandConnection::~WaylandConnection() = default;

bool WaylandConnection::reconnect() {
    if (isConnected()) {
        return true;
    }
    // The session's proxies are let go before the display they belong to. A connection that is
    // still up returns above, so bound objects survive a needless call.
    session_.reset();
    display_.reset();
    state_ = State::notConnected;
    return open();
}

QList<WaylandGlobal> WaylandConnection::globals() const {
    return isConnected() ? session_->globals : QList<WaylandGlobal>{};
}

std::optional<WaylandGlobal> WaylandConnection::global(QAnyStringView interface) const {
    if (!isConnected()) {
        return std::nullopt;
    }
    for (const WaylandGlobal& offered : session_->globals) {
        if (QAnyStringView::compare(offered.interface, interface) == 0) {
            return offered;
        }
    }
    return std::nullopt;
}

bool WaylandConnection::hasSeat() const {
    return isConnected() && session_->seat;
}

wl_seat* WaylandConnection::seat() const {
    return isConnected() ? session_->seat.get() : nullptr;
}

WaylandConnection::Binding WaylandConnection::bind(const wl_interface& interface,
                                                   quint32 highestVersion) {
    const std::optional<WaylandGlobal> offered = global(QLatin1StringView(interface.name));
    if (!offered) {
        return {};
    }
    // Takes the lower of both versions, since asking for more than is offered is a protocol error:
    // 4 offered with a highest of 3 binds version 3, and 2 offered binds version 2.
    const quint32 version = std::min(offered->version, highestVersion);
    return {wl_registry_bind(session_->registry.get(), offered->name, &interface, version),
            version};
}

// Sends all buffered requests, waiting up to flushTimeLimit while the socket is full. Running out
// of time returns false but leaves the connection up; any error other than EAGAIN drops it.
bool WaylandConnection::flush() {
    if (!isConnected()) {
        return false;
    }
    wl_display* const connection = display_->get();
    const Clock::time_point deadline = Clock::now() + flushTimeLimit;
    while (wl_display_flush(connection) < 0) {
        if (errno != EAGAIN) {
            // Saved before noteDropped(), whose log message takes its reason from it.
            lastError_ = errno;
            noteDropped();
            return false;
        }
        const int left = millisecondsUntil(deadline);
        if (left == 0) {
            qCWarning(log_).noquote()
                << QStringLiteral("The Wayland compositor at \"%1\" reads no requests")
                       .arg(displayName_);
            return false;
        }
        // The result of poll() is not needed: the next pass tries the flush again and checks the
        // deadline itself.
        pollfd writable{wl_display_get_fd(connection), POLLOUT, 0};
        ::poll(&writable, 1, left);
    }
    return true;
}

// Calls done later from the event loop, never from within this call, even when there is no
// connection.
void WaylandConnection::whenProcessed(std::function<void(bool processed)> done) {
    if (!isConnected()) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
        return;
    }
    auto sync = std::make_unique<Session::PendingSync>();
    sync->connection = this;
    sync->callback = {wl_display_sync(display_->get()), display_};
    sync->done = std::move(done);
    wl_callback_add_listener(sync->callback.get(), &Session::syncListener, sync.get());
    // Stored before the flush: if that drops the connection, noteDropped() finds the entry and
    // done is told false.
    session_->syncs.push_back(std::move(sync));
    flush();
}

// Sends a sync request and dispatches until its answer. The compositor handles requests in order,
// so the answer shows that the earlier ones were processed.
bool WaylandConnection::roundtrip(std::chrono::milliseconds limit) {
    if (!isConnected()) {
        return false;
    }
    bool answered = false;
    // Declared after answered and so destroyed before it: when the wait times out, a late answer
    // cannot write to a variable that is gone.
    const WaylandObject<wl_callback, wl_callback_destroy> callback(wl_display_sync(display_->get()),
                                                                   display_);
    wl_callback_add_listener(callback.get(), &answerListener, &answered);
    return dispatchUntil([&answered] { return answered; }, limit) == Wait::done;
}

WaylandConnection::Wait WaylandConnection::dispatchUntil(const std::function<bool()>& done,
                                                         std::chrono::milliseconds limit) {
    return dispatchUntil(done, -1, limit);
}

WaylandConnection::Wait WaylandConnection::dispatchUntilReadable(int fd,
                                                                 std::chrono::milliseconds limit) {
    // The empty function means that no condition is tested; just the file descriptor, a drop or
    // the limit ends the wait.
    return dispatchUntil({}, fd, limit);
}

WaylandConnection::Wait WaylandConnection::dispatchUntil(const std::function<bool()>& done, int fd,
                                                         std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (true) {
        if (!isConnected()) {
            return Wait::dropped;
        }
        // Tested before the deadline, so a condition that already holds gives done even with a
        // limit of 0. With that limit and an unmet condition, nothing is dispatched.
        if (done && done()) {
            return Wait::done;
        }
        const int left = millisecondsUntil(deadline);
        if (left == 0) {
            return Wait::timedOut;
        }
        switch (dispatchOnce(fd, left)) {
        case Turn::failed:
            noteDropped();
            return Wait::dropped;
        case Turn::fileReadable:
            return Wait::done;
        case Turn::dispatched:
            break;
        }
    }
}

bool WaylandConnection::open() {
    // Looked up on each attempt, so reconnect() sees a changed WAYLAND_DISPLAY when no name was
    // requested.
    displayName_ =
        requestedName_.isEmpty() ? qEnvironmentVariable("WAYLAND_DISPLAY") : requestedName_;
    if (displayName_.isEmpty()) {
        qCDebug(log_) << "No Wayland display is named: working without a Wayland connection";
        return false;
    }
    lastError_ = 0;
    const QByteArray name = QFile::encodeName(displayName_);
    wl_display* const connection = wl_display_connect(name.constData());
    // Tells a missing compositor apart from one that accepted the connection but failed the
    // handshake.
    foundNoCompositor_ = connection == nullptr;
    if (connection == nullptr) {
        noteFailure(QStringLiteral("No Wayland compositor answers at \"%1\" (%2)")
                        .arg(displayName_, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    display_ = std::make_shared<WaylandDisplay>(connection);
    // Must exist before the handshake dispatches the first registry events, as the handlers write
    // into it.
    session_ = std::make_unique<Session>();
    session_->registry = {wl_display_get_registry(connection), display_};
    wl_registry_add_listener(session_->registry.get(), &Session::registryListener, this);
    if (!handshake()) {
        // Worked out before the resets below, because dropReason() reads the display.
        const QString reason = wl_display_get_error(connection) != 0
                                   ? dropReason()
                                   : QStringLiteral("no answer within a second");
        session_.reset();
        display_.reset();
        noteFailure(QStringLiteral("The Wayland compositor at \"%1\" did not answer (%2)")
                        .arg(displayName_, reason));
        return false;
    }
    // Created after the handshake, during which dispatchOnce() does the reading.
    session_->notifier =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(connection), QSocketNotifier::Read);
    QObject::connect(session_->notifier.get(), &QSocketNotifier::activated, this,
                     &WaylandConnection::readAndDispatch);
    state_ = State::connected;
    // Raised on success only, so users of the connection can tell that objects they bound belong
    // to an earlier one.
    ++generation_;
    lastError_ = 0;
    // After a success the same failure is news again and gets logged.
    lastLoggedFailure_.clear();
    qCDebug(log_).noquote()
        << QStringLiteral("Connected to the Wayland compositor at \"%1\"").arg(displayName_);
    return true;
}

// Works like roundtrip() but calls dispatchOnce() directly, as state_ is not yet connected. The
// registry was requested before this sync, so the globals have been announced by the time the
// answer arrives.
bool WaylandConnection::handshake() {
    bool answered = false;
    const WaylandObject<wl_callback, wl_callback_destroy> callback(wl_display_sync(display_->get()),
                                                                   display_);
    wl_callback_add_listener(callback.get(), &answerListener, &answered);
    const Clock::time_point deadline = Clock::now() + handshakeTimeLimit;
    while (!answered) {
        const int left = millisecondsUntil(deadline);
        if (left == 0 || dispatchOnce(-1, left) == Turn::failed) {
            return false;
        }
    }
    return true;
}

void WaylandConnection::noteFailure(const QString& reason) {
    // Repeated attempts that fail for the same reason are logged once.
    if (reason == lastLoggedFailure_) {
        return;
    }
    lastLoggedFailure_ = reason;
    qCWarning(log_).noquote() << reason + QStringLiteral(": working without a Wayland connection");
}

void WaylandConnection::noteDropped() {
    // One drop can be noticed in several places; the first call does the work and the rest return
    // here.
    if (state_ != State::connected) {
        return;
    }
    state_ = State::dropped;
    qCWarning(log_).noquote() << QStringLiteral("The connection to the Wayland compositor at "
                                                "\"%1\" ended: %2")
                                     .arg(displayName_, dropReason());
    // A closed socket stays readable, so an enabled notifier would keep firing.
    session_->notifier->setEnabled(false);
    // Taken out of the session, because reconnect() may destroy that before the queued call runs,
    // and the waiting callers must still be told.
    auto syncs = std::make_shared<std::list<std::unique_ptr<Session::PendingSync>>>(
        std::move(session_->syncs));
    session_->syncs.clear();
    // Told from the event loop, never inside a call that noticed the drop;
    // unless a new connection is up by then.
    QMetaObject::invokeMethod(
        this,
        [this, syncs, generation = generation_] {
            for (const std::unique_ptr<Session::PendingSync>& sync : *syncs) {
                sync->done(false);
            }
            // Tested after the callbacks, since one of them may reconnect. If generation 3 dropped
            // and 4 is up by now, the callers have heard false but no signal is sent.
            if (generation == generation_ && state_ == State::dropped) {
                Q_EMIT disconnected();
            }
        },
        Qt::QueuedConnection);
}

QString WaylandConnection::dropReason() const {
    wl_display* const connection = display_->get();
    const int error = wl_display_get_error(connection);
    // EPROTO marks a protocol error, for which libwayland also keeps the error code and the
    // interface concerned.
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        uint32_t object = 0;
        const uint32_t code = wl_display_get_protocol_error(connection, &interface, &object);
        return QStringLiteral("it refused a request (error %1 on %2)")
            .arg(code)
            .arg(QLatin1StringView(interface != nullptr ? interface->name : "an unknown object"));
    }
    // The display's own error comes first; lastError_ fills in when the display recorded none.
    if (error != 0 || lastError_ != 0) {
        return QString::fromLocal8Bit(std::strerror(error != 0 ? error : lastError_));
    }
    return QStringLiteral("it stopped answering");
}

void WaylandConnection::readAndDispatch() {
    if (!isConnected()) {
        return;
    }
    wl_display* const connection = display_->get();
    // prepare_read fails while events are still queued, so they are dispatched until it succeeds.
    // After that, a read or a cancel must follow.
    while (wl_display_prepare_read(connection) != 0) {
        if (wl_display_dispatch_pending(connection) < 0) {
            lastError_ = errno;
            noteDropped();
            return;
        }
    }
    // Reading merely queues the events; the dispatch runs their handlers.
    if (wl_display_read_events(connection) < 0 || wl_display_dispatch_pending(connection) < 0) {
        lastError_ = errno;
        noteDropped();
    }
}

void WaylandConnection::flushQueued() {
    if (!isConnected()) {
        return;
    }
    wl_display* const connection = display_->get();
    // Events that another read has already queued no longer make the socket readable, so they are
    // dispatched before the loop sleeps. EAGAIN is no failure here: the remaining requests stay
    // buffered for a later flush.
    if (wl_display_dispatch_pending(connection) < 0 ||
        (wl_display_flush(connection) < 0 && errno != EAGAIN)) {
        lastError_ = errno;
        noteDropped();
    }
}

// One turn: send requests, wait for the socket or fd, read, then run the handlers. The caller must
// hold a live display and acts on a failure itself, as handshake() and dispatchUntil() do.
WaylandConnection::Turn WaylandConnection::dispatchOnce(int fd, int timeoutMilliseconds) {
    wl_display* const connection = display_->get();
    while (wl_display_prepare_read(connection) != 0) {
        if (wl_display_dispatch_pending(connection) < 0) {
            return failedTurn();
        }
    }
    if (wl_display_flush(connection) < 0 && errno != EAGAIN) {
        // The prepared read has to be given up on this path too, and errno is kept across that
        // call because failedTurn() reads it.
        const int error = errno;
        wl_display_cancel_read(connection);
        errno = error;
        return failedTurn();
    }
    std::array<pollfd, 2> watched{{{wl_display_get_fd(connection), POLLIN, 0}, {fd, POLLIN, 0}}};
    const int ready = ::poll(watched.data(), fd >= 0 ? 2 : 1, timeoutMilliseconds);
    // Any event counts, not just POLLIN, so that a hang-up reaches the read, which then reports
    // the error.
    if (ready > 0 && watched[0].revents != 0) {
        if (wl_display_read_events(connection) < 0) {
            return failedTurn();
        }
    } else {
        // Also taken when poll() timed out, was interrupted or saw only fd.
        wl_display_cancel_read(connection);
    }
    if (wl_display_dispatch_pending(connection) < 0) {
        return failedTurn();
    }
    // If poll() failed, revents is still 0 and the turn counts as dispatched; the caller's loop
    // then checks its deadline. A hang-up on fd counts as readable.
    return fd >= 0 && watched[1].revents != 0 ? Turn::fileReadable : Turn::dispatched;
}

WaylandConnection::Turn WaylandConnection::failedTurn() {
    // Must run before any call that could change errno.
    lastError_ = errno;
    return Turn::failed;
}

} // namespace velmora
