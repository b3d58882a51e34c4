/*
 * Talks to the desktop portal over D-Bus as a chain of asynchronous steps: the frontend's answer
 * leads to CreateSession, its answer to ListShortcuts, and that one either ends the start or leads
 * to BindShortcuts. One slot, pending_, holds the step under way, while list queries asked for
 * later wait side by side in lists_. Three fields tell how far the session has come: sessionPath_
 * (what is watched), created_ (whether Close must be sent) and bound_ (whether signals count). The
 * callers' callbacks may destroy the session, so state is settled before they run and no member is
 * touched after them.
 */
#include "GlobalShortcutsPortalSession.h"

#include "DesktopPortalNames.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <algorithm>
#include <memory>
#include <utility>

namespace velmora {
namespace {

// One entry of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcutEntry {
    QString id;
    QVariantMap properties;
};

} // namespace
} // namespace velmora

// Stands outside the namespace because the macro specialises a Qt template, and before the
// functions below that put the entry in a QVariant.
Q_DECLARE_METATYPE(velmora::PortalShortcutEntry)

namespace velmora {
namespace {

// Writes the D-Bus structure (sa{sv}). The order of the fields is the wire format, so the reading
// operator below must take them in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcutEntry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcutEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

// QtDBus can marshal a custom type only once it is registered: the list because it travels as an
// argument, the entry because the list's signature is built from it. The static initialiser runs
// the lambda once per process, however many sessions are made.
void registerShortcutListType() {
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcutEntry>();
        qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
        return true;
    }();
    Q_UNUSED(registered);
}

const QString sessionClosedSignal = QStringLiteral("Closed");
const QString activatedSignal = QStringLiteral("Activated");
const QString deactivatedSignal = QStringLiteral("Deactivated");
const QString shortcutsChangedSignal = QStringLiteral("ShortcutsChanged");
// Names the list both in the options of CreateSession and in the results of ListShortcuts and
// BindShortcuts.
const QString shortcutsKey = QStringLiteral("shortcuts");

// The first GlobalShortcuts version with ConfigureShortcuts.
constexpr std::uint32_t firstConfiguringVersion = 2;

QVariant shortcutList(const std::vector<GlobalShortcutRequest>& shortcuts) {
    QList<PortalShortcutEntry> entries;
    for (const GlobalShortcutRequest& shortcut : shortcuts) {
        QVariantMap properties{{QStringLiteral("description"), shortcut.description}};
        // A shortcut without a preferred trigger leaves the key out rather than sending an empty
        // string, so its entry holds the description alone.
        if (!shortcut.preferredTrigger.isEmpty()) {
            properties.insert(QStringLiteral("preferred_trigger"), shortcut.preferredTrigger);
        }
        entries.push_back({shortcut.id, properties});
    }
    return QVariant::fromValue(entries);
}

std::vector<BoundGlobalShortcut> boundShortcutsIn(const QVariant& value) {
    QList<PortalShortcutEntry> entries;
    // A list nested in a variant arrives still marshalled, as a QDBusArgument, and has to be
    // demarshalled by hand. Any other value is read as the typed list; a missing "shortcuts" key
    // gives an invalid QVariant, which ends up here as an empty list.
    if (value.canConvert<QDBusArgument>()) {
        entries = qdbus_cast<QList<PortalShortcutEntry>>(value.value<QDBusArgument>());
    } else {
        entries = value.value<QList<PortalShortcutEntry>>();
    }
    std::vector<BoundGlobalShortcut> bound;
    for (const PortalShortcutEntry& entry : entries) {
        // A property the desktop left out becomes an empty string, so an entry without a trigger
        // description is still reported.
        bound.push_back({entry.id, entry.properties.value(QStringLiteral("description")).toString(),
                         entry.properties.value(QStringLiteral("trigger_description")).toString()});
    }
    return bound;
}

} // namespace

