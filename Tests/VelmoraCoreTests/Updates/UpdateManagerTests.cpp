/*
 * Tests the update manager against bundles held in memory and a recording controller in place of a
 * real updater. A bundle's entries are judged first; a usable one leads the manager to make its
 * controller, and checks and the automatic setting then go through that controller. The tests read
 * the result from the manager's getters and signals and from a log shared with the controller. The
 * last test reads bundles from files on disk instead.
 */
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/Updates/UpdateBundle.h"
#include "VelmoraCore/Updates/UpdateManager.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

constexpr const char* validKey = "u1Yl6v4LgcEnq1M0Qm0R0m9r1H4xq8oGxS1J4cQk7ZU=";

// Lets a test write a bundle as a braced list of entries, which converts to the JSON object here.
UpdateBundle bundle(const QJsonObject& entries) {
    return UpdateBundle(entries);
}

UpdateBundle validBundle() {
    return bundle({{"DantrelUpdateFeedURL", "https://updates.example/feed.json"},
                   {"DantrelUpdatePublicEDKey", validKey}});
}

// Stands in for the updater: counts what the manager asks of it.
struct RecordingController final : UpdaterController {
    // Held through a shared pointer outside the controller, so a test can preset values before the
    // manager has made a controller and read the counts afterwards.
    struct Log {
        int created = 0;
        int checks = 0;
        QList<bool> automaticWrites;
        bool automatic = true;
    };
    explicit RecordingController(std::shared_ptr<Log> log) : log_(std::move(log)) {
        ++log_->created;
    }
    void checkForUpdates(QObject*) override { ++log_->checks; }
    bool automaticallyChecksForUpdates() const override { return log_->automatic; }
    void setAutomaticallyChecksForUpdates(bool value) override {
        // Written down even when the value equals the current one, so a needless repeat by the
        // manager would show up as an extra entry.
        log_->automaticWrites.append(value);
        log_->automatic = value;
    }
    std::shared_ptr<Log> log_;
};

// The manager is declared last because its initializer uses the clock and the folder; it is
// therefore also destroyed before them. The environment's lambdas capture this, so a fixture has
// to stay where it was built and is never copied or moved by the tests.
struct ManagerFixture {
    std::shared_ptr<RecordingController::Log> log = std::make_shared<RecordingController::Log>();
    // Read by the manager through a lambda at the time of the call, so a test can swap the bundle
    // while the manager lives. It starts without entries, which makes it unusable.
    UpdateBundle mainBundle;
    // A fixed time that moves only when a test changes it, so the dates the manager records can be
    // compared for equality.
    QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    BootTimeClock clock;
    QTemporaryDir folder;
    UpdateManager manager{
        clock, std::make_shared<UserDefaultsStore>(folder.filePath("settings.json")),
        UpdateManager::Environment{
            .mainBundle = [this] { return mainBundle; },
            .makeController =
                [this](const UpdateBundle&) { return std::make_unique<RecordingController>(log); },
            .now = [this] { return now; },
        }};
};

TEST(UpdateManagerTests, ConfigurationChecksRunInOrderAndTheFirstFailureNamesTheWarning) {
    struct Case {
        const char* name;
        QJsonObject entries;
        std::optional<QString> warning;
    };
    const QString missingFeed = QStringLiteral("Missing DantrelUpdateFeedURL.");
    const QString notHttps = QStringLiteral("DantrelUpdateFeedURL must be HTTPS.");
    const QString missingKey = QStringLiteral("Missing DantrelUpdatePublicEDKey.");
    const QString placeholder =
        QStringLiteral("Dantrel Updater public key is still the release-blocking placeholder.");
    const QString placeholderKey = QString(UpdateBundle::publicEDKeyPlaceholder);
    // The rows follow the order of the checks: a feed is present, it is HTTPS, a key is present,
    // the key is not the placeholder. Values are trimmed first, so " \n\t" counts as missing and a
    // padded placeholder is still recognised. A number in place of a text also counts as missing.
    // Apart from that the key's form is not judged here: "something" passes.
    const std::vector<Case> cases{
        {"padded https feed with a key passes",
         {{"DantrelUpdateFeedURL", " https://x/f \n"}, {"DantrelUpdatePublicEDKey", validKey}},
         std::nullopt},
        {"no feed entry", {{"DantrelUpdatePublicEDKey", validKey}}, missingFeed},
        {"blank feed entry",
         {{"DantrelUpdateFeedURL", " \n\t"}, {"DantrelUpdatePublicEDKey", validKey}},
         missingFeed},
        {"feed entry that is not a text",
         {{"DantrelUpdateFeedURL", 42}, {"DantrelUpdatePublicEDKey", validKey}},
         missingFeed},
        {"http feed",
         {{"DantrelUpdateFeedURL", "http://x"}, {"DantrelUpdatePublicEDKey", validKey}},
         notHttps},
        {"scheme compared by case",
         {{"DantrelUpdateFeedURL", "HTTPS://x/f"}, {"DantrelUpdatePublicEDKey", validKey}},
         std::nullopt},
        {"no scheme",
         {{"DantrelUpdateFeedURL", "x/f"}, {"DantrelUpdatePublicEDKey", validKey}},
         notHttps},
        {"http feed without a key fails on the feed first",
         {{"DantrelUpdateFeedURL", "http://x"}},
         notHttps},
        {"https feed without a key", {{"DantrelUpdateFeedURL", "https://x/f"}}, missingKey},
        {"blank key",
         {{"DantrelUpdateFeedURL", "https://x/f"}, {"DantrelUpdatePublicEDKey", "  "}},
         missingKey},
        {"placeholder key",
         {{"DantrelUpdateFeedURL", "https://x/f"},
          {"DantrelUpdatePublicEDKey", " " + placeholderKey + "\n"}},
         placeholder},
        {"any other key passes",
         {{"DantrelUpdateFeedURL", "https://x/f"}, {"DantrelUpdatePublicEDKey", "something"}},
         std::nullopt},
    };
    for (const Case& testCase : cases) {
        const UpdateConfiguration result = UpdateManager::configuration(bundle(testCase.entries));
        // Usability and warning have to agree: a usable configuration carries no warning, and an
        // unusable one names exactly the first check that failed.
        EXPECT_EQ(result.isUsable, !testCase.warning.has_value()) << testCase.name;
        EXPECT_EQ(result.warning, testCase.warning) << testCase.name;
    }
}

