/*
 * Plays a desktop file manager on the session bus, so that a test can see which items and folders
 * were asked for. The constructor opens a connection and registers the object at the path
 * FileManagerReveal uses; calls then arrive in `handleMessage`, which stores the first argument
 * and replies. `fileManagerDesktop` builds desktop actions around an environment the caller fills
 * in.
 */
#pragma once

#include "Velmora/Services/Desktop/FreedesktopActions.h"
#include "VelmoraCore/Platform/Desktop/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <memory>

namespace velmora::test {

// The desktop's file manager on the test session bus, on a connection of
// its own: it answers ShowItems and ShowFolders and records the addresses
// asked for.
class FakeFileManager final : public QDBusVirtualObject {
public:
    // connectToBus hands back the existing connection when a name is already in use, so the UUID
    // keeps two fakes from sharing one.
    FakeFileManager()
        : name_(QStringLiteral("dantrel-fake-file-manager-") +
                QUuid::createUuid().toString(QUuid::Id128))
        , connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)) {
        registered_ = connection_.isConnected() &&
                      connection_.registerVirtualObject(FileManagerReveal::objectPath, this,
                                                        QDBusConnection::SingleNode);
    }
    // Qt closes the connection once the last QDBusConnection for it is gone, which here is
    // `connection_`, destroyed right after this body.
    ~FakeFileManager() override {
        connection_.unregisterObject(FileManagerReveal::objectPath);
        QDBusConnection::disconnectFromBus(name_);
    }
    FakeFileManager(const FakeFileManager&) = delete;
    FakeFileManager& operator=(const FakeFileManager&) = delete;

    bool isRegistered() const { return registered_; }
    // The unique name the bus assigned, of the form ":1.42". The fake claims no well-known name,
    // so callers must address it by this one.
    QString serviceName() const { return connection_.baseService(); }
    const QList<QStringList>& shownItems() const { return shown_; }
    const QList<QStringList>& shownFolders() const { return shownFolders_; }

    // Returning false leaves the message to QtDBus, which answers the caller with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != FileManagerReveal::interfaceName) {
            return false;
        }
        if (message.member() == u"ShowItems") {
            // Without arguments, value(0) is an invalid QVariant and an empty list is recorded.
            shown_ << message.arguments().value(0).toStringList();
        } else if (message.member() == u"ShowFolders") {
            shownFolders_ << message.arguments().value(0).toStringList();
        } else {
            return false;
        }
        // Sent after recording, so a caller that has its reply can already find the call in the
        // lists.
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"org.freedesktop.FileManager1\">"
                              "<method name=\"ShowItems\"><arg type=\"as\" direction=\"in\"/>"
                              "<arg type=\"s\" direction=\"in\"/></method>"
                              "<method name=\"ShowFolders\"><arg type=\"as\" direction=\"in\"/>"
                              "<arg type=\"s\" direction=\"in\"/></method></interface>");
    }

private:
    // Must stay declared before `connection_`, whose initializer reads it.
    QString name_;
    QDBusConnection connection_;
    bool registered_ = false;
    QList<QStringList> shown_;
    QList<QStringList> shownFolders_;
};

// The session's desktop actions, asking the file manager `fileManager`
// names (and opening folders with its folder opener).
inline std::shared_ptr<const DesktopActions>
fileManagerDesktop(FileManagerReveal::Environment fileManager) {
    return std::make_shared<const FreedesktopActions>(
        FreedesktopActions::Environment{.fileManager = std::move(fileManager)});
}

} // namespace velmora::test
