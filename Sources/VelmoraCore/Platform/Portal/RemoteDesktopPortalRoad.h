#pragma once

#include "DesktopPortalFrontend.h"
#include "RemoteDesktopPortalSession.h"
#include "VelmoraCore/Contracts/Insertion/KeystrokeRoad.h"
#include "VelmoraCore/Contracts/Insertion/KeystrokeRoadPermission.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// How long the road waits for the portal.
struct RemoteDesktopPortalRoadConfig {
    // CreateSession and SelectDevices answer without the user.
    ContinuousClock::Duration requestTimeLimit = std::chrono::seconds(10);
    // Start may wait for the user to answer the desktop's dialog.
    ContinuousClock::Duration startTimeLimit = std::chrono::seconds(60);
    // A Start unanswered this long waits for the user: a permission the
    // desktop restores answers sooner, and is never said to wait.
    ContinuousClock::Duration dialogGrace = std::chrono::milliseconds(250);

    bool operator==(const RemoteDesktopPortalRoadConfig&) const = default;
};

// Sends the paste chord (and Return) to the focused window through the
// desktop's RemoteDesktop portal: the road of GNOME and KDE Wayland
// sessions. Only those keystrokes go this way, never text.
//
// One session with a keyboard device is started at the first send that
// needs it (the desktop may ask the user then) and reused for later sends;
// sends made while it starts are sent, in order, once it has started. From
// RemoteDesktop version 2 on (frontend 1.17) the permission is kept: the
// restore token the portal gives is stored through `RestoreTokenStore` and
// offered at the next session. When the desktop closes the session or the
// portal leaves the bus, the next send starts a new one.
//
// While the desktop's dialog is open (Start unanswered after the config's
// dialogGrace) the waiting sends hear `awaitingUser`, and so does a send
// made meanwhile.
//
// When the user cancels the dialog, the waiting sends answer `refused` and
// so does every later send, at once and without asking again, until
// allowAskingAgain(). A start that fails (the portal's response 2, its
// backend or the frontend gone, no answer in time) answers `failed`; the
// next send tries again. Main thread only.
class RemoteDesktopPortalRoad final : public QObject, public KeystrokeRoad {
    Q_OBJECT

public:
    // What the program tells the user before the desktop first asks.
    static inline const QString desktopWillAskMessage =
        QStringLiteral("the desktop will ask to let Dantrel type into other apps");

    // Keeps the portal's restore token between runs (the keyring). Either
    // function may be empty: nothing is then restored or kept.
    struct RestoreTokenStore {
        std::function<std::optional<QString>()> loadToken;
        std::function<void(const QString&)> saveToken;
    };

    // Reads the portal at once, so isOffered() soon knows, and again
    // whenever a frontend or backend joins or leaves the bus.
    RemoteDesktopPortalRoad(DesktopPortalFrontend& frontend, RestoreTokenStore tokens,
                            ContinuousClock& clock, RemoteDesktopPortalRoadConfig config = {},
                            QObject* parent = nullptr);
    // Closes the session; sends still waiting answer `failed`.
    ~RemoteDesktopPortalRoad() override;

    KeystrokeRoadKind kind() const override { return KeystrokeRoadKind::remoteDesktopPortal; }
    // Whether the portal's last reading offered RemoteDesktop; false before
    // the first reading ended. Still true after a refusal. Follows a portal
    // that comes or goes after launch.
    bool isOffered() const override;
    void send(SyntheticKeystroke keystroke, Completion done) override;

    // Lets the next send ask the desktop again after a refusal (the user
    // chose to in the settings).
    void allowAskingAgain();
    bool isRefused() const { return refused_; }
    // Where the desktop's permission stands now.
    KeystrokeRoadPermission permission() const;
    // Whether the desktop keeps the permission between runs (RemoteDesktop
    // version 2 on, frontend 1.17); false before the first reading.
    bool keepsPermission() const;

Q_SIGNALS:
    // Just before the first session starts without a stored permission, and
    // again at the first after the portal left the bus (its permission went
    // with it): the desktop is about to ask the user.
    void desktopWillAsk();
    // The desktop or the user refused a session; once per refusal.
    void refusedByDesktop();

private:
    struct QueuedKeystroke {
        SyntheticKeystroke keystroke;
        Completion done;
    };

    void readPortal();
    void startSession(const DesktopPortalFrontend::Interface& portal);
    void handleStarted(const RemoteDesktopPortalSession::StartResult& result);
    void handleStartRequested();
    void handleDialogShown();
    void failStart();
    void sendQueued();
    void handleSendFailed(const RemoteDesktopPortalSession* session);
    void answerQueued(Outcome outcome);
    void retireSession();

    DesktopPortalFrontend& frontend_;
    RestoreTokenStore tokens_;
    ContinuousClock& clock_;
    RemoteDesktopPortalRoadConfig config_;
    std::unique_ptr<RemoteDesktopPortalSession> session_;
    bool readingPortal_ = false;
    bool refused_ = false;
    // The desktop's dialog may be open.
    bool asking_ = false;
    // The last start failed, and none has begun since.
    bool failed_ = false;
    // A started session's permission the desktop keeps (a restore token).
    bool permissionKept_ = false;
    bool announcedAsking_ = false;
    DelayedMainActorTask::Handle dialogGrace_;
    std::deque<QueuedKeystroke> queued_;
};

} // namespace velmora
