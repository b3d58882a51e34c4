/*
 * Builds the ways a paste can reach another application and answers questions about them from one
 * ordered list of roads. The constructor fills that list, X11 first, then on a Wayland session the
 * virtual keyboard and the portal, and gives it to the chooser, so the chooser and the queries
 * start from the same order. The Wayland objects share one connection; when it drops, a queued
 * call either reconnects and rejoins the seat or reports the loss through the registered callback.
 * The queries ask the roads again on every call, so their answers can change during a session.
 */
#include "DesktopInputServices.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"
#include "VelmoraCore/Platform/Desktop/AtSpiActiveApplicationWorker.h"
#include "VelmoraCore/Platform/Desktop/SecretServiceKeychain.h"
#include "VelmoraCore/Platform/Portal/DesktopPortalFrontend.h"
#include "VelmoraCore/Platform/Portal/RemoteDesktopPortalRoad.h"
#include "VelmoraCore/Platform/Wayland/WaylandActiveToplevelReader.h"
#include "VelmoraCore/Platform/Wayland/WaylandConnection.h"
#include "VelmoraCore/Platform/Wayland/WaylandDataControlPasteboard.h"
#include "VelmoraCore/Platform/Wayland/WaylandVirtualKeyboardRoad.h"
#include "VelmoraCore/Platform/X11/X11KeystrokeRoad.h"
#include "VelmoraCore/Platform/X11/X11TargetWindows.h"
#include "VelmoraCore/Text/Insertion/KeystrokeRoadChooser.h"

#include <QDBusConnection>
#include <QLoggingCategory>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(waylandLog, "com.dantrel.Wayland")
Q_LOGGING_CATEGORY(desktopInputLog, "com.dantrel.DesktopInput")

// Where the portal's restore token is kept in the keyring.
const KeychainClient::Query restoreTokenItem{QStringLiteral("com.dantrel.direct.remote-desktop"),
                                             QStringLiteral("restore-token")};

RemoteDesktopPortalRoad::RestoreTokenStore tokenStore(KeychainClient keychain) {
    // Both functions capture their own copy of the client, so the store does not depend on this
    // function's parameter after it returns.
    return {
        [keychain]() -> std::optional<QString> {
            std::optional<QByteArray> secret;
            // A failed lookup and a successful one that brought no data both count as having no
            // token.
            if (keychain.copyMatching(restoreTokenItem, secret) != KeychainClient::success ||
                !secret) {
                return std::nullopt;
            }
            return QString::fromUtf8(*secret);
        },
        [keychain](const QString& token) {
            if (keychain.add(restoreTokenItem, token.toUtf8()) != KeychainClient::success) {
                qCWarning(desktopInputLog)
                    << "The desktop's permission to type could not be kept in the keyring; "
                       "the desktop will ask again next time";
            }
        },
    };
}

} // namespace

