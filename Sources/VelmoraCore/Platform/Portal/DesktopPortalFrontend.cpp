/*
 * Answers which portal interfaces the frontend offers by running a small state machine over
 * asynchronous D-Bus calls. The first readInterface starts an introduction: the registry's version
 * is read, the app id is registered if the registry answered, and only then is the version of each
 * waiting interface read. Callers queue per interface in waiting_, and settle answers them
 * together. Replies carry the generation they were asked in, and one from an earlier generation is
 * dropped. Owner changes on the bus clear the cached versions and are passed on as instanceLeft
 * and instanceAppeared.
 */
#include "DesktopPortalFrontend.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <memory>
#include <utility>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(lcDesktopPortal, "com.dantrel.DesktopPortal")

// Whether a message came from a bus peer rather than from the bus itself
// (no such service) or from the local library (no reply in time).
bool sentByPeer(const QDBusMessage& message) {
    // Peers send under a unique name such as :1.23; the bus signs as org.freedesktop.DBus, which
    // fails this test.
    return message.service().startsWith(u':');
}

// How long a backend may take to close a leftover session.
constexpr int leftoverCloseTimeLimitMs = 2'000;

} // namespace

DesktopPortalFrontend::DesktopPortalFrontend(QDBusConnection connection, QString applicationId,
                                             QString serviceName, QString backendNamespace,
                                             QObject* parent)
    : QObject(parent)
    , connection_(std::move(connection))
    , applicationId_(std::move(applicationId))
    , serviceName_(std::move(serviceName))
    , backendNamespace_(std::move(backendNamespace))
    , ownerWatcher_(serviceName_, connection_, QDBusServiceWatcher::WatchForOwnerChange)
    // Every name in the namespace, the namespace's own name included.
    , backendWatcher_(backendNamespace_ + u'*', connection_,
                      QDBusServiceWatcher::WatchForOwnerChange) {
    connect(&ownerWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &DesktopPortalFrontend::handleOwnerChanged);
    connect(&backendWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &DesktopPortalFrontend::handleBackendOwnerChanged);
}

DesktopPortalFrontend::~DesktopPortalFrontend() = default;

void DesktopPortalFrontend::readInterface(const QString& interface, InterfaceCompletion done) {
    if (phase_ == Phase::introduced) {
        const auto known = versions_.find(interface);
        // A cached none counts as known too, so an interface that is not offered is not asked for
        // again.
        if (known != versions_.end()) {
            done(Interface{peer(), known->second});
            return;
        }
    }
    std::vector<InterfaceCompletion>& waiters = waiting_[interface];
    waiters.push_back(std::move(done));
    // While introducing, queuing is enough, since finishIntroduction reads every interface in
    // waiting_. Once introduced, only the first waiter sends a query: a second caller finds size 2
    // and shares the answer.
    if (phase_ == Phase::unread) {
        introduce();
    } else if (phase_ == Phase::introduced && waiters.size() == 1) {
        readVersion(interface);
    }
}

std::optional<DesktopPortalFrontend::Interface>
DesktopPortalFrontend::lastReading(const QString& interface) const {
    const auto reading = lastReadings_.find(interface);
    if (reading == lastReadings_.end()) {
        return std::nullopt;
    }
    return reading->second;
}

