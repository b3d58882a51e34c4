/*
 * Checks how DiagnosticsStore counts events in the preferences store and builds a snapshot for
 * export. The fixture, its preferences and the store under test share one UserDefaultsStore, so a
 * test can change a setting or plant raw bytes and the store sees them on its next call. The clock
 * is replaced by a fixed time, which lets snapshots be compared whole. Counting works only while
 * collection is on, so most tests enable it first.
 */
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace velmora {
namespace {

using Keys = AppPreferencesKeys;

const QDateTime snapshotTime(QDate(2024, 5, 1), QTime(9, 30, 15), Qt::UTC);

class DiagnosticsStoreTests : public testing::Test {
protected:
    // Writes the setting through the same defaults object that the store reads, so it takes effect
    // without rebuilding the store.
    void enableCollection(bool enabled = true) {
        AppPreferences(defaults).setDiagnosticsCollectionEnabled(enabled);
    }
    // Reads the stored bytes directly instead of asking the store. Absent or unparsable data gives
    // an empty object.
    QJsonObject storedCounts() const {
        return QJsonDocument::fromJson(defaults->data(DiagnosticsStore::countsKey).value_or(""))
            .object();
    }

    QTemporaryDir folder;
    // The order of these members matters: the folder supplies the path for defaults, and the store
    // is built from defaults.
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath("defaults.json"));
    DiagnosticsStore store{defaults, [] {
                               return snapshotTime;
                           }};
};

TEST(DiagnosticsEventTests, RawValuesAreTheCaseNames) {
    EXPECT_EQ(allDiagnosticsEvents.size(), 10u);
    EXPECT_EQ(toRawValue(DiagnosticsEvent::onboardingVerificationCompleted),
              "onboardingVerificationCompleted");
    // Each name must convert back to its own event, which would fail if two events shared a name.
    // The lookup regards case, as the capitalised name below shows.
    for (const DiagnosticsEvent event : allDiagnosticsEvents) {
        EXPECT_EQ(diagnosticsEventFromRawValue(toRawValue(event)), event);
    }
    EXPECT_EQ(diagnosticsEventFromRawValue("RecordingStarted"), std::nullopt);
}

TEST_F(DiagnosticsStoreTests, NothingIsCountedWhileCollectionIsOff) {
    store.record(DiagnosticsEvent::recordingStarted);
    // The key itself must be absent, not merely hold an empty object.
    EXPECT_FALSE(defaults->object(DiagnosticsStore::countsKey).isValid());
    EXPECT_EQ(store.count(DiagnosticsEvent::recordingStarted), 0);
}

TEST_F(DiagnosticsStoreTests, CountsAreStoredAsAJsonObjectOfTheEventsSeen) {
    enableCollection();
    store.record(DiagnosticsEvent::recordingStarted);
    // Events never recorded have no entry, rather than one with zero.
    EXPECT_EQ(storedCounts(), QJsonObject({{"recordingStarted", 1}}));
    store.record(DiagnosticsEvent::recordingStarted);
    store.record(DiagnosticsEvent::fileTranscriptionFailed);
    EXPECT_EQ(store.count(DiagnosticsEvent::recordingStarted), 2);
    EXPECT_EQ(store.count(DiagnosticsEvent::fileTranscriptionFailed), 1);
    EXPECT_EQ(store.count(DiagnosticsEvent::recordingCompleted), 0);

    store.reset();
    // Resetting removes the key, which brings back the state before the first event.
    EXPECT_FALSE(defaults->object(DiagnosticsStore::countsKey).isValid());
    EXPECT_EQ(store.count(DiagnosticsEvent::recordingStarted), 0);
}

TEST_F(DiagnosticsStoreTests, UnreadableCountsReadAsNoneAndAreOverwritten) {
    enableCollection();
    // Covers bytes that aren't JSON, JSON that isn't an object, and counts that are text or a
    // fraction. In each case the next record starts from nothing, so the bad recordingStarted
    // entry is gone afterwards instead of being carried along.
    for (const QByteArray& garbage : {QByteArray("\x01\x02 not json"), QByteArray("[1, 2]"),
                                      QByteArray(R"({"recordingStarted": "many"})"),
                                      QByteArray(R"({"recordingStarted": 1.5})")}) {
        defaults->setData(DiagnosticsStore::countsKey, garbage);
        EXPECT_EQ(store.count(DiagnosticsEvent::recordingStarted), 0) << garbage.toStdString();
        store.record(DiagnosticsEvent::recordingFailed);
        EXPECT_EQ(storedCounts(), QJsonObject({{"recordingFailed", 1}}));
    }
}

TEST_F(DiagnosticsStoreTests, ACountAtTheLargestValueStaysThere) {
    enableCollection();
    // This value has no exact double form, so the count has to pass through JSON as an integer.
    // One more event must neither wrap to a negative number nor reset the count.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    defaults->setData(DiagnosticsStore::countsKey,
                      QJsonDocument(QJsonObject({{"recordingStarted", largest}})).toJson());
    store.record(DiagnosticsEvent::recordingStarted);
    EXPECT_EQ(store.count(DiagnosticsEvent::recordingStarted), largest);
}