// portal_ starts on an unconnected placeholder connection, and create() puts the real peer in its
// place. The list type is registered here, ahead of any call that carries shortcuts.
GlobalShortcutsPortalSession::GlobalShortcutsPortalSession(DesktopPortalFrontend& frontend,
                                                           ContinuousClock& clock, Config config,
                                                           Listener& listener)
    : frontend_(frontend)
    , clock_(clock)
    , config_(std::move(config))
    , listener_(listener)
    , portal_{QDBusConnection(QString()), QString()} {
    registerShortcutListType();
}

GlobalShortcutsPortalSession::~GlobalShortcutsPortalSession() {
    // The requests' handlers hold a plain `this`, so the requests go before the session is taken
    // down.
    pending_.reset();
    lists_.clear();
    closeAtPortal();
}

void GlobalShortcutsPortalSession::start(std::vector<GlobalShortcutRequest> shortcuts,
                                         StartCompletion done) {
    // Kept beyond the start: the same list goes into CreateSession, is compared with what the
    // desktop lists, and is sent again by bind() and changeShortcuts().
    shortcuts_ = std::move(shortcuts);
    startDone_ = std::move(done);
    frontend_.readInterface(
        DesktopPortalNames::globalShortcutsInterface,
        [session = QPointer(this)](const DesktopPortalFrontend::Interface& portal) {
            if (session) {
                session->create(portal);
            }
        });
}

void GlobalShortcutsPortalSession::create(const DesktopPortalFrontend::Interface& portal) {
    // No version means no portal to talk to. sessionPath_ is still empty at this point, so the
    // destructor has nothing to close.
    if (!portal.version) {
        finishStart({StartOutcome::notOffered, {}, QStringLiteral("no GlobalShortcuts portal")});
        return;
    }
    // Set before watchSession() and request(), which both work on portal_.
    portal_ = portal.peer;
    portalVersion_ = portal.version;
    // Subscribed before the session exists, so an early Closed is not missed.
    watchSession(portal_.sessionPath(config_.sessionHandleToken));
    request({DesktopPortalNames::globalShortcutsInterface,
             QStringLiteral("CreateSession"),
             {},
             {{QStringLiteral("session_handle_token"), config_.sessionHandleToken},
              {shortcutsKey, shortcutList(shortcuts_)}}},
            config_.requestTimeLimit,
            [this](const PortalResponse& response) { handleCreated(response); });
}

// Starts the next step in the single pending_ slot, dropping whatever request was there. Callers
// therefore start one only from the answer to the step before, or, as changeShortcuts() does,
// after checking that the slot is empty.
void GlobalShortcutsPortalSession::request(PortalRequest::Call call,
                                           ContinuousClock::Duration timeLimit,
                                           std::function<void(const PortalResponse&)> handler) {
    pending_ = std::make_unique<PortalRequest>(portal_, std::move(call), clock_, timeLimit,
                                               std::move(handler));
}

void GlobalShortcutsPortalSession::handleCreated(const PortalResponse& response) {
    switch (response.status) {
    case PortalResponse::Status::success:
        break;
    case PortalResponse::Status::cancelled:
    case PortalResponse::Status::endedOtherwise:
        finishStart({StartOutcome::refused, {}, response.describeFailure("CreateSession")});
        return;
    case PortalResponse::Status::callFailed:
    case PortalResponse::Status::timedOut:
        finishStart({StartOutcome::failed, {}, response.describeFailure("CreateSession")});
        return;
    }
    // From here on the portal holds a session, so closeAtPortal() has to send Close.
    created_ = true;
    const QString sessionPath = response.sessionHandle();
    // The path watched so far was worked out from the token; the one in the answer wins when it
    // differs. The old subscriptions are removed first, because unwatchSession() finds them
    // through sessionPath_, which watchSession() overwrites. An answer without a path keeps the
    // worked-out one.
    if (!sessionPath.isEmpty() && sessionPath != sessionPath_) {
        unwatchSession();
        watchSession(sessionPath);
    }
    request(listCall(), config_.requestTimeLimit,
            [this](const PortalResponse& response) { handleListed(response); });
}