// Works in two rounds: it lists the names on the bus, then sends Close to the backends without
// waiting in between and counts the answers down.
void DesktopPortalFrontend::closeLeftoverSession(const QString& sessionPath,
                                                 std::function<void()> done) {
    if (sessionPath.isEmpty()) {
        done();
        return;
    }
    const QDBusMessage listNames = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    auto* listed = new QDBusPendingCallWatcher(
        connection_.asyncCall(listNames, leftoverCloseTimeLimitMs), this);
    connect(listed, &QDBusPendingCallWatcher::finished, this,
            [this, sessionPath, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QStringList> names = *finished;
                QStringList backends;
                // An error while listing counts as no backends, so done still runs.
                for (const QString& name : names.isError() ? QStringList() : names.value()) {
                    if (name.startsWith(backendNamespace_)) {
                        backends.append(name);
                    }
                }
                if (backends.isEmpty()) {
                    done();
                    return;
                }
                // The count is set in full before any reply can arrive and is shared by the
                // handlers. With two backends it goes from 2 to 1 to 0, and done runs at 0; a
                // refusal or a timeout counts like a success.
                auto waiting = std::make_shared<qsizetype>(backends.size());
                for (const QString& backend : backends) {
                    const QDBusMessage close = QDBusMessage::createMethodCall(
                        backend, sessionPath, DesktopPortalNames::implSessionInterface,
                        QStringLiteral("Close"));
                    auto* closing = new QDBusPendingCallWatcher(
                        connection_.asyncCall(close, leftoverCloseTimeLimitMs), this);
                    connect(closing, &QDBusPendingCallWatcher::finished, this,
                            [waiting, done](QDBusPendingCallWatcher* closed) {
                                closed->deleteLater();
                                if (--*waiting == 0) {
                                    done();
                                }
                            });
                }
            });
}

DesktopPortalPeer DesktopPortalFrontend::peer() const {
    return DesktopPortalPeer{connection_, owner_};
}

QDBusMessage DesktopPortalFrontend::versionQuery(const QString& interface) const {
    // Addressed by the well-known name while no instance is known, which
    // starts the frontend where the bus can.
    QDBusMessage query = QDBusMessage::createMethodCall(
        owner_.isEmpty() ? serviceName_ : owner_, DesktopPortalNames::objectPath,
        DesktopPortalNames::propertiesInterface, QStringLiteral("Get"));
    query << interface << QStringLiteral("version");
    return query;
}

// The registry's presence is read before anything else: a property read
// does not fix the caller's app id, a portal method call would.
void DesktopPortalFrontend::introduce() {
    // Set before the call, so readings asked for meanwhile queue instead of starting a second
    // introduction.
    phase_ = Phase::introducing;
    const std::uint64_t generation = ++generation_;
    auto* watcher = new QDBusPendingCallWatcher(
        connection_.asyncCall(versionQuery(DesktopPortalNames::registryInterface)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* finished) {
                handleRegistryVersion(finished, generation);
            });
}

void DesktopPortalFrontend::handleRegistryVersion(QDBusPendingCallWatcher* watcher,
                                                  std::uint64_t generation) {
    watcher->deleteLater();
    // The state now belongs to a later generation, and this old answer must not change it.
    if (generation != generation_) {
        return;
    }
    const QDBusMessage reply = watcher->reply();
    if (!sentByPeer(reply)) {
        // No frontend on this bus: nothing is offered.
        phase_ = Phase::unread;
        // Copies the keys first, because settle erases entries from waiting_ and would break a
        // loop over it. The phase is already unread, so a completion that reads again can start a
        // new introduction.
        std::vector<QString> interfaces;
        for (const auto& [interface, waiters] : waiting_) {
            interfaces.push_back(interface);
        }
        for (const QString& interface : interfaces) {
            settle(interface, std::nullopt);
        }
        return;
    }
    // The sender's unique name pins later calls to this instance and lets handleOwnerChanged
    // recognise its leaving.
    owner_ = reply.service();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        finishIntroduction(); // a frontend before 1.19.4
        return;
    }
    QDBusMessage registration =
        peer().methodCall(DesktopPortalNames::registryInterface, QStringLiteral("Register"));
    registration << applicationId_ << QVariantMap();
    auto* registered = new QDBusPendingCallWatcher(connection_.asyncCall(registration), this);
    connect(registered, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* finished) {
                handleRegistered(finished, generation);
            });
}

