/*
 * Checks that a desktop portal's reply is read as true, false or no answer, and that only a
 * definite false reduces motion. The replies are built in memory, so reading them needs no running
 * portal.
 */
#include "Velmora/Design/Motion/ReduceMotion.h"
#include "VelmoraCore/Platform/Desktop/DesktopAnimationSetting.h"

#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Wraps a value as the answer to a settings read. The call is never sent; it only gives
// createReply a message to answer.
QDBusMessage portalReply(const QVariant& value) {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    return call.createReply(value);
}

TEST(ReduceMotionTests, ReadsTheDesktopsAnimationSettingFromThePortalsAnswer) {
    // The value sits in one D-Bus variant, as a bool; wrapping this one again further down gives
    // the double layer.
    const QVariant off = QVariant::fromValue(QDBusVariant(false));
    const QVariant on = QVariant::fromValue(QDBusVariant(true));
    EXPECT_EQ(DesktopAnimationSetting::fromReply(portalReply(off)), false);
    EXPECT_EQ(DesktopAnimationSetting::fromReply(portalReply(on)), true);
    // Older portals wrap the value twice.
    EXPECT_EQ(
        DesktopAnimationSetting::fromReply(portalReply(QVariant::fromValue(QDBusVariant(off)))),
        false);
    // Anything else is no answer.
    EXPECT_EQ(DesktopAnimationSetting::fromReply(
                  portalReply(QVariant::fromValue(QDBusVariant(QStringLiteral("false"))))),
              std::nullopt);
    const QDBusMessage error = QDBusMessage::createError(
        QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
    // A failed read must stay distinct from false, or an unsupported key would switch animations
    // off.
    EXPECT_EQ(DesktopAnimationSetting::fromReply(error), std::nullopt);
    // No connection was opened under this name, so it is a disconnected one and the query has to
    // end without an answer.
    EXPECT_EQ(DesktopAnimationSetting::enableAnimations(
                  QDBusConnection(QStringLiteral("dantrel-no-such-connection"))),
              std::nullopt);
}

TEST(ReduceMotionTests, MotionIsReducedOnlyWhenTheDesktopTurnedAnimationsOff) {
    EXPECT_TRUE(ReduceMotion::fromEnableAnimations(false));
    EXPECT_FALSE(ReduceMotion::fromEnableAnimations(true));
    // With no answer, animations stay on.
    EXPECT_FALSE(ReduceMotion::fromEnableAnimations(std::nullopt));
    // Read once: the same answer every time.
    EXPECT_EQ(reduceMotion(), reduceMotion());
}

} // namespace
} // namespace velmora