PortalRequest::Call GlobalShortcutsPortalSession::listCall() const {
    return {DesktopPortalNames::globalShortcutsInterface,
            QStringLiteral("ListShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(sessionPath_))},
            {}};
}

void GlobalShortcutsPortalSession::handleListed(const PortalResponse& response) {
    // Moved to a local so that the request, and the handler running inside it, live until this
    // function returns, even if bind() fills the slot or the completion destroys the session. It
    // also leaves pending_ empty, without which changeShortcuts() would turn every later call
    // down.
    const std::unique_ptr<PortalRequest> finished = std::move(pending_);
    // A list that failed counts as empty: the shortcuts are bound.
    std::vector<BoundGlobalShortcut> listed;
    if (response.status == PortalResponse::Status::success) {
        listed = boundShortcutsIn(response.results.value(shortcutsKey));
    }
    // Compares ids only, not triggers or descriptions. Wanted {a, b} against listed {a} gives
    // false, and bind() then asks for both, not just b. Extra listed shortcuts do no harm and are
    // passed on in the result. With nothing wanted this is true, so the session counts as bound
    // without BindShortcuts.
    const bool listsEvery =
        std::all_of(shortcuts_.begin(), shortcuts_.end(), [&](const auto& wanted) {
            return std::any_of(listed.begin(), listed.end(),
                               [&](const auto& shortcut) { return shortcut.id == wanted.id; });
        });
    if (!listsEvery) {
        bind();
        return;
    }
    // Set before the completion runs, so that a completion calling listShortcuts() or
    // changeShortcuts() finds the session bound.
    bound_ = true;
    finishStart({StartOutcome::bound, std::move(listed), {}});
}

void GlobalShortcutsPortalSession::bind() {
    // No parent window: the program's windows never take the focus.
    request(
        {DesktopPortalNames::globalShortcutsInterface,
         QStringLiteral("BindShortcuts"),
         {QVariant::fromValue(QDBusObjectPath(sessionPath_)), shortcutList(shortcuts_), QString()},
         {}},
        config_.bindTimeLimit, [this](const PortalResponse& response) { handleBound(response); });
}

void GlobalShortcutsPortalSession::handleBound(const PortalResponse& response) {
    // As in handleListed(), the local keeps the running request alive and frees the slot.
    const std::unique_ptr<PortalRequest> finished = std::move(pending_);
    switch (response.status) {
    case PortalResponse::Status::success:
        break;
    case PortalResponse::Status::cancelled:
    case PortalResponse::Status::endedOtherwise:
        // Closed before the completion is told, since the completion may destroy the session. The
        // destructor then finds an empty path and sends no second Close.
        closeAtPortal();
        finishStart({StartOutcome::refused, {}, response.describeFailure("BindShortcuts"), true});
        return;
    case PortalResponse::Status::callFailed:
    case PortalResponse::Status::timedOut:
        closeAtPortal();
        finishStart({StartOutcome::failed, {}, response.describeFailure("BindShortcuts"), true});
        return;
    }
    bound_ = true;
    finishStart(
        {StartOutcome::bound, boundShortcutsIn(response.results.value(shortcutsKey)), {}, true});
}

void GlobalShortcutsPortalSession::finishStart(StartResult result) {
    // startDone_ is emptied before the call, so the completion runs at most once. Both the
    // function taken out and `result` live outside the object, so they survive a completion that
    // destroys the session. An empty startDone_ also tells handleClosed() that the start is over.
    if (startDone_) {
        std::exchange(startDone_, {})(result);
    }
}

void GlobalShortcutsPortalSession::listShortcuts(ListCompletion done) {
    if (!bound_) {
        done(std::nullopt);
        return;
    }
    // The handler has to know its own request, which does not exist until the handler has been
    // passed to it. The shared slot is created empty and filled once the request is in lists_.
    auto finished = std::make_shared<PortalRequest*>(nullptr);
    auto handler = [this, finished, done = std::move(done)](const PortalResponse& response) {
        // Taken out first: `done` may destroy the session.
        const auto found = std::find_if(lists_.begin(), lists_.end(), [&](const auto& request) {
            return request.get() == *finished;
        });
        // Owns the request until the handler returns: `done` is stored in that request's handler,
        // so erasing it outright would destroy the function about to be called.
        std::unique_ptr<PortalRequest> ended;
        if (found != lists_.end()) {
            ended = std::move(*found);
            lists_.erase(found);
        }
        if (response.status != PortalResponse::Status::success) {
            done(std::nullopt);
            return;
        }
        done(boundShortcutsIn(response.results.value(shortcutsKey)));
    };
    lists_.push_back(std::make_unique<PortalRequest>(portal_, listCall(), clock_,
                                                     config_.requestTimeLimit, std::move(handler)));
    *finished = lists_.back().get();
}

void GlobalShortcutsPortalSession::changeShortcuts(std::function<void(bool accepted)> done) {
    // pending_ is set while an earlier rebinding waits for its answer; a second one would replace
    // that request in the slot, so it is turned down at once.
    if (!bound_ || pending_) {
        done(false);
        return;
    }
    // Version 1 goes on to BindShortcuts below, version 2 and later take this branch.
    if (portalVersion_.value_or(0) >= firstConfiguringVersion) {
        QDBusMessage message = portal_.methodCall(DesktopPortalNames::globalShortcutsInterface,
                                                  QStringLiteral("ConfigureShortcuts"));
        message.setArguments(
            {QVariant::fromValue(QDBusObjectPath(sessionPath_)), QString(), QVariantMap()});
        // Both the watcher and the connection belong to this session, so if it is destroyed before
        // the reply, `done` is not called. The reply only says that the call was accepted; new
        // triggers arrive through the ShortcutsChanged signal.
        auto* watcher = new QDBusPendingCallWatcher(portal_.connection.asyncCall(message), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                    finished->deleteLater();
                    done(!QDBusPendingReply<>(*finished).isError());
                });
        return;
    }
    // Before ConfigureShortcuts, binding again is how a desktop shows its
    // choice of triggers.
    request(
        {DesktopPortalNames::globalShortcutsInterface,
         QStringLiteral("BindShortcuts"),
         {QVariant::fromValue(QDBusObjectPath(sessionPath_)), shortcutList(shortcuts_), QString()},
         {}},
        config_.bindTimeLimit, [this, done = std::move(done)](const PortalResponse& response) {
            // Holds the request, and with it the captured `done`, until the lambda returns. The
            // listener gets the new triggers first, so they are known by the time `done` runs. A
            // refusal leaves bound_ as it was, and the session goes on.
            const std::unique_ptr<PortalRequest> finished = std::move(pending_);
            const bool accepted = response.status == PortalResponse::Status::success;
            if (accepted) {
                listener_.shortcutsChanged(boundShortcutsIn(response.results.value(shortcutsKey)));
            }
            done(accepted);
        });
}

