#pragma once

#include "DesktopPortalPeer.h"
#include "KeysymChord.h"
#include "PortalRequest.h"
#include "RemoteDesktopKeyEventQueue.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// One RemoteDesktop portal session with a keyboard device: created, its
// keyboard selected, started (where the desktop may ask the user), then
// used for key events until the desktop closes it. Destroying it closes it
// at the portal, and closes any request still waiting there. Main thread
// only.
class RemoteDesktopPortalSession final : public QObject {
    Q_OBJECT

public:
    enum class StartOutcome {
        started,
        // The user cancelled the desktop's dialog, or granted no keyboard.
        refused,
        // A step failed (the portal's response 2 included: its backend
        // failed or went away) or never answered.
        failed,
    };
    struct StartResult {
        StartOutcome outcome = StartOutcome::failed;
        // What the portal gave to restore the permission next time.
        std::optional<QString> restoreToken;
        // Which step failed and how, for the log.
        QString failure;
    };
    struct Config {
        // The frontend's RemoteDesktop version; from 2 on the permission
        // can be kept and restored.
        std::uint32_t portalVersion = 1;
        // A token an earlier session got, offered from version 2 on.
        std::optional<QString> restoreToken;
        ContinuousClock::Duration requestTimeLimit;
        // Start may wait for the user to answer a dialog.
        ContinuousClock::Duration startTimeLimit;
    };
    using StartCompletion = std::function<void(const StartResult&)>;
    using SendCompletion = std::function<void(bool sent)>;

    RemoteDesktopPortalSession(DesktopPortalPeer portal, ContinuousClock& clock, Config config);
    ~RemoteDesktopPortalSession() override;
    RemoteDesktopPortalSession(const RemoteDesktopPortalSession&) = delete;
    RemoteDesktopPortalSession& operator=(const RemoteDesktopPortalSession&) = delete;

    // Creates the session, selects the keyboard and starts it; calls `done`
    // once, from the event loop. Called once.
    void start(StartCompletion done);
    // Sends the key events in order, after those of earlier sends, and
    // calls `done` once, from the event loop, with whether the portal took
    // every one; also when this session is destroyed meanwhile. Before the
    // session started, `done(false)` at once.
    void send(const std::vector<KeysymChord::KeyEvent>& events, SendCompletion done);

    bool isStarted() const { return started_; }

Q_SIGNALS:
    // Start went to the portal: the desktop may show the user its dialog
    // until the start ends.
    void startRequested();
    // The desktop closed the session after it started (a close while it
    // starts ends the start instead); it sends nothing more.
    void closed();

private Q_SLOTS:
    void handleClosed(const QVariantMap& details);

private:
    void watchClosed(const QString& path);
    void unwatchClosed();
    void handleCreated(const PortalResponse& response);
    void handleDevicesSelected(const PortalResponse& response);
    void handleStarted(const PortalResponse& response);
    void request(PortalRequest::Call call, ContinuousClock::Duration timeLimit,
                 void (RemoteDesktopPortalSession::*handler)(const PortalResponse&));
    void finishStart(StartResult result);
    QVariantMap deviceSelection() const;

    DesktopPortalPeer portal_;
    ContinuousClock& clock_;
    Config config_;
    StartCompletion startDone_;
    std::unique_ptr<PortalRequest> pending_;
    // Set once the session started.
    std::shared_ptr<RemoteDesktopKeyEventQueue> keyEvents_;
    // The session's path while the portal may hold it.
    QString sessionPath_;
    bool created_ = false;
    bool started_ = false;
};

} // namespace velmora