TEST_F(DiagnosticsStoreTests, ConcurrentRecordsAllLand) {
    enableCollection();
    constexpr int threads = 4;
    constexpr int perThread = 50;
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        // Recording reads the counts, adds one and writes them back. If two threads did this at
        // once, one increment would be lost and the total would fall below 4 * 50 = 200.
        workers.emplace_back([this] {
            for (int j = 0; j < perThread; ++j) {
                store.record(DiagnosticsEvent::vocabularyCorrectionLearned);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(store.count(DiagnosticsEvent::vocabularyCorrectionLearned), threads * perThread);
}

TEST_F(DiagnosticsStoreTests, TurningCollectionOffHidesButKeepsTheCounts) {
    enableCollection();
    store.record(DiagnosticsEvent::onboardingCompleted);
    // The event recorded next is ignored, so the count stays at 1. It is hidden from the snapshot
    // but still readable through count(), and the next event after enabling again makes it 2.
    enableCollection(false);
    store.record(DiagnosticsEvent::onboardingCompleted);

    const DiagnosticsSnapshot hidden = store.snapshot("1.2.3");
    EXPECT_FALSE(hidden.diagnosticsEnabled);
    EXPECT_TRUE(hidden.counts.isEmpty());
    EXPECT_EQ(store.count(DiagnosticsEvent::onboardingCompleted), 1);

    enableCollection();
    store.record(DiagnosticsEvent::onboardingCompleted);
    EXPECT_EQ(store.snapshot("1.2.3").counts, (QMap<QString, qint64>{{"onboardingCompleted", 2}}));
}

TEST_F(DiagnosticsStoreTests, TheSnapshotHoldsSettingsAndCountsOnly) {
    enableCollection();
    const AppPreferences preferences(defaults);
    preferences.setSelectedBackend(QStringLiteral("Local (whisper.cpp)"));
    preferences.setLocalOnlyMode(true);
    defaults->setBoolean(Keys::autoLearnVocabulary, true);
    // Two replacements are stored, and the snapshot may reveal only that number. The phrases are
    // the user's own text and must not reach the exported JSON.
    defaults->setData(Keys::customReplacements,
                      R"({"gonna": "going to", "secret phrase": "private text"})");
    store.record(DiagnosticsEvent::recordingCompleted);

    const DiagnosticsSnapshot snapshot = store.snapshot("2.0.1");
    // The fields are filled by position, so adjacent booleans are easy to swap. The lone false is
    // the onboarding flag, as the JSON below shows.
    EXPECT_EQ(snapshot, (DiagnosticsSnapshot{snapshotTime,
                                             "2.0.1",
                                             true,
                                             "Local (whisper.cpp)",
                                             true,
                                             false,
                                             true,
                                             2,
                                             {{"recordingCompleted", 1}}}));

    const QByteArray json = DiagnosticsStore::makeSnapshotJSON(snapshot);
    EXPECT_FALSE(json.contains("private text"));
    EXPECT_FALSE(json.contains("secret phrase"));
    // The text is compared exactly: keys in alphabetical order, four spaces of indent and a final
    // newline.
    EXPECT_EQ(json, R"json({
    "appVersion": "2.0.1",
    "autoLearnVocabulary": true,
    "counts": {
        "recordingCompleted": 1
    },
    "customReplacementCount": 2,
    "diagnosticsEnabled": true,
    "generatedAt": "2024-05-01T09:30:15Z",
    "hasCompletedOnboarding": false,
    "localOnlyMode": true,
    "selectedBackend": "Local (whisper.cpp)"
}
)json");
}

TEST_F(DiagnosticsStoreTests, AbsentAndUnreadableSettingsGiveTheirDefaults) {
    // A replacement must map text to text, so a number as the value makes the count 0.
    defaults->setData(Keys::customReplacements, R"({"a": 1})");
    const DiagnosticsSnapshot snapshot = store.snapshot("1.0");
    EXPECT_EQ(snapshot.customReplacementCount, 0);
    EXPECT_EQ(snapshot.selectedBackend, std::nullopt);
    EXPECT_FALSE(snapshot.autoLearnVocabulary);
    EXPECT_EQ(snapshot.generatedAt, snapshotTime);

    const QJsonObject json =
        QJsonDocument::fromJson(DiagnosticsStore::makeSnapshotJSON(snapshot)).object();
    EXPECT_FALSE(json.contains("selectedBackend"));
    EXPECT_EQ(json.value("counts"), QJsonObject());
    // An absent backend is left out instead of written as null, which leaves eight of the nine
    // keys. Empty counts are still written as an empty object.
    EXPECT_EQ(json.size(), 8);
}

} // namespace
} // namespace velmora
