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
// with the shortcuts it carried. A bind is granted with each shortcut's
// preferred trigger as its trigger description (or a description the test
// set), unless told to refuse or to cancel. The test emits Activated,
// Deactivated and ShortcutsChanged for a session as the desktop would, and
// closes sessions. It lives on a connection of its own and answers from the
// main thread's event loop.
class FakeGlobalShortcutsBackend final : public QDBusVirtualObject {
public:
    enum class BindAnswer { bind, refuse, cancel };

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

    void answerBindWith(BindAnswer answer) { bindAnswer_ = answer; }
    // The trigger description a later bind gives the shortcut `id`.
    void describeTrigger(const QString& id, const QString& description) {
        triggerDescriptions_[id] = description;
    }

    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> callsOf(const QString& method) const;
    const QStringList& closedSessions() const { return closedSessions_; }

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
    void emitShortcutSignal(const QString& name, const QString& sessionPath,
                            const QString& shortcutId, std::uint64_t timestampMs);

    QDBusConnection connection_;
    bool onBus_ = false;
    BindAnswer bindAnswer_ = BindAnswer::bind;
    std::map<QString, QString> triggerDescriptions_;
    std::vector<Call> calls_;
    // What each session has bound.
    std::map<QString, std::vector<Shortcut>> bound_;
    QStringList closedSessions_;
};

} // namespace velmora::test