TEST(UpdateManagerTests, StartsUnconfiguredWithAutomaticChecksOn) {
    ManagerFixture fixture;
    EXPECT_FALSE(fixture.manager.canCheckForUpdates());
    EXPECT_FALSE(fixture.manager.lastCheckDate().has_value());
    // Before initializing there is no warning although checking is impossible, so the lack of a
    // warning alone does not mean that the manager is ready.
    EXPECT_FALSE(fixture.manager.configurationWarning().has_value());
    EXPECT_TRUE(fixture.manager.automaticallyChecksForUpdates());
    EXPECT_FALSE(fixture.manager.hasUpdaterController());
}

TEST(UpdateManagerTests, AnInvalidBundleDisablesCheckingWithItsWarningAndNoController) {
    ManagerFixture fixture;
    int warningChanged = 0;
    QObject::connect(&fixture.manager, &UpdateManager::configurationWarningChanged,
                     [&] { ++warningChanged; });
    // This bundle fails twice, with an http feed and no key, yet only the feed is named and the
    // warning signal comes once.
    fixture.manager.initialize(bundle({{"DantrelUpdateFeedURL", "http://x"}}));
    EXPECT_FALSE(fixture.manager.canCheckForUpdates());
    EXPECT_EQ(fixture.manager.configurationWarning(),
              QStringLiteral("DantrelUpdateFeedURL must be HTTPS."));
    EXPECT_EQ(warningChanged, 1);
    // The entries are judged before a controller is made, so a refused bundle never reaches the
    // factory.
    EXPECT_EQ(fixture.log->created, 0);
}

TEST(UpdateManagerTests, InitializingTwiceWithAValidBundleMakesOneController) {
    ManagerFixture fixture;
    int canCheckChanged = 0;
    QObject::connect(&fixture.manager, &UpdateManager::canCheckForUpdatesChanged,
                     [&] { ++canCheckChanged; });
    fixture.manager.initialize(validBundle());
    // The second call finds a controller in place and keeps it. The ability to check stays true,
    // so its change signal is not sent again and both counts remain 1.
    fixture.manager.initialize(validBundle());
    EXPECT_EQ(fixture.log->created, 1);
    EXPECT_TRUE(fixture.manager.canCheckForUpdates());
    EXPECT_FALSE(fixture.manager.configurationWarning().has_value());
    EXPECT_EQ(canCheckChanged, 1);
}

TEST(UpdateManagerTests, ALaterInvalidBundleDisablesCheckingButKeepsTheController) {
    ManagerFixture fixture;
    fixture.manager.initialize(validBundle());
    // An empty bundle withdraws the permission to check but does not destroy the controller made
    // for the earlier one. Having a controller and being able to check are separate states.
    fixture.manager.initialize(bundle({}));
    EXPECT_FALSE(fixture.manager.canCheckForUpdates());
    EXPECT_TRUE(fixture.manager.hasUpdaterController());
    EXPECT_EQ(fixture.manager.configurationWarning(),
              QStringLiteral("Missing DantrelUpdateFeedURL."));
    // The fixture's main bundle has no entries either, so reading it again would not help, and the
    // kept controller must not be asked.
    fixture.manager.checkForUpdates();
    EXPECT_EQ(fixture.log->checks, 0);
}