void GlobalShortcutsPortalSession::watchSession(const QString& path) {
    // Set first, as the Closed subscription below is made on this path. Closed comes from the
    // session's own object, whereas the other three signals come from the portal's common object
    // for any session and are told apart by their first argument. The slots are named by string,
    // so renaming one or changing its parameters shows up only at run time.
    sessionPath_ = path;
    QDBusConnection connection = portal_.connection;
    connection.connect(portal_.owner, sessionPath_, DesktopPortalNames::sessionInterface,
                       sessionClosedSignal, this, SLOT(handleClosed(QVariantMap)));
    const QString portalPath(DesktopPortalNames::objectPath);
    connection.connect(portal_.owner, portalPath, DesktopPortalNames::globalShortcutsInterface,
                       activatedSignal, this, SLOT(handleActivated(QDBusMessage)));
    connection.connect(portal_.owner, portalPath, DesktopPortalNames::globalShortcutsInterface,
                       deactivatedSignal, this, SLOT(handleDeactivated(QDBusMessage)));
    connection.connect(portal_.owner, portalPath, DesktopPortalNames::globalShortcutsInterface,
                       shortcutsChangedSignal, this, SLOT(handleShortcutsChanged(QDBusMessage)));
}

// Mirrors watchSession() argument for argument, since a D-Bus subscription is removed only by the
// same values it was made with. It must run while sessionPath_ still holds the watched path.
void GlobalShortcutsPortalSession::unwatchSession() {
    QDBusConnection connection = portal_.connection;
    connection.disconnect(portal_.owner, sessionPath_, DesktopPortalNames::sessionInterface,
                          sessionClosedSignal, this, SLOT(handleClosed(QVariantMap)));
    const QString portalPath(DesktopPortalNames::objectPath);
    connection.disconnect(portal_.owner, portalPath, DesktopPortalNames::globalShortcutsInterface,
                          activatedSignal, this, SLOT(handleActivated(QDBusMessage)));
    connection.disconnect(portal_.owner, portalPath, DesktopPortalNames::globalShortcutsInterface,
                          deactivatedSignal, this, SLOT(handleDeactivated(QDBusMessage)));
    connection.disconnect(portal_.owner, portalPath, DesktopPortalNames::globalShortcutsInterface,
                          shortcutsChangedSignal, this, SLOT(handleShortcutsChanged(QDBusMessage)));
}

