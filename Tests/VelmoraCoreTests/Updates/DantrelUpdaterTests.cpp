/*
 * Drives the updater from feed to verified archive against a local HTTPS server, with a throwaway
 * signing key, a scripted user and clocks the tests move by hand. A test publishes archives and a
 * feed as server routes, builds an updater from the fixture's configuration, runs a check to its
 * end, and then looks at what the user was shown, what was requested and which files remain in the
 * cache. The updaters of one test share the same defaults store, so a second one behaves like a
 * restart.
 */
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/LoopbackHttpsServer.h"
#include "Support/ManualClock.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Updates/DantrelUpdater.h"
#include "VelmoraCore/Updates/UpdaterError.h"
#include "VelmoraCore/Updates/UpdaterUserDriver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <chrono>

namespace velmora {
namespace {

using dantrel::test::LoopbackHttpsServer;
using dantrel::test::ManualClock;
using dantrel::test::runEventLoopUntil;
using dantrel::test::SelfSignedCertificate;
using namespace std::chrono_literals;

// An Ed25519 key pair made for the test.
struct SigningKey {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};

    SigningKey() {
        // sodium_init returns 0 the first time, 1 when it has already run and -1 on failure. It
        // must come before the key pair is made.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(publicKey.data(), secretKey.data());
    }
    QString publicKeyBase64() const {
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(publicKey.data()), publicKey.size())
                .toBase64());
    }
    QString signatureBase64(const QByteArray& message) const {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        // A detached signature has a fixed size, so the length output is not needed and null is
        // passed.
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             static_cast<unsigned long long>(message.size()), secretKey.data());
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(signature.data()), signature.size())
                .toBase64());
    }
};

// Records what the updater shows; answers an offer as told.
struct ScriptedUserDriver final : UpdaterUserDriver {
    // Decides the answer to an offer; set it before the check starts.
    bool acceptsDownload = true;
    QList<UpdateRelease> offered;
    QStringList upToDate;
    QStringList errors;
    QList<std::pair<UpdateRelease, QString>> downloaded;

    void showUpdateFound(const UpdateRelease& release, const QString&,
                         std::function<void(bool)> reply) override {
        offered.append(release);
        // The answer is given inside the call, so the updater gets its reply before
        // showUpdateFound returns.
        reply(acceptsDownload);
    }
    void showUpToDate(const QString& runningVersion) override { upToDate.append(runningVersion); }
    void showUpdaterError(const QString& message) override { errors.append(message); }
    void showDownloadedUpdate(const UpdateRelease& release, const QString& path) override {
        downloaded.append({release, path});
    }
    // The number of things shown in total; 0 means that the user was not disturbed.
    int spoken() const {
        return static_cast<int>(offered.size() + upToDate.size() + errors.size() +
                                downloaded.size());
    }
};

// Takes length and signature as given and does not compare them with the archive, which lets a
// test announce false values.
QJsonObject releaseEntry(const QString& version, const QUrl& url, qint64 length,
                         const QString& signature) {
    return {{"version", version},
            {"url", url.toString()},
            {"length", length},
            {"signature", signature},
            {"notes", "Fixes and improvements."}};
}

QByteArray feedOf(const QList<QJsonObject>& releases) {
    QJsonArray array;
    for (const QJsonObject& release : releases) {
        array.append(release);
    }
    return QJsonDocument(QJsonObject{{"releases", array}}).toJson();
}

// Archives with different fill letters differ in content but share a length, so a mix-up shows
// when the bytes are compared.
QByteArray archiveBytes(char fill, int size = 40'000) {
    QByteArray bytes(size, fill);
    // Replaces eight bytes with eight, which keeps the requested size.
    bytes.replace(0, 8, "DANTREL!");
    return bytes;
}