void DesktopPortalFrontend::handleRegistered(QDBusPendingCallWatcher* watcher,
                                             std::uint64_t generation) {
    watcher->deleteLater();
    if (generation != generation_) {
        return;
    }
    // A refusal is kept and logged but does not stop the introduction; the interfaces are still
    // read.
    if (watcher->isError()) {
        registrationError_ = watcher->error().message();
        qCWarning(lcDesktopPortal) << "The desktop portal did not register the app id"
                                   << applicationId_ << ":" << *registrationError_;
    }
    finishIntroduction();
}

void DesktopPortalFrontend::finishIntroduction() {
    phase_ = Phase::introduced;
    // readVersion only sends calls, and their answers come through the event loop, so waiting_
    // does not change during this loop.
    for (const auto& [interface, waiters] : waiting_) {
        readVersion(interface);
    }
}

void DesktopPortalFrontend::readVersion(const QString& interface) {
    const std::uint64_t generation = generation_;
    auto* watcher =
        new QDBusPendingCallWatcher(connection_.asyncCall(versionQuery(interface)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, interface, generation](QDBusPendingCallWatcher* finished) {
                handleVersion(interface, finished, generation);
            });
}

void DesktopPortalFrontend::handleVersion(const QString& interface,
                                          QDBusPendingCallWatcher* watcher,
                                          std::uint64_t generation) {
    watcher->deleteLater();
    if (generation != generation_) {
        return;
    }
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    bool isNumber = false;
    // isNumber stays false both for an error reply and for a value that does not convert, so
    // either ends as none rather than as version 0.
    const std::uint32_t version = reply.isError() ? 0U : reply.value().variant().toUInt(&isNumber);
    // "No such interface": the frontend has no backend for it.
    settle(interface, isNumber ? std::optional(version) : std::nullopt);
}

void DesktopPortalFrontend::settle(const QString& interface, std::optional<std::uint32_t> version) {
    // With no instance known, the answer goes to the callers and lastReadings_ but not into the
    // cache, so the next reading asks again.
    if (!owner_.isEmpty()) {
        versions_.insert_or_assign(interface, version);
    }
    const Interface reading{peer(), version};
    lastReadings_.insert_or_assign(interface, reading);
    const auto waiting = waiting_.find(interface);
    if (waiting == waiting_.end()) {
        return;
    }
    // Taken out of waiting_ before any completion runs, so one that reads the same interface again
    // cannot change the list being walked.
    const std::vector<InterfaceCompletion> waiters = std::move(waiting->second);
    waiting_.erase(waiting);
    for (const InterfaceCompletion& done : waiters) {
        done(reading);
    }
}

void DesktopPortalFrontend::handleOwnerChanged(const QString& /*name*/, const QString& oldOwner,
                                               const QString& newOwner) {
    // Acts only on the departure of the instance that was read; a first owner appearing leaves the
    // state alone.
    if (!owner_.isEmpty() && oldOwner == owner_) {
        owner_.clear();
        versions_.clear();
        registrationError_.reset();
        // Makes answers still due from the old instance stale. Callers left in waiting_ would then
        // get none, so a new introduction is started for them.
        ++generation_;
        phase_ = Phase::unread;
        if (!waiting_.empty()) {
            introduce();
        }
        Q_EMIT instanceLeft();
    }
    // When the instance read was :1.5, a hand-over to :1.9 emits both signals, instanceLeft first.
    if (!newOwner.isEmpty()) {
        Q_EMIT instanceAppeared();
    }
}

// The frontend instance stays (registered once), but what it offers is read
// again.
void DesktopPortalFrontend::handleBackendOwnerChanged(const QString& name, const QString& oldOwner,
                                                      const QString& newOwner) {
    qCInfo(lcDesktopPortal) << "The desktop portal backend" << name
                            << (newOwner.isEmpty() ? "left the bus" : "is on the bus");
    // Phase and owner_ stay, so the next readInterface sends only a version query and no second
    // registration.
    versions_.clear();
    if (!oldOwner.isEmpty()) {
        Q_EMIT instanceLeft();
    }
    if (!newOwner.isEmpty()) {
        Q_EMIT instanceAppeared();
    }
}

} // namespace velmora
