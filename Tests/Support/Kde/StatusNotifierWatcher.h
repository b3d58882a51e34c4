#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>

namespace dantrel::test {

// The panel's system tray as applications see it on a Plasma session: the
// StatusNotifierWatcher, with a host registered, on the session bus of the
// connection it is given. Registered items are noted; nothing is drawn.
class StatusNotifierWatcher final : public QDBusVirtualObject {
public:
    explicit StatusNotifierWatcher(QDBusConnection connection);
    ~StatusNotifierWatcher() override;
    StatusNotifierWatcher(const StatusNotifierWatcher&) = delete;
    StatusNotifierWatcher& operator=(const StatusNotifierWatcher&) = delete;

    bool isRegistered() const { return registered_; }
    const QStringList& items() const { return items_; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    QVariant property(const QString& name) const;

    QDBusConnection connection_;
    QStringList items_;
    bool registered_ = false;
};

} // namespace dantrel::test