// Gives each test its own folder, certificate, server, defaults and signing key, so routes,
// request counts and stored settings do not carry over from one test to the next.
class DantrelUpdaterTests : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on a
        // listening server.
        ASSERT_TRUE(folder_.isValid());
        identity_ = SelfSignedCertificate::make(folder_.path());
        server_ = std::make_unique<LoopbackHttpsServer>(identity_);
        ASSERT_TRUE(server_->listen());
        defaults_ = std::make_shared<UserDefaultsStore>(folder_.filePath("defaults.json"));
        driver_ = std::make_shared<ScriptedUserDriver>();
    }

    QString cacheFolder() const { return folder_.filePath(QStringLiteral("cache/Updates")); }

    // Returned by value, so a test can spoil one field, such as the key or the certificates, and
    // pass the copy to makeUpdater.
    DantrelUpdater::Configuration configuration() const {
        return DantrelUpdater::Configuration{
            .feedURL = server_->url(QStringLiteral("/feed.json")),
            .publicKey = key_.publicKeyBase64(),
            .runningVersion = QStringLiteral("1.2.0"),
            .cacheFolder = cacheFolder(),
            .caCertificates = QList<QSslCertificate>{identity_.certificate},
        };
    }

    // The updater reads the date from now_ and its timers from clock_. The lambda captures the
    // fixture, so a later change to now_ reaches an updater that already exists.
    std::unique_ptr<DantrelUpdater> makeUpdater(DantrelUpdater::Configuration configuration) {
        return std::make_unique<DantrelUpdater>(
            std::move(configuration), DantrelUpdater::Environment{.defaults = defaults_,
                                                                  .clock = &clock_,
                                                                  .now = [this] { return now_; },
                                                                  .userDriver = driver_});
    }
    std::unique_ptr<DantrelUpdater> makeUpdater() { return makeUpdater(configuration()); }

    // Serves an archive at `path` and returns its feed entry, signed by the
    // test's key unless told otherwise.
    QJsonObject serveArchive(const QString& version, const QString& path, const QByteArray& bytes) {
        // The route is set as a side effect, so calling this while building a feed also publishes
        // the archive. Length and signature are derived from the same bytes and therefore match.
        server_->setRoute(path, {200, bytes, {}});
        return releaseEntry(version, server_->url(path), bytes.size(), key_.signatureBase64(bytes));
    }

    void serveFeed(const QByteArray& feed) {
        server_->setRoute(QStringLiteral("/feed.json"), {200, feed, {}});
    }

    // Runs a user-initiated check to its end.
    void checkAndWait(DantrelUpdater& updater) {
        // Serves as the context of the connection below. Its destruction disconnects the lambda,
        // which refers to the local counter; otherwise a later check on the same updater would
        // write to a variable that is gone.
        const QObject scope;
        int finished = 0;
        QObject::connect(&updater, &DantrelUpdater::checkFinished, &scope, [&] { ++finished; });
        updater.checkForUpdates(nullptr);
        ASSERT_TRUE(runEventLoopUntil([&] { return finished > 0; }, 60s));
        // The updater must already be idle when it announces the end, so that another check can
        // start right away.
        EXPECT_FALSE(updater.isBusy());
    }

    QStringList filesInCache() const {
        // Hidden files are included so that a leftover partial download would show up too. A cache
        // folder that was never created gives an empty list.
        return QDir(cacheFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Declared first and so destroyed last: the folder stays on disk while the members that use
    // its path are alive.
    QTemporaryDir folder_;
    SelfSignedCertificate identity_;
    std::unique_ptr<LoopbackHttpsServer> server_;
    std::shared_ptr<UserDefaultsStore> defaults_;
    // Updaters hold this same object. Tests clear it by assigning a fresh value to *driver_, as
    // replacing the pointer would leave an existing updater talking to the old one.
    std::shared_ptr<ScriptedUserDriver> driver_;
    SigningKey key_;
    ManualClock clock_;
    // The wall clock, separate from clock_. A test that lets time pass for a running updater moves
    // both.
    QDateTime now_ = QDateTime(QDate(2026, 5, 1), QTime(9, 0), Qt::UTC);
};

// Versions compare number by number: 1.10.0 beats 1.3 because 10 is greater than 3, although it
// sorts lower as text. The feed is deliberately out of order, so taking its first or last entry
// would fail.
TEST_F(DantrelUpdaterTests, TheNewestReleaseAboveTheRunningVersionIsDownloadedAndVerified) {
    const QByteArray newest = archiveBytes('n');
    serveFeed(feedOf({
        serveArchive("1.1.9", "/old.tar.zst", archiveBytes('o')),
        serveArchive("1.10.0", "/dantrel-1.10.0.tar.zst", newest),
        serveArchive("1.3", "/dantrel-1.3.tar.zst", archiveBytes('m')),
        serveArchive("1.2.0", "/same.tar.zst", archiveBytes('s')),
    }));
    const std::unique_ptr<DantrelUpdater> updater = makeUpdater();
    checkAndWait(*updater);

    ASSERT_EQ(driver_->offered.size(), 1);
    EXPECT_EQ(driver_->offered.at(0).version, QStringLiteral("1.10.0"));
    EXPECT_EQ(driver_->offered.at(0).notes, QStringLiteral("Fixes and improvements."));
    EXPECT_TRUE(driver_->errors.isEmpty()) << driver_->errors.join('\n').toStdString();
    ASSERT_EQ(driver_->downloaded.size(), 1);
    const QString path = driver_->downloaded.at(0).second;
    EXPECT_EQ(path, cacheFolder() + QStringLiteral("/dantrel-1.10.0.tar.zst"));
    QFile archive(path);
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    EXPECT_EQ(archive.readAll(), newest);
    // Exactly one file may remain, so temporary files must be gone once the archive has its final
    // name.
    EXPECT_EQ(filesInCache(), QStringList{QStringLiteral("dantrel-1.10.0.tar.zst")});
    EXPECT_EQ(server_->requestCount(QStringLiteral("/dantrel-1.3.tar.zst")), 0);
}

// Missing parts of a version count as zero, so 1.2 equals the running 1.2.0 and is not offered.
TEST_F(DantrelUpdaterTests, EqualAndOlderReleasesLeaveTheUserUpToDate) {
    serveFeed(feedOf({
        serveArchive("1.2", "/same.tar.zst", archiveBytes('s')),
        serveArchive("1.1.7", "/old.tar.zst", archiveBytes('o')),
    }));
    const std::unique_ptr<DantrelUpdater> updater = makeUpdater();
    checkAndWait(*updater);
    EXPECT_EQ(driver_->upToDate, QStringList{QStringLiteral("1.2.0")});
    EXPECT_TRUE(driver_->offered.isEmpty());
    EXPECT_TRUE(filesInCache().isEmpty());
}

TEST_F(DantrelUpdaterTests, ADeclinedReleaseIsNotDownloaded) {
    driver_->acceptsDownload = false;
    serveFeed(feedOf({serveArchive("2.0.0", "/new.tar.zst", archiveBytes('n'))}));
    const std::unique_ptr<DantrelUpdater> updater = makeUpdater();
    checkAndWait(*updater);
    // Shows that the offer was really made; without it, the empty results below could also come
    // from a check that found nothing.
    EXPECT_EQ(driver_->offered.size(), 1);
    EXPECT_EQ(server_->requestCount(QStringLiteral("/new.tar.zst")), 0);
    EXPECT_TRUE(driver_->downloaded.isEmpty());
    EXPECT_TRUE(filesInCache().isEmpty());
}

TEST_F(DantrelUpdaterTests, ABadFeedIsRefusedWithAClearMessage) {
    const QByteArray archive = archiveBytes('n');
    // Publishes the archive as well, so the request count at the end would reveal a download.
    const QJsonObject good = serveArchive("2.0.0", "/new.tar.zst", archive);
    QJsonObject withoutSignature = good;
    withoutSignature.remove("signature");
    QJsonObject httpArchive = good;
    // Only the scheme makes this address wrong; host, port and path are those of the real server.
    httpArchive["url"] = QStringLiteral("http://127.0.0.1:%1/new.tar.zst").arg(server_->port());
    QJsonObject wordVersion = good;
    wordVersion["version"] = QStringLiteral("two");

    struct Case {
        const char* name;
        LoopbackHttpsServer::Response feed;
        UpdaterError::Code code;
    };
    // Apart from the broken part, the release entries stay valid, so the expected code can only
    // come from that part. The oversized feed starts with 1,048,586 spaces, which JSON allows, and
    // ends with a good release; only the size limit can refuse it.
    const std::vector<Case> cases{
        {"not JSON", {200, "<html>nope</html>", {}}, UpdaterError::Code::feedUnreadable},
        {"no release list", {200, R"({"items": []})", {}}, UpdaterError::Code::feedUnreadable},
        {"a release without its signature",
         {200, feedOf({withoutSignature}), {}},
         UpdaterError::Code::feedUnreadable},
        {"a version that is no number",
         {200, feedOf({wordVersion}), {}},
         UpdaterError::Code::feedUnreadable},
        {"larger than a megabyte",
         {200, QByteArray(1024 * 1024 + 10, ' ') + feedOf({good}), {}},
         UpdaterError::Code::feedTooLarge},
        {"an archive on http",
         {200, feedOf({httpArchive}), {}},
         UpdaterError::Code::insecureAddress},
        {"a redirect to http",
         {302,
          {},
          {{"Location",
            QStringLiteral("http://127.0.0.1:%1/feed.json").arg(server_->port()).toUtf8()}}},
         UpdaterError::Code::insecureAddress},
        {"a server error", {500, "oops", {}}, UpdaterError::Code::serverStatus},
    };
    const std::unique_ptr<DantrelUpdater> updater = makeUpdater();
    // One updater runs through the whole table, which also shows that a failed check does not
    // block the next one.
    for (const Case& testCase : cases) {
        *driver_ = ScriptedUserDriver();
        server_->setRoute(QStringLiteral("/feed.json"), testCase.feed);
        checkAndWait(*updater);
        // Comparing the whole list also proves that the error is shown once and not repeated.
        EXPECT_EQ(driver_->errors, QStringList{UpdaterError(testCase.code).message()})
            << testCase.name;
        EXPECT_TRUE(driver_->offered.isEmpty()) << testCase.name;
        EXPECT_TRUE(filesInCache().isEmpty()) << testCase.name;
    }
    EXPECT_EQ(server_->requestCount(QStringLiteral("/new.tar.zst")), 0);
}

TEST_F(DantrelUpdaterTests, AnArchiveThatFailsItsChecksIsDeletedAtOnce) {
    const QByteArray archive = archiveBytes('n');
    QByteArray tampered = archive;
    // Changes one byte in the middle and keeps the length at 40,000, so the length check passes
    // and the signature has to catch it.
    tampered[20'000] = 'X';
    // A different but valid key pair: its signature is well formed and matches the bytes, yet not
    // the public key in the configuration.
    const SigningKey otherKey;

    struct Case {
        const char* name;
        QByteArray served;
        qint64 announcedLength;
        QString signature;
        UpdaterError::Code code;
    };
    // The length cases serve 30,000 bytes against 40,000 announced, 40,004 against 40,000, and
    // 40,000 against 39,999. An error in either direction is refused, and the length error is
    // expected even where the signature would not match either.
    const std::vector<Case> cases{
        {"truncated", archive.left(30'000), archive.size(), key_.signatureBase64(archive),
         UpdaterError::Code::archiveLength},
        {"longer than announced", archive + "more", archive.size(), key_.signatureBase64(archive),
         UpdaterError::Code::archiveLength},
        {"the feed lies about the length", archive, archive.size() - 1,
         key_.signatureBase64(archive), UpdaterError::Code::archiveLength},
        {"tampered", tampered, archive.size(), key_.signatureBase64(archive),
         UpdaterError::Code::archiveSignature},
        {"signed with another key", archive, archive.size(), otherKey.signatureBase64(archive),
         UpdaterError::Code::archiveSignature},
    };
    const std::unique_ptr<DantrelUpdater> updater = makeUpdater();
    for (const Case& testCase : cases) {
        *driver_ = ScriptedUserDriver();
        server_->setRoute(QStringLiteral("/new.tar.zst"), {200, testCase.served, {}});
        serveFeed(feedOf({releaseEntry("2.0.0", server_->url(QStringLiteral("/new.tar.zst")),
                                       testCase.announcedLength, testCase.signature)}));
        checkAndWait(*updater);
        // The offer precedes the download, so the user has accepted before the archive is refused.
        EXPECT_EQ(driver_->offered.size(), 1) << testCase.name;
        EXPECT_EQ(driver_->errors, QStringList{UpdaterError(testCase.code).message()})
            << testCase.name;
        EXPECT_TRUE(driver_->downloaded.isEmpty()) << testCase.name;
        EXPECT_TRUE(filesInCache().isEmpty()) << testCase.name;
    }
}

// The feed itself names an https address, so checking only that address is not enough; the target
// of a redirect must be checked as well.
TEST_F(DantrelUpdaterTests, AnArchiveRedirectedToHttpIsNeverFetched) {
    server_->setRoute(
        QStringLiteral("/moved.tar.zst"),
        {301,
         {},
         {{"Location",
           QStringLiteral("http://127.0.0.1:%1/new.tar.zst").arg(server_->port()).toUtf8()}}});
    const QByteArray archive = archiveBytes('n');
    serveFeed(feedOf({releaseEntry("2.0.0", server_->url(QStringLiteral("/moved.tar.zst")),
                                   archive.size(), key_.signatureBase64(archive))}));
    const std::unique_ptr<DantrelUpdater> updater = makeUpdater();
    checkAndWait(*updater);
    EXPECT_EQ(driver_->errors,
              QStringList{UpdaterError(UpdaterError::Code::insecureAddress).message()});
    EXPECT_TRUE(filesInCache().isEmpty());
}

TEST_F(DantrelUpdaterTests, AServerTheClientDoesNotTrustIsRefused) {
    serveFeed(feedOf({serveArchive("2.0.0", "/new.tar.zst", archiveBytes('n'))}));
    DantrelUpdater::Configuration untrusting = configuration();
    // An empty list leaves the server's self-signed certificate without an issuer the client
    // knows. The feed is otherwise good, so the failure comes from the TLS handshake.
    untrusting.caCertificates = QList<QSslCertificate>{};
    const std::unique_ptr<DantrelUpdater> updater = makeUpdater(untrusting);
    checkAndWait(*updater);
    ASSERT_EQ(driver_->errors.size(), 1);
    // Only the start is compared, because the network error carries further detail after its fixed
    // description.
    EXPECT_TRUE(
        driver_->errors.at(0).startsWith(UpdaterError::describe(UpdaterError::Code::network)));
    EXPECT_TRUE(driver_->offered.isEmpty());
}

// The server is up and has a feed, so a request count of zero shows that the key is examined
// before the network is used.
TEST_F(DantrelUpdaterTests, AKeyThatIsNoEd25519KeyStopsTheCheckBeforeAnyRequest) {
    serveFeed(feedOf({}));
    DantrelUpdater::Configuration badKey = configuration();
    badKey.publicKey = QStringLiteral("not-a-key");
    const std::unique_ptr<DantrelUpdater> updater = makeUpdater(badKey);
    checkAndWait(*updater);
    EXPECT_EQ(driver_->errors,
              QStringList{UpdaterError(UpdaterError::Code::invalidPublicKey).message()});
    EXPECT_EQ(server_->requestCount(QStringLiteral("/feed.json")), 0);
}

// A port that nothing listens on.
quint16 closedPort() {
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The probe stops listening when it is destroyed on
    // return, and a later connection to that port is refused.
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

TEST_F(DantrelUpdaterTests, WithoutANetworkAManualCheckSaysSoAndAnAutomaticOneOnlyLogs) {
    DantrelUpdater::Configuration offline = configuration();
    offline.feedURL = QUrl(QStringLiteral("https://127.0.0.1:%1/feed.json").arg(closedPort()));
    const std::unique_ptr<DantrelUpdater> updater = makeUpdater(offline);
    checkAndWait(*updater);
    ASSERT_EQ(driver_->errors.size(), 1);
    EXPECT_EQ(driver_->errors.at(0),
              UpdaterError(UpdaterError::Code::network,
                           QStringLiteral("Could not connect to the server."))
                  .message());

    *driver_ = ScriptedUserDriver();
    // Created after the manual check, so the warning found below belongs to the automatic one.
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.Updater"));
    int finished = 0;
    QObject::connect(updater.get(), &DantrelUpdater::checkFinished, [&] { ++finished; });
    updater->startUpdater();
    // A full day covers the check interval, counted from the manual check that has just run.
    clock_.advance(24h);
    ASSERT_TRUE(runEventLoopUntil([&] { return finished > 0; }, 60s));
    EXPECT_EQ(driver_->spoken(), 0);
    const auto messages = log.messages();
    // The failure must still leave a trace: a warning that contains the network description, even
    // though the user sees nothing.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const auto& message) {
        return message.first == QtWarningMsg &&
               message.second.contains(UpdaterError::describe(UpdaterError::Code::network));
    }));
    EXPECT_TRUE(filesInCache().isEmpty());
}

// Walks through one schedule: a first check at once, none after 23 hours, the second after 24, and
// none once the setting is off. The release served at first is older than the running version, so
// that check stays silent, where a manual one would report that the user is up to date.
TEST_F(DantrelUpdaterTests, AutomaticChecksRunOnceADayAndSpeakOnlyWhenTheyFindARelease) {
    serveFeed(feedOf({serveArchive("1.0.0", "/old.tar.zst", archiveBytes('o'))}));
    const std::unique_ptr<DantrelUpdater> updater = makeUpdater();
    ASSERT_TRUE(updater->automaticallyChecksForUpdates());
    int finished = 0;
    QObject::connect(updater.get(), &DantrelUpdater::checkFinished, [&] { ++finished; });
    updater->startUpdater();

    // Never checked before: the first check is due at once.
    clock_.advance(0s);
    ASSERT_TRUE(runEventLoopUntil([&] { return finished == 1; }, 60s));
    EXPECT_EQ(server_->requestCount(QStringLiteral("/feed.json")), 1);
    EXPECT_EQ(driver_->spoken(), 0);

    // The date moves before the clock, so whatever the advance triggers already sees the new time.
    now_ = now_.addSecs(23 * 3600);
    clock_.advance(23h);
    EXPECT_EQ(server_->requestCount(QStringLiteral("/feed.json")), 1);

    // Replaces the feed between two checks; 1.3.0 is above the running 1.2.0, so the next check
    // has something to offer.
    serveFeed(feedOf({serveArchive("1.3.0", "/new.tar.zst", archiveBytes('n'))}));
    now_ = now_.addSecs(3600);
    clock_.advance(1h);
    ASSERT_TRUE(runEventLoopUntil([&] { return finished == 2; }, 60s));
    EXPECT_EQ(server_->requestCount(QStringLiteral("/feed.json")), 2);
    ASSERT_EQ(driver_->offered.size(), 1);
    EXPECT_EQ(driver_->downloaded.size(), 1);

    // Turned off: no more checks; the choice is kept for the next start.
    updater->setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(updater->nextAutomaticCheck().has_value());
    clock_.advance(72h);
    EXPECT_EQ(server_->requestCount(QStringLiteral("/feed.json")), 2);
    // A new updater on the same defaults store reads the choice back, as it would after a restart.
    EXPECT_FALSE(makeUpdater()->automaticallyChecksForUpdates());
}

TEST_F(DantrelUpdaterTests, TheScheduleCountsFromTheLastCheckAcrossRestarts) {
    serveFeed(feedOf({}));
    {
        const std::unique_ptr<DantrelUpdater> updater = makeUpdater();
        // A manual check counts for the automatic schedule too. The block then destroys this
        // updater, leaving the stored defaults as the only link to the next one.
        checkAndWait(*updater);
    }
    // Only the date moves here, since no timer has to fire; the time that has passed is worked out
    // from the stored date.
    now_ = now_.addSecs(10 * 3600);
    const std::unique_ptr<DantrelUpdater> restarted = makeUpdater();
    restarted->startUpdater();
    ASSERT_TRUE(restarted->nextAutomaticCheck().has_value());
    // 24 hours less the 10 that have passed leaves 14, expressed as a point on clock_ and not as a
    // date.
    EXPECT_EQ(*restarted->nextAutomaticCheck() - clock_.now(), ContinuousClock::Duration(14h));
}

} // namespace
} // namespace velmora
