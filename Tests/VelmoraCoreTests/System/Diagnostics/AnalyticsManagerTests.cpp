/*
 * Checks which analytics events leave AnalyticsManager, with what properties, and what it logs.
 * The fixture replaces the network with a callback that stores each event, so a test can compare
 * the whole list. Sending depends on two conditions, the stored opt-in and the initialized state,
 * and the tests switch these separately. The bucket and property tests call static functions and
 * need no manager.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/System/Diagnostics/AnalyticsManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using dantrel::test::LogCapture;
using Properties = AnalyticsManager::Properties;
using Captured = std::pair<QString, Properties>;

class AnalyticsManagerTests : public testing::Test {
protected:
    // The callback writes to this fixture's captured list, so a manager must not outlive the test.
    // Passing true for isInitialized gives a ready manager without calling initialize() or having
    // a key.
    AnalyticsManager makeManager(bool isInitialized, QString projectKey = {}) {
        return AnalyticsManager(
            preferences, isInitialized,
            [this](const QString& event, const Properties& properties) {
                captured.emplace_back(event, properties);
            },
            std::move(projectKey));
    }

    QTemporaryDir folder;
    // Declared after folder because its file path comes from there; members are initialized in
    // order of declaration.
    AppPreferences preferences{std::make_shared<UserDefaultsStore>(folder.filePath("d.json"))};
    std::vector<Captured> captured;
};

// Calls the tracking methods in the order that the expected list below repeats. The mode name is a
// marker that must turn up neither in the events nor in the log.
void trackEverything(const AnalyticsManager& manager) {
    manager.trackRecordingStarted("Whisper");
    manager.trackRecordingCompleted("Whisper", 45, 120);
    manager.trackFileTranscription("Whisper");
    manager.trackMeetingCaptureStarted();
    manager.trackModeUsed("Private Mode Name", true);
    manager.trackOnboardingCompleted();
    manager.trackAuthSignedIn();
    manager.trackAuthSignedOut();
    manager.trackCloudUploadStarted();
    manager.trackCloudUploadCompleted(14.9);
}

TEST_F(AnalyticsManagerTests, AnInitializedWrapperWithOptInSendsTheVocabulary) {
    preferences.setAnalyticsOptIn(true);
    LogCapture log(QStringLiteral("com.dantrel.Analytics"));
    trackEverything(makeManager(true));
    // The exact numbers are replaced by ranges: 45 seconds becomes 30-60s, 120 words becomes
    // 50-200 and 14.9 minutes becomes 5-15m. A mode is reported only by whether it is built in.
    const std::vector<Captured> expected{
        {"recording.started", {{"backend", "Whisper"}}},
        {"recording.completed",
         {{"backend", "Whisper"}, {"duration_bucket", "30-60s"}, {"word_count_bucket", "50-200"}}},
        {"file.transcription", {{"backend", "Whisper"}}},
        {"meeting.started", {}},
        {"mode.used", {{"is_built_in", "true"}}},
        {"onboarding.completed", {}},
        {"auth.signed_in", {}},
        {"auth.signed_out", {}},
        {"cloud.upload_started", {}},
        {"cloud.upload_completed", {{"minutes_bucket", "5-15m"}}},
    };
    EXPECT_EQ(captured, expected);
    for (const auto& [type, text] : log.messages()) {
        EXPECT_FALSE(text.contains("Private Mode Name"));
    }
    // One log line per event sent. The check is fatal because the next one reads the first
    // element.
    ASSERT_EQ(log.messages().size(), 10);
    EXPECT_EQ(log.messages()[0],
              std::make_pair(QtDebugMsg,
                             QString(R"(Analytics: recording.started ["backend": "Whisper"])")));
}

TEST_F(AnalyticsManagerTests, NothingIsSentWithoutOptInOrInitialization) {
    // The opt-in has not been set yet, so this also shows that it is off by default.
    trackEverything(makeManager(true));
    EXPECT_TRUE(captured.empty());

    preferences.setAnalyticsOptIn(true);
    trackEverything(makeManager(false));
    EXPECT_TRUE(captured.empty());

    // The opt-in is read at each send.
    const AnalyticsManager started = makeManager(true);
    started.trackAuthSignedIn();
    preferences.setAnalyticsOptIn(false);
    started.trackAuthSignedOut();
    // Only the sign-in went out while the opt-in was on. The sign-out came from the same manager
    // after the switch, so a value cached at construction would fail here.
    EXPECT_EQ(captured, (std::vector<Captured>{{"auth.signed_in", {}}}));
}

TEST_F(AnalyticsManagerTests, InitializingNeedsOptInAndAProjectKey) {
    LogCapture log(QStringLiteral("com.dantrel.Analytics"));
    AnalyticsManager withoutKey = makeManager(false);
    // Both the opt-in and the key are absent here, and the log names only the opt-in, so that is
    // checked first.
    withoutKey.initialize();
    preferences.setAnalyticsOptIn(true);
    // With the opt-in now on, the absent key is what stops it. A refused call doesn't prevent a
    // later attempt.
    withoutKey.initialize();
    EXPECT_FALSE(withoutKey.isInitialized());
    withoutKey.trackOnboardingCompleted();
    EXPECT_TRUE(captured.empty());

    AnalyticsManager withKey = makeManager(false, QStringLiteral("phc_test"));
    withKey.initialize();
    EXPECT_TRUE(withKey.isInitialized());

    QStringList lines;
    for (const auto& [type, text] : log.messages()) {
        lines.append(text);
    }
    // The exact list also shows that the event dropped above left no log line.
    EXPECT_EQ(lines,
              QStringList({"AnalyticsManager: opt-in disabled, skipping initialization",
                           "AnalyticsManager: analytics project key not configured, skipping "
                           "initialization",
                           "AnalyticsManager: initialized"}));
}

// Each range includes its lower bound and excludes its upper one: 9 seconds is 0-10s, while 10 is
// already 10-30s. Negative durations and word counts fall into the lowest range.
TEST(AnalyticsBucketTests, NumbersBecomeCoarseBuckets) {
    const std::pair<qint64, QString> durations[] = {
        {-5, "0-10s"},  {0, "0-10s"},   {9, "0-10s"}, {10, "10-30s"}, {29, "10-30s"},
        {30, "30-60s"}, {59, "30-60s"}, {60, "1-5m"}, {299, "1-5m"},  {300, "5m+"},
    };
    for (const auto& [seconds, bucket] : durations) {
        EXPECT_EQ(AnalyticsManager::durationBucket(seconds), bucket) << seconds;
    }
    const std::pair<qint64, QString> words[] = {
        {-1, "0-10"},   {9, "0-10"},     {10, "10-50"}, {49, "10-50"},
        {50, "50-200"}, {199, "50-200"}, {200, "200+"},
    };
    for (const auto& [count, bucket] : words) {
        EXPECT_EQ(AnalyticsManager::wordCountBucket(count), bucket) << count;
    }
    // Fractions aren't rounded up, so 4.99 stays in 1-5m. NaN compares false with every bound, so
    // its place in the last range depends on how the comparisons are written; turning them round
    // could move it.
    const std::pair<double, QString> minutes[] = {
        {0.5, "0-1m"},
        {1, "1-5m"},
        {4.99, "1-5m"},
        {14.9, "5-15m"},
        {15, "15-60m"},
        {60, "60m+"},
        {std::numeric_limits<double>::quiet_NaN(), "60m+"},
    };
    for (const auto& [value, bucket] : minutes) {
        EXPECT_EQ(AnalyticsManager::minutesBucket(value), bucket) << value;
    }
}

TEST(AnalyticsPropertyTests, OnlyAllowedKeysPassExactly) {
    // Keys are matched with regard to case, so Backend is dropped although backend passes. Unknown
    // keys such as transcript are removed silently, and the rest of the event is kept.
    const Properties given{{"backend", "Whisper"},
                           {"Backend", "x"},
                           {"transcript", "secret"},
                           {"minutes_bucket", "0-1m"}};
    EXPECT_EQ(AnalyticsManager::sanitizedProperties(given),
              (Properties{{"backend", "Whisper"}, {"minutes_bucket", "0-1m"}}));
}

} // namespace
} // namespace velmora
