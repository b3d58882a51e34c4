#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace velmora {

// Broadcasts named notices with a map of details to whoever listens, like a
// bulletin board: the poster does not know its readers. Listeners connect to
// notificationPosted and pick the names they care about. The composition
// root builds the program's one and hands it to posters and readers. Main
// thread only.
class NotificationCenter final : public QObject {
    Q_OBJECT

public:
    explicit NotificationCenter(QObject* parent = nullptr);

    // Tells every listener now, before returning.
    void post(const QString& name, const QVariantMap& userInfo = {});

Q_SIGNALS:
    void notificationPosted(const QString& name, const QVariantMap& userInfo);
};

} // namespace velmora
