/*
 * Asks the settings portal for one value with a blocking call and reduces the answer to true,
 * false or none. fromReply() does the decoding apart from the bus, so it works on any reply
 * message.
 */
#include "DesktopAnimationSetting.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(lcDesktopAnimation, "com.dantrel.DesktopAnimationSetting")

constexpr int answerTimeoutMilliseconds = 500;

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value) {
    // Peels one layer per turn: a boolean inside two variants takes two turns, a bare boolean
    // none.
    while (value.canConvert<QDBusVariant>() &&
           value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

std::optional<bool> DesktopAnimationSetting::enableAnimations(const QDBusConnection& connection) {
    if (!connection.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    // Holds up the calling thread for at most 500 ms. A timeout arrives as an error message, which
    // fromReply() turns into none.
    const QDBusMessage reply =
        QDBusConnection(connection).call(call, QDBus::Block, answerTimeoutMilliseconds);
    const std::optional<bool> setting = fromReply(reply);
    if (!setting) {
        qCDebug(lcDesktopAnimation) << "No animation setting from the desktop portal";
    }
    return setting;
}

std::optional<bool> DesktopAnimationSetting::fromReply(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    const QVariant value = unwrap(reply.arguments().front());
    // The exact type is required because toBool() would also convert numbers and strings, and a 1
    // would then pass for a setting.
    if (value.metaType() != QMetaType::fromType<bool>()) {
        return std::nullopt;
    }
    return value.toBool();
}

} // namespace velmora