TEST(UpdateManagerTests, InitializingPublishesTheUpdatersOwnAutomaticSetting) {
    ManagerFixture fixture;
    // Preset before the controller exists, so that its value differs from the manager's starting
    // value of true and the change can be seen.
    fixture.log->automatic = false;
    int automaticChanged = 0;
    QObject::connect(&fixture.manager, &UpdateManager::automaticallyChecksForUpdatesChanged,
                     [&] { ++automaticChanged; });
    fixture.manager.initialize(validBundle());
    EXPECT_FALSE(fixture.manager.automaticallyChecksForUpdates());
    EXPECT_EQ(automaticChanged, 1);
    // The value travels from the updater to the manager only. Writing it back would turn a mere
    // reading into a stored choice.
    EXPECT_TRUE(fixture.log->automaticWrites.isEmpty());
}

TEST(UpdateManagerTests, ACheckBeforeInitializingInitializesWithTheMainBundleFirst) {
    ManagerFixture fixture;
    fixture.mainBundle = validBundle();
    // No initialize call comes before this one: the manager fetches the main bundle, makes the
    // controller and forwards the check, all within this call.
    fixture.manager.checkForUpdates();
    EXPECT_EQ(fixture.log->created, 1);
    EXPECT_EQ(fixture.log->checks, 1);
    EXPECT_EQ(fixture.manager.lastCheckDate(), fixture.now);
}

TEST(UpdateManagerTests, AnUnconfiguredCheckRecordsTheTimeAndPicksUpACorrectedBundle) {
    ManagerFixture fixture;
    // Initialized with the empty main bundle, so the manager has been set up but remains
    // unconfigured.
    fixture.manager.initialize(fixture.mainBundle);
    int lastCheckChanged = 0;
    QObject::connect(&fixture.manager, &UpdateManager::lastCheckDateChanged,
                     [&] { ++lastCheckChanged; });
    fixture.manager.checkForUpdates();
    // The time is recorded although no controller was asked, so this date tells when a check was
    // requested and not that one took place.
    EXPECT_EQ(fixture.manager.lastCheckDate(), fixture.now);
    EXPECT_EQ(lastCheckChanged, 1);
    EXPECT_EQ(fixture.log->checks, 0);
    EXPECT_FALSE(fixture.manager.canCheckForUpdates());

    fixture.mainBundle = validBundle();
    // One minute later, so that the final comparison cannot be met by the date of the first check.
    fixture.now = fixture.now.addSecs(60);
    // While unconfigured, a check reads the main bundle again. The corrected one is picked up
    // without a separate initialize call, and the old warning is cleared.
    fixture.manager.checkForUpdates();
    EXPECT_TRUE(fixture.manager.canCheckForUpdates());
    EXPECT_FALSE(fixture.manager.configurationWarning().has_value());
    EXPECT_EQ(fixture.log->checks, 1);
    EXPECT_EQ(fixture.manager.lastCheckDate(), fixture.now);
}

TEST(UpdateManagerTests, TheAutomaticSettingIsForwardedOnlyWhenItChanges) {
    ManagerFixture fixture;
    fixture.manager.setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(fixture.manager.automaticallyChecksForUpdates());
    // No controller: only held here, then replaced by the updater's own value.
    fixture.manager.initialize(validBundle());
    // The false set above is gone, because the controller's log still says true and the
    // controller's value wins on initializing.
    EXPECT_TRUE(fixture.manager.automaticallyChecksForUpdates());
    EXPECT_TRUE(fixture.log->automaticWrites.isEmpty());

    fixture.manager.setAutomaticallyChecksForUpdates(true);
    // The setting was already true, so nothing is forwarded.
    EXPECT_TRUE(fixture.log->automaticWrites.isEmpty());
    fixture.manager.setAutomaticallyChecksForUpdates(false);
    fixture.manager.setAutomaticallyChecksForUpdates(false);
    // Two calls with false make a single write: the first changes the value and the second finds
    // it unchanged.
    EXPECT_EQ(fixture.log->automaticWrites, QList<bool>{false});
}

TEST(UpdateManagerTests, TheBundleFileIsReadFromDiskAndAnUnreadableOneHasNoEntries) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("bundle-info.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"DantrelUpdateFeedURL": "https://x/f", "DantrelVersion": "2.3.4"})");
    file.close();
    const UpdateBundle read = UpdateBundle::fromFile(path);
    EXPECT_EQ(read.object(UpdateBundle::feedURLKey).toString(), QStringLiteral("https://x/f"));
    EXPECT_EQ(read.version(), QStringLiteral("2.3.4"));
    // The warning is about the key, which shows that the feed address in the file was found and
    // accepted.
    EXPECT_EQ(UpdateManager::configuration(read).warning,
              QStringLiteral("Missing DantrelUpdatePublicEDKey."));

    // The same path now holds text that is not JSON. It reads as a bundle without entries, so the
    // very first check fails.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not json");
    file.close();
    EXPECT_EQ(UpdateManager::configuration(UpdateBundle::fromFile(path)).warning,
              QStringLiteral("Missing DantrelUpdateFeedURL."));
    // A file that does not exist gives an empty bundle too, with no exception, so callers handle
    // both cases through the configuration warning.
    EXPECT_EQ(UpdateBundle::fromFile(folder.filePath(QStringLiteral("absent.json"))),
              UpdateBundle());
}

} // namespace
} // namespace velmora
