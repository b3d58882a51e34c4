// The real program in a session whose bus has a Secret Service that never
// answers (as the bus dbus-launch starts for a console session): the hotkey
// takes commands within a second of the launch, and the keyring costs one
// bounded wait, off the main thread, after which nothing asks it again.
#include "Services/PrivateDisplayRerun.h"
#include "Support/CommandRunner.h"
#include "Support/DictatingInstance.h"
#include "Support/EventLoopWait.h"
#include "Support/LoadScaledTime.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestDbusDaemon.h"
#include "Support/TestEnvironment.h"
#include "Velmora/App/SingleInstanceGuard.h"
#include "VelmoraCore/Platform/Desktop/AnsweringKeychain.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora {
namespace ProgramUnansweredKeyringTests {

using namespace std::chrono_literals;
using dantrel::test::loadScaled;
using SilentClock = std::chrono::steady_clock;

const QString unansweredProgram = QStringLiteral(DANTREL_BUILD_DIR "/dantrel");
const QString secretServiceName = QStringLiteral("org.freedesktop.secrets");

// Every object path of the Secret Service's name: takes each call and never
// answers it, remembering when it came.
class SilentSecretObjects final : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const std::lock_guard lock(mutex_);
        calls_.push_back({message.interface() + u'.' + message.member(), SilentClock::now()});
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    struct Call {
        QString name;
        SilentClock::time_point at;
    };
    std::vector<Call> calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

} // namespace ProgramUnansweredKeyringTests

using namespace ProgramUnansweredKeyringTests;

class ProgramUnansweredKeyringTest : public testing::Test {
protected:
    // A bus of the test's own whose Secret Service never answers, and the
    // environment the launches share.
    void prepare() {
        const std::filesystem::path root = dantrel::test::TestEnvironment::root();
        const std::filesystem::path runtime = root / "runtime";
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        runtimeVariable_.emplace("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        const QString configFile = QString::fromStdString((root / "silent-bus.conf").string());
        QFile config(configFile);
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(dantrel::test::sessionBusConfiguration(
                         QString::fromStdString((root / "silent-bus").string()), {})
                         .toUtf8());
        config.close();
        const QString address = dantrel::test::startDbusDaemon(daemon_, configFile);
        ASSERT_FALSE(address.isEmpty());
        busVariable_.emplace("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
        connection_.emplace(
            QDBusConnection::connectToBus(address, QStringLiteral("dantrel-silent-secrets")));
        ASSERT_TRUE(connection_->isConnected());
        ASSERT_TRUE(connection_->registerVirtualObject(QStringLiteral("/"), &secrets_,
                                                       QDBusConnection::SubPath));
        ASSERT_TRUE(connection_->registerService(secretServiceName));

        // Onboarded, the main window (with its readiness) open at launch.
        UserDefaultsStore settings(UserDefaultsStore::standardFilePath());
        settings.setBoolean(QString(AppPreferencesKeys::hasCompletedOnboarding), true);
        settings.setString(QString(AppPreferencesKeys::onboardedProductSeries),
                           QStringLiteral("1.0"));
        settings.setBoolean(QString(AppPreferencesKeys::openMainWindowOnLaunch), true);
    }

    void TearDown() override {
        if (connection_) {
            connection_->unregisterService(secretServiceName);
            connection_->unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
            QDBusConnection::disconnectFromBus(connection_->name());
        }
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }

    static dantrel::test::CommandResult hotkey(const char* word) {
        return dantrel::test::runCommand(unansweredProgram,
                                         {QStringLiteral("--hotkey"), QString::fromLatin1(word)});
    }

    QProcess daemon_;
    std::optional<QDBusConnection> connection_;
    SilentSecretObjects secrets_;
    // The compositor's key binding: the hotkey comes as `dantrel --hotkey`.
    const dantrel::test::ScopedEnvironmentVariable waylandSession_{"XDG_SESSION_TYPE", "wayland"};
    const dantrel::test::ScopedEnvironmentVariable noWaylandDisplay_{"WAYLAND_DISPLAY",
                                                                     std::nullopt};
    const dantrel::test::ScopedEnvironmentVariable xcb_{"QT_QPA_PLATFORM", "xcb"};
    std::optional<dantrel::test::ScopedEnvironmentVariable> runtimeVariable_;
    std::optional<dantrel::test::ScopedEnvironmentVariable> busVariable_;
};

TEST_F(ProgramUnansweredKeyringTest, TheHotkeyComesAtOnceAndTheKeyringCostsOneBoundedWait) {
    // One program per display: a launch beside another test's would hand
    // over to it.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(prepare());
    dantrel::test::DictatingInstance instance(QStringLiteral("unanswered-keyring.log"));
    const SilentClock::time_point launched = SilentClock::now();
    ASSERT_TRUE(instance.start(QProcessEnvironment::systemEnvironment()));

    // Once the instance listens for later launches (a launch before that
    // would become the instance itself), a release, which alone changes
    // nothing, is acknowledged: the event loop runs and the hotkey takes
    // commands.
    const std::filesystem::path socket = SingleInstanceGuard::Location::standard()->socketPath();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return std::filesystem::exists(socket) || !instance.isRunning(); }, loadScaled(20s)));
    ASSERT_TRUE(instance.isRunning()) << instance.log().toStdString();
    const dantrel::test::CommandResult first = hotkey("release");
    EXPECT_EQ(first.exitCode, 0) << first.standardError.toStdString();
    EXPECT_LT(SilentClock::now() - launched, loadScaled(1s)) << instance.log().toStdString();

    // The launch's keyring reads (the account's session among them, which
    // waits for the keyring's first answer) end within the one wait.
    const QString lastRead =
        QStringLiteral("Keychain read failed for refreshToken (com.velmora.dantrel.account)");
    ASSERT_TRUE(instance.waitForLog(lastRead, 1, loadScaled(20s))) << instance.log().toStdString();
    const SilentClock::time_point readsEnded = SilentClock::now();
    EXPECT_LT(readsEnded - launched, loadScaled(AnsweringKeychain::answerWait + 2s))
        << instance.log().toStdString();
    // The hotkey still answers at once.
    const SilentClock::time_point asked = SilentClock::now();
    EXPECT_EQ(hotkey("release").exitCode, 0);
    EXPECT_LT(SilentClock::now() - asked, loadScaled(1s));

    EXPECT_EQ(instance.log().count(QStringLiteral("The keyring did not answer within")), 1)
        << instance.log().toStdString();
    const std::vector<SilentSecretObjects::Call> calls = secrets_.calls();
    ASSERT_FALSE(calls.empty()) << "the program never asked the keyring";
    // Libsecret's first request of the launch's one check, and nothing after
    // it: every later read was answered from the knowledge.
    for (const SilentSecretObjects::Call& call : calls) {
        EXPECT_LT(call.at - calls.front().at, 1s) << call.name.toStdString();
    }
    EXPECT_TRUE(instance.isRunning());
}

} // namespace velmora
