/*
 * Checks that a watch, asked repeatedly, keeps to one server connection, gives it up when
 * destroyed, and recovers when the server goes away and returns. Connections are counted from
 * outside with pactl, by process id and client name. Losing the server is played through a second
 * socket of the same server, so the main socket stays up for pactl. The server address comes from
 * PULSE_SERVER, which makes the order in which the tests set it and create their objects matter.
 */
#include "Support/CommandRunner.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/Platform/Pulse/PulseCaptureAccessWatch.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace velmora {
namespace pulseCaptureAccessWatchTests {

using Outcome = PulseCaptureAccessProbe::Outcome;

// The server's indexes of this process's permission-check connections.
std::vector<QString> permissionCheckClients() {
    const dantrel::test::CommandResult listing = dantrel::test::runCommand(
        QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("clients")});
    EXPECT_EQ(listing.exitCode, 0) << listing.standardError.toStdString();
    const QString processId =
        QStringLiteral("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid());
    std::vector<QString> indexes;
    const QRegularExpression header(QStringLiteral("^Client #(\\d+)$"),
                                    QRegularExpression::MultilineOption);
    // Blank lines separate the clients in the listing, so each block holds one client's header and
    // properties. A block headed "Client #12" adds "12" if it also carries this process's id and
    // the permission check's name.
    const QStringList blocks = listing.standardOutput.split(QStringLiteral("\n\n"));
    for (const QString& block : blocks) {
        const QRegularExpressionMatch match = header.match(block);
        if (match.hasMatch() && block.contains(processId) &&
            block.contains(QStringLiteral("\"Dantrel permission check\""))) {
            indexes.push_back(match.captured(1));
        }
    }
    return indexes;
}

TEST(PulseCaptureAccessWatchTests, AsksAgainAndAgainOverOneConnection) {
    // Held in an optional so that the test can destroy the watch with reset() and then see its
    // connection gone from the server's list.
    std::optional<PulseCaptureAccessWatch> watch(std::in_place);
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_EQ(watch->defaultSourceOutcome(), Outcome::opened);
        EXPECT_TRUE(watch->hasMonitorSource());
        EXPECT_EQ(permissionCheckClients().size(), 1U);
    }
    watch.reset();
    EXPECT_TRUE(permissionCheckClients().empty());
}

// A second socket of the test server: unloading its module drops every
// connection made through it, as a restarting server does.
class ExtraServerSocket {
public:
    // The address is read from PULSE_SERVER here and kept, so later pactl calls still reach the
    // main socket after the test has pointed the variable at the extra one. The object must
    // therefore be made before the variable is changed.
    explicit ExtraServerSocket(const QString& path)
        : server_(QStringLiteral("--server=") + qEnvironmentVariable("PULSE_SERVER")), path_(path) {
        open();
    }
    ~ExtraServerSocket() { close(); }
    ExtraServerSocket(const ExtraServerSocket&) = delete;
    ExtraServerSocket& operator=(const ExtraServerSocket&) = delete;

    // A function of its own rather than constructor code, because a fatal assertion returns from
    // the function it is in and cannot be used in a constructor. It also lets the test bring the
    // socket back at the same path.
    void open() {
        const dantrel::test::CommandResult loaded = dantrel::test::runCommand(
            QStringLiteral("pactl"),
            {server_, QStringLiteral("load-module"), QStringLiteral("module-native-protocol-unix"),
             QStringLiteral("socket=") + path_, QStringLiteral("auth-anonymous=1")});
        ASSERT_EQ(loaded.exitCode, 0) << loaded.standardError.toStdString();
        // pactl prints the index of the module it loaded; close() needs it to unload that very
        // module.
        module_ = loaded.standardOutput.trimmed();
    }
    // Clearing the index makes a second call do nothing, so the destructor may follow an explicit
    // close().
    void close() {
        if (!module_.isEmpty()) {
            dantrel::test::runCommand(QStringLiteral("pactl"),
                                      {server_, QStringLiteral("unload-module"), module_});
            module_.clear();
        }
    }

private:
    const QString server_;
    const QString path_;
    QString module_;
};

TEST(PulseCaptureAccessWatchTests, AConnectionTheServerDroppedIsMadeAnew) {
    const QTemporaryDir folder;
    const QString socketPath = folder.filePath(QStringLiteral("native"));
    ExtraServerSocket socket(socketPath);
    const dantrel::test::ScopedEnvironmentVariable server("PULSE_SERVER",
                                                          "unix:" + socketPath.toUtf8());
    PulseCaptureAccessWatch watch;
    ASSERT_EQ(watch.defaultSourceOutcome(), Outcome::opened);
    ASSERT_TRUE(watch.hasMonitorSource());

    socket.close();
    // The client library notices the hang-up on its own thread.
    Outcome outcome = Outcome::opened;
    // The drop shows only after a delay, so the watch is asked up to 500 times, 10 ms apart, which
    // gives it at least 5 seconds. The loop ends at the first answer other than opened, and that
    // one must be noServer.
    for (int attempt = 0; attempt < 500 && outcome == Outcome::opened; ++attempt) {
        QThread::msleep(10);
        outcome = watch.defaultSourceOutcome();
    }
    EXPECT_EQ(outcome, Outcome::noServer);
    EXPECT_FALSE(watch.hasMonitorSource());

    socket.open();
    EXPECT_EQ(watch.defaultSourceOutcome(), Outcome::opened);
    EXPECT_TRUE(watch.hasMonitorSource());
}

TEST(PulseCaptureAccessWatchTests, WithoutAServerNothingOpensUntilOneIsThere) {
    // Made while the usual address is still set, yet its first question is asked under the missing
    // one. The expected noServer holds only if the watch connects when asked, not when it is made.
    PulseCaptureAccessWatch watch;
    {
        const QTemporaryDir folder;
        const dantrel::test::ScopedEnvironmentVariable absent(
            "PULSE_SERVER", "unix:" + folder.filePath("missing").toUtf8());
        EXPECT_EQ(watch.defaultSourceOutcome(), Outcome::noServer);
        EXPECT_FALSE(watch.hasMonitorSource());
    }
    EXPECT_EQ(watch.defaultSourceOutcome(), Outcome::opened);
    EXPECT_TRUE(watch.hasMonitorSource());
}

} // namespace pulseCaptureAccessWatchTests
} // namespace velmora
