/*
 * Feeds permission changes to the recovery coordinator through two signal sources and records its
 * callbacks, in order, in one list. A changed status resizes; a grant that arrives while no tap
 * exists also logs, resets and sets the hotkey up again.
 */
#include "VelmoraCore/Shortcuts/Hotkeys/AppPermissionRecoveryCoordinator.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A permission status as the permissions manager publishes it.
class StatusSource : public QObject {
    Q_OBJECT

public:
    AppPermissionRecoveryCoordinator::StatusSubscription subscription() {
        // The connection has no receiver object, so it lasts until it is disconnected or this
        // source is destroyed.
        return [this](std::function<void(PermissionStatus)> handler) {
            return QObject::connect(this, &StatusSource::changed, handler);
        };
    }

Q_SIGNALS:
    void changed(velmora::PermissionStatus status);
};

TEST(AppPermissionRecoveryCoordinatorTest, AGrantWithoutGrabsInstallsTheHotkeyAgain) {
    StatusSource inputMonitoring;
    StatusSource accessibility;
    bool hasTap = false;
    QStringList calls;
    AppPermissionRecoveryCoordinator coordinator(
        inputMonitoring.subscription(), accessibility.subscription(),
        [&] { calls.append("resize"); }, [&] { return hasTap; }, [&] { calls.append("reset"); },
        [&] { calls.append("setup"); }, [&](const QString& text) { calls.append(text); });
    coordinator.start();

    Q_EMIT inputMonitoring.changed(PermissionStatus::denied);
    EXPECT_EQ(calls, QStringList{"resize"});
    Q_EMIT inputMonitoring.changed(PermissionStatus::denied);
    EXPECT_EQ(calls, QStringList{"resize"}) << "a repeated status is no change";
    // hasTap is still false, so the old state is reset before the new setup runs.
    Q_EMIT accessibility.changed(PermissionStatus::granted);
    EXPECT_EQ(calls, (QStringList{"resize", "resize", "Paste access granted", "reset", "setup"}));

    // With a tap in place a grant must not tear down a working hotkey.
    hasTap = true;
    calls.clear();
    Q_EMIT inputMonitoring.changed(PermissionStatus::granted);
    EXPECT_EQ(calls, QStringList{"resize"});

    coordinator.stop();
    // Denied differs from the last status, granted, so the silence comes from stop() and not from
    // the check for repeats.
    Q_EMIT inputMonitoring.changed(PermissionStatus::denied);
    EXPECT_EQ(calls, QStringList{"resize"});
}

} // namespace
} // namespace velmora

#include "AppPermissionRecoveryCoordinatorTests.moc"
