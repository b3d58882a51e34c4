#pragma once

#include "BoundGlobalShortcut.h"
#include "DesktopPortalFrontend.h"
#include "PortalRequest.h"
#include "VelmoraCore/Contracts/Hotkeys/GlobalShortcutRequest.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDBusMessage;

namespace velmora {

// One session of the desktop's GlobalShortcuts portal: created under a
// session token that stays the same from run to run (the desktop keys the
// user's binding on it), with its shortcuts passed in CreateSession's
// options (the only place KDE Plasma 5.27 reads them, registering them
// there). Then the desktop's list of the session's shortcuts is read: when
// it holds every shortcut asked for (Plasma 5.27 at once, other desktops
// once the user bound them in an earlier run) the session is bound as it
// is; only otherwise is BindShortcuts called, which the desktop answers
// with a window of its own (Plasma 5.27 opens System Settings, Plasma 6 and
// GNOME ask in a dialog). Once bound, the desktop's Activated and
// Deactivated for this session reach the listener with the desktop's
// timestamps; those of any other session (another program's, or another
// session of this program) are ignored.
//
// A session or bind the desktop refuses ends start() with `refused`; the
// session is then closed, and so is a session the desktop closes later,
// which the listener hears once. Either way the session is done: the caller
// makes a new one, under the same token. Destroying the session closes it
// at the portal. Main thread only.
class GlobalShortcutsPortalSession final : public QObject {
    Q_OBJECT

public:
    enum class StartOutcome {
        bound,
        // The frontend has no GlobalShortcuts portal (or no frontend ran).
        notOffered,
        // The desktop refused the session, or the desktop or the user
        // declined the binding.
        refused,
        // A step failed or never answered, or the desktop closed the
        // session while it started.
        failed,
    };
    struct StartResult {
        StartOutcome outcome = StartOutcome::failed;
        // What the desktop bound, with its trigger descriptions.
        std::vector<BoundGlobalShortcut> shortcuts;
        // Which step failed and how, for the log.
        QString failure;
        // BindShortcuts was called: the desktop had not bound them all.
        bool askedToBind = false;

        bool operator==(const StartResult&) const = default;
    };
    using StartCompletion = std::function<void(const StartResult&)>;
    // The shortcuts as the desktop lists them; none when the list failed.
    using ListCompletion =
        std::function<void(const std::optional<std::vector<BoundGlobalShortcut>>&)>;

    struct Config {
        // The last element of the session's path; keep it the same across
        // runs. Letters, digits and '_' only.
        QString sessionHandleToken = QStringLiteral("dantrel_hotkeys");
        // CreateSession and ListShortcuts answer without the user.
        ContinuousClock::Duration requestTimeLimit = std::chrono::seconds(10);
        // BindShortcuts may wait for the user to answer the desktop's dialog.
        ContinuousClock::Duration bindTimeLimit = std::chrono::seconds(120);
    };

    // What the session reports once bound. Called from the event loop; a
    // listener may destroy the session from sessionClosed() only.
    class Listener {
    public:
        virtual ~Listener() = default;
        // The desktop's timestamps are milliseconds on a clock of its own.
        virtual void shortcutActivated(const QString& shortcutId, std::uint64_t timestampMs) = 0;
        virtual void shortcutDeactivated(const QString& shortcutId, std::uint64_t timestampMs) = 0;
        // The desktop changed the triggers (its own dialog, the user's
        // settings).
        virtual void shortcutsChanged(const std::vector<BoundGlobalShortcut>& shortcuts) = 0;
        // The desktop closed the bound session; nothing more comes from it.
        virtual void sessionClosed() = 0;
    };

    // `frontend` and `listener` must outlive the session.
    GlobalShortcutsPortalSession(DesktopPortalFrontend& frontend, ContinuousClock& clock,
                                 Config config, Listener& listener);
    ~GlobalShortcutsPortalSession() override;
    GlobalShortcutsPortalSession(const GlobalShortcutsPortalSession&) = delete;
    GlobalShortcutsPortalSession& operator=(const GlobalShortcutsPortalSession&) = delete;

    // Reads the portal, creates the session with `shortcuts`, and binds
    // those the desktop does not list; calls `done` once, from the event loop
    // (`done` may destroy the session). Called once.
    void start(std::vector<GlobalShortcutRequest> shortcuts, StartCompletion done);
    // Asks the desktop for the bound shortcuts and their triggers; `done`
    // gets none before the session is bound or when the list failed.
    void listShortcuts(ListCompletion done);
    // Lets the user change the triggers: from GlobalShortcuts version 2 on
    // the desktop's own dialog (ConfigureShortcuts; the new triggers come
    // through shortcutsChanged()), before that the shortcuts are bound
    // again. `done` says whether the desktop took the request.
    void changeShortcuts(std::function<void(bool accepted)> done);

    bool isBound() const { return bound_; }
    // The portal's GlobalShortcuts version; none before it was read.
    std::optional<std::uint32_t> portalVersion() const { return portalVersion_; }
    // The session's object path once created; empty before.
    const QString& sessionPath() const { return sessionPath_; }

private Q_SLOTS:
    void handleClosed(const QVariantMap& details);
    void handleActivated(const QDBusMessage& message);
    void handleDeactivated(const QDBusMessage& message);
    void handleShortcutsChanged(const QDBusMessage& message);

private:
    void create(const DesktopPortalFrontend::Interface& portal);
    void handleCreated(const PortalResponse& response);
    void handleListed(const PortalResponse& response);
    // ListShortcuts for this session.
    PortalRequest::Call listCall() const;
    void bind();
    void handleBound(const PortalResponse& response);
    void request(PortalRequest::Call call, ContinuousClock::Duration timeLimit,
                 std::function<void(const PortalResponse&)> handler);
    void finishStart(StartResult result);
    void watchSession(const QString& path);
    void unwatchSession();
    void closeAtPortal();
    // The shortcut id of an Activated or Deactivated for this session;
    // none for another session's.
    std::optional<std::pair<QString, std::uint64_t>>
    eventOfThisSession(const QDBusMessage& message) const;

    DesktopPortalFrontend& frontend_;
    ContinuousClock& clock_;
    const Config config_;
    Listener& listener_;
    DesktopPortalPeer portal_;
    std::optional<std::uint32_t> portalVersion_;
    std::vector<GlobalShortcutRequest> shortcuts_;
    StartCompletion startDone_;
    std::unique_ptr<PortalRequest> pending_;
    std::vector<std::unique_ptr<PortalRequest>> lists_;
    // The session's path while the portal may hold it.
    QString sessionPath_;
    bool created_ = false;
    bool bound_ = false;
};

} // namespace velmora