void GlobalShortcutsPortalSession::closeAtPortal() {
    // An empty path means there was no session or it is already gone, which makes repeated calls
    // do nothing.
    if (sessionPath_.isEmpty()) {
        return;
    }
    unwatchSession();
    // A session that CreateSession did not confirm is only unwatched. send() does not wait for a
    // reply, so this can run from the destructor without blocking.
    if (created_) {
        portal_.connection.send(portal_.methodCall(
            sessionPath_, DesktopPortalNames::sessionInterface, QStringLiteral("Close")));
    }
    sessionPath_.clear();
    created_ = false;
    bound_ = false;
}

void GlobalShortcutsPortalSession::handleClosed(const QVariantMap& /*details*/) {
    unwatchSession();
    // The desktop has already ended the session; with the path cleared, the destructor sends no
    // Close for it.
    sessionPath_.clear();
    created_ = false;
    // Remembered because bound_ must be false before anyone is told, yet decides below whether the
    // listener hears of it. A close during the start goes to the completion instead, and one after
    // a start that failed goes to nobody.
    const bool wasBound = std::exchange(bound_, false);
    pending_.reset();
    lists_.clear();
    if (startDone_) {
        finishStart({StartOutcome::failed,
                     {},
                     QStringLiteral("the desktop closed the session while it started")});
        return;
    }
    if (wasBound) {
        // Last: the listener may destroy the session.
        listener_.sessionClosed();
    }
}

std::optional<std::pair<QString, std::uint64_t>>
GlobalShortcutsPortalSession::eventOfThisSession(const QDBusMessage& message) const {
    const QVariantList arguments = message.arguments();
    // The arguments are session path, shortcut id and timestamp, in that order, and the size check
    // guards the reads of all three. Signals that arrive before the session is bound are dropped
    // as well.
    if (!bound_ || arguments.size() < 3 ||
        PortalResponse::pathIn(arguments.at(0)) != sessionPath_) {
        return std::nullopt;
    }
    return std::pair(arguments.at(1).toString(), arguments.at(2).toULongLong());
}

void GlobalShortcutsPortalSession::handleActivated(const QDBusMessage& message) {
    if (const auto event = eventOfThisSession(message)) {
        listener_.shortcutActivated(event->first, event->second);
    }
}

void GlobalShortcutsPortalSession::handleDeactivated(const QDBusMessage& message) {
    if (const auto event = eventOfThisSession(message)) {
        listener_.shortcutDeactivated(event->first, event->second);
    }
}

void GlobalShortcutsPortalSession::handleShortcutsChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // Two arguments are enough here: the session path and the full list, which replaces what the
    // listener knew and does not add to it.
    if (!bound_ || arguments.size() < 2 ||
        PortalResponse::pathIn(arguments.at(0)) != sessionPath_) {
        return;
    }
    listener_.shortcutsChanged(boundShortcutsIn(arguments.at(1)));
}

} // namespace velmora
