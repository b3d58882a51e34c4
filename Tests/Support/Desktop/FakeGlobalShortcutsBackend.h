#pragma once

#include "PrivatePortalBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <map>
#include <vector>

namespace velmora::test {

// A GlobalShortcuts portal backend (org.freedesktop.impl.portal.GlobalShortcuts)
// for the real frontend on a PrivatePortalBus: it answers the frontend's
// CreateSession, BindShortcuts and ListShortcuts, the Request and Session
// objects' Close, and the property `version`, and writes down every call
// with the shortcuts it carried.
//
// Like a desktop it keeps what was bound under each session token across
// sessions and restarts (as KDE's and GNOME's settings do), and a new
// session under that token lists it. Two desktops' ways are played: one
// that asks in a dialog at every BindShortcuts (Plasma 6, GNOME 48; counted
// by dialogsShown()) and reads nothing from CreateSession, and one that
// registers CreateSession's `shortcuts` at once and opens its settings
// window at every BindShortcuts (Plasma 5.27, which takes the focus;
// counted by settingsOpened()). A bind is granted with each shortcut's
// preferred trigger as its trigger description (or a description the test
// set), unless told to refuse or to cancel; a CreateSession is refused when
// told. The test emits Activated, Deactivated and ShortcutsChanged for a
// session as the desktop would, closes sessions, and restarts the backend
// (its bus name goes and comes back; its sessions are forgotten without a
// Closed). It lives on a connection of its own and answers from the main
// thread's event loop.
class FakeGlobalShortcutsBackend final : public QDBusVirtualObject {
public:
    enum class BindAnswer { bind, refuse, cancel };
    enum class Desktop {
        // BindShortcuts shows a dialog; CreateSession's shortcuts are not read.
        asksInDialog,
        // CreateSession registers its shortcuts; BindShortcuts opens the
        // desktop's settings.
        opensSettings,
    };

    // One shortcut of a call: its id and properties.
    struct Shortcut {
        QString id;
        QVariantMap properties;
    };
    struct Call {
        QString method;
        QString sessionPath;
        QVariantMap options;
        std::vector<Shortcut> shortcuts;
    };

    explicit FakeGlobalShortcutsBackend(const PrivatePortalBus& bus);
    ~FakeGlobalShortcutsBackend() override;
    FakeGlobalShortcutsBackend(const FakeGlobalShortcutsBackend&) = delete;
    FakeGlobalShortcutsBackend& operator=(const FakeGlobalShortcutsBackend&) = delete;

    bool isOnBus() const { return onBus_; }

    void behaveAs(Desktop desktop) { desktop_ = desktop; }
    void answerBindWith(BindAnswer answer) { bindAnswer_ = answer; }
    void refuseSessions(bool refuse) { refusesSessions_ = refuse; }
    // As xdg-desktop-portal-kde: a session whose frontend died without
    // closing it stays at its path, and a CreateSession there is refused
    // until something closes it at the backend.
    void refuseSessionsAtHeldPaths(bool refuse) { refusesHeldPaths_ = refuse; }
    // The trigger description a later bind gives the shortcut `id`.
    void describeTrigger(const QString& id, const QString& description) {
        triggerDescriptions_[id] = description;
    }

    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> callsOf(const QString& method) const;
    const QStringList& closedSessions() const { return closedSessions_; }
    int dialogsShown() const { return dialogsShown_; }
    int settingsOpened() const { return settingsOpened_; }
    // What is bound under a session token, as a new session would list it.
    std::vector<Shortcut> registeredUnder(const QString& token) const;

    // Leaves the bus and comes back as a restarted backend does: the
    // sessions are forgotten, none says Closed, the bindings stay. Returns
    // whether the name came back.
    bool restart();
    void emitActivated(const QString& sessionPath, const QString& shortcutId,
                       std::uint64_t timestampMs);
    void emitDeactivated(const QString& sessionPath, const QString& shortcutId,
                         std::uint64_t timestampMs);
    void emitShortcutsChanged(const QString& sessionPath, const std::vector<Shortcut>& shortcuts);
    // As when the desktop ends the session: its Session object says Closed.
    void closeSession(const QString& sessionPath);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    void answerProperties(const QDBusMessage& message, const QDBusConnection& connection) const;
    void answerPortalMethod(const QDBusMessage& message, const QDBusConnection& connection);
    std::vector<Shortcut> boundFrom(const std::vector<Shortcut>& requested) const;
    void createSession(const Call& call);
    void showBindWindow();
    void emitShortcutSignal(const QString& name, const QString& sessionPath,
                            const QString& shortcutId, std::uint64_t timestampMs);

    QDBusConnection connection_;
    bool onBus_ = false;
    QString busName_;
    Desktop desktop_ = Desktop::asksInDialog;
    BindAnswer bindAnswer_ = BindAnswer::bind;
    bool refusesSessions_ = false;
    bool refusesHeldPaths_ = false;
    std::map<QString, QString> triggerDescriptions_;
    std::vector<Call> calls_;
    // What each live session lists.
    std::map<QString, std::vector<Shortcut>> bound_;
    // What is bound under each session token, kept across sessions.
    std::map<QString, std::vector<Shortcut>> registered_;
    QStringList closedSessions_;
    int dialogsShown_ = 0;
    int settingsOpened_ = 0;
};

} // namespace velmora::test
