#pragma once

#include "DesktopPortalFrontend.h"
#include "RemoteDesktopPortalSession.h"
#include "VelmoraCore/Contracts/Insertion/KeystrokeRoad.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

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
// When the desktop or the user refuses, the waiting sends answer `refused`
// and so does every later send, at once and without asking again, until
// allowAskingAgain(). Main thread only.
class RemoteDesktopPortalRoad final : public QObject, public KeystrokeRoad {
    Q_OBJECT

public:
    // What the program tells the user before the desktop first asks.
    static inline const QString desktopWillAskMessage =
        QStringLiteral("the desktop will ask to let Dantrel type into other apps");
    // What the program tells the user, once, after the desktop refused.
    static inline const QString refusedMessage =
        QStringLiteral("Your desktop did not let Dantrel type into other apps: the text is on the "
                       "clipboard, press Ctrl+V");

    // Keeps the portal's restore token between runs (the keyring). Either
    // function may be empty: nothing is then restored or kept.
    struct RestoreTokenStore {
        std::function<std::optional<QString>()> loadToken;
        std::function<void(const QString&)> saveToken;
    };

    // Reads the portal at once, so isOffered() soon knows.
    RemoteDesktopPortalRoad(DesktopPortalFrontend& frontend, RestoreTokenStore tokens,
                            ContinuousClock& clock, RemoteDesktopPortalRoadConfig config = {},
                            QObject* parent = nullptr);
    // Closes the session; sends still waiting answer `failed`.
    ~RemoteDesktopPortalRoad() override;

    KeystrokeRoadKind kind() const override { return KeystrokeRoadKind::remoteDesktopPortal; }
    // Whether the portal's last reading offered RemoteDesktop; false before
    // the first reading ended. Still true after a refusal.
    bool isOffered() const override;
    void send(SyntheticKeystroke keystroke, Completion done) override;

    // Lets the next send ask the desktop again after a refusal (the user
    // chose to in the settings).
    void allowAskingAgain();
    bool isRefused() const { return refused_; }

Q_SIGNALS:
    // Once per run, just before the first session starts without a stored
    // permission: the desktop is about to ask the user.
    void desktopWillAsk();
    // The desktop or the user refused a session; once per refusal.
    void refusedByDesktop();

private:
    struct QueuedKeystroke {
        SyntheticKeystroke keystroke;
        Completion done;
    };

    void startSession(const DesktopPortalFrontend::Interface& portal);
    void handleStarted(const RemoteDesktopPortalSession::StartResult& result);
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
    bool announcedAsking_ = false;
    std::deque<QueuedKeystroke> queued_;
};

} // namespace velmora