DesktopInputServices::DesktopInputServices(Environment environment)
    : waylandSession_(environment.waylandSession)
    , targetWindows_(std::make_shared<X11TargetWindows>()) {
    ContinuousClock& clock =
        environment.clock != nullptr ? *environment.clock : ContinuousClock::shared();
    roads_.push_back(std::make_shared<X11KeystrokeRoad>());
    // Stays in use on X11, and on Wayland unless data-control is offered below; nothing replaces
    // an empty one.
    pasteboard_ = environment.fallbackPasteboard;
    if (waylandSession_) {
        wayland_ = std::make_shared<WaylandConnection>(waylandLog());
        // A compositor that ended the connection (restarted, or refused a
        // request) is asked again what it offers.
        QObject::connect(
            wayland_.get(), &WaylandConnection::disconnected, wayland_.get(),
            [this] { reconnectOrGiveUp(); }, Qt::QueuedConnection);
        // Made before the virtual keyboard, which takes this reader as an argument.
        toplevels_ = std::make_shared<WaylandActiveToplevelReader>(wayland_, waylandLog());
        virtualKeyboard_ = std::make_shared<WaylandVirtualKeyboardRoad>(
            wayland_, clock, waylandLog(), WaylandKeymap::pasteKeys(), toplevels_);
        roads_.push_back(virtualKeyboard_);
        // The portal road is given a reference to this frontend, so the frontend comes first. The
        // member order also drops this object's hold on the road before the frontend is destroyed.
        portal_ = std::make_unique<DesktopPortalFrontend>(QDBusConnection::sessionBus(),
                                                          AppBranding::desktopApplicationId);
        portalRoad_ = std::make_shared<RemoteDesktopPortalRoad>(
            *portal_, tokenStore(environment.keychain.value_or(SecretServiceKeychain::client())),
            clock);
        roads_.push_back(portalRoad_);
        auto dataControl = std::make_shared<WaylandDataControlPasteboard>(wayland_, waylandLog());
        // Decided once, at construction: reconnectOrGiveUp() does not change the clipboard.
        if (dataControl->isOffered()) {
            pasteboard_ = std::move(dataControl);
        } else {
            qCInfo(desktopInputLog)
                << "The compositor offers no data-control clipboard; the X11 clipboard is used";
        }
        accessibleApplications_ =
            std::make_unique<AtSpiActiveApplicationWorker>(QDBusConnection::sessionBus());
    }
    // Comes after the last push_back so that the chooser receives the full list: one road on X11,
    // three on Wayland.
    chooser_ = std::make_shared<KeystrokeRoadChooser>(roads_);
}

// Defined here because the header only forward-declares the types its unique_ptr members own, and
// deleting them needs the complete types.
DesktopInputServices::~DesktopInputServices() = default;

// The first offered road wins. With XTest and the portal offered on Wayland but no virtual
// keyboard, XTest is skipped, the keyboard is passed over and the portal is returned.
std::optional<KeystrokeRoadKind> DesktopInputServices::roadInUse() const {
    for (const std::shared_ptr<KeystrokeRoad>& road : roads_) {
        // On a Wayland session XTest reaches only Xwayland's windows.
        if (waylandSession_ && road->kind() == KeystrokeRoadKind::x11Keystrokes) {
            continue;
        }
        if (road->isOffered()) {
            return road->kind();
        }
    }
    return std::nullopt;
}

PasteIntoOtherApps::Status DesktopInputServices::pasteStatus() const {
    const std::optional<KeystrokeRoadKind> road = roadInUse();
    // Guards portalRoad_, which is null on an X11 session. Without a road the permission still
    // reads as allowed, so a caller has to look at the road as well.
    const bool portal = road == KeystrokeRoadKind::remoteDesktopPortal;
    return {road, waylandSession_,
            portal ? portalRoad_->permission() : KeystrokeRoadPermission::allowed,
            portal && portalRoad_->keepsPermission()};
}

// Counts XTest on Wayland too, so this can be true while roadInUse() returns none.
bool DesktopInputServices::canType() const {
    for (const std::shared_ptr<KeystrokeRoad>& road : roads_) {
        if (road->isOffered()) {
            return true;
        }
    }
    return false;
}

void DesktopInputServices::whenCompositorGone(std::function<void()> gone) {
    compositorGone_ = std::move(gone);
}

void DesktopInputServices::reconnectOrGiveUp() {
    if (wayland_->reconnect()) {
        // The keyboard joined the seat over the connection that ended, so it has to join again
        // over the new one.
        virtualKeyboard_->joinSeat();
        return;
    }
    // A reconnect that failed for another reason ends quietly here; only a missing compositor
    // reaches the callback.
    if (!wayland_->foundNoCompositor() || !compositorGone_) {
        return;
    }
    qCWarning(desktopInputLog) << "The Wayland compositor is gone";
    compositorGone_();
}

std::optional<ActiveWindowInfo> DesktopInputServices::activeWaylandWindow() const {
    // Where the list is offered its answer is final: an empty one does not lead on to the
    // accessibility bus.
    if (toplevels_ && toplevels_->isOffered()) {
        return toplevels_->activeWindow();
    }
    // KWin and mutter list no windows to their clients; the accessibility
    // bus may still say whose window is active.
    return accessibleApplications_ ? accessibleApplications_->activeWindow() : std::nullopt;
}

} // namespace velmora
