/*
 * Checks how lists of file records are kept in the settings store: under each key lies one JSON
 * object that maps a folder path to that folder's records. The tests write with persist, read with
 * load, and also look at the raw stored value to see what was really written. They cover the
 * separation of folders and keys, the removal of emptied entries, and recovery from data that
 * cannot be decoded. Every test gets its own settings file in a temporary folder.
 */
#include "VelmoraCore/FileTranscription/WatchFolderStoredFiles.h"
#include "VelmoraCore/Preferences/ServiceInitialValues.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {
namespace watchFolderStoredFilesTests {

const QString pendingKey = ServiceInitialValues::WatchFolderManager::pendingKey.toString();
const QString completedKey = ServiceInitialValues::WatchFolderManager::completedKey.toString();

// The fractions .5 and .25 are exact in binary, so comparing records for equality does not depend
// on rounding.
const WatchFolderQueuedFile a{"/in/a.wav", 10, 100.5};
const WatchFolderQueuedFile b{"/in/b.mp3", 20, 200.25};
const WatchFolderQueuedFile c{"/other/c.wav", 30, 300.0};

class WatchFolderStoredFilesTests : public testing::Test {
protected:
    // Gives an empty object for an absent key as well as for unreadable data. A test that must
    // tell a removed key from a stored empty object therefore asks defaults.object(key).isValid()
    // instead.
    QJsonObject storedObject(const QString& key) const {
        return QJsonDocument::fromJson(defaults.data(key).value_or(QByteArray())).object();
    }

    QTemporaryDir root;
    // Must be declared after root, because members are initialised in declaration order and this
    // path is built from root.
    UserDefaultsStore defaults{root.filePath("settings.json")};
};

TEST_F(WatchFolderStoredFilesTests, EachFolderHasItsOwnMemberUnderEachKey) {
    // The records go in as b, a, so the load below also shows that the given order is kept and not
    // sorted.
    WatchFolderStoredFiles::persist(defaults, pendingKey, "/in", {b, a});
    WatchFolderStoredFiles::persist(defaults, pendingKey, "/other", {c});
    WatchFolderStoredFiles::persist(defaults, completedKey, "/in", {a});

    EXPECT_EQ(WatchFolderStoredFiles::load(defaults, pendingKey, "/in"),
              QList<WatchFolderQueuedFile>({b, a}));
    EXPECT_EQ(WatchFolderStoredFiles::load(defaults, pendingKey, "/other"),
              QList<WatchFolderQueuedFile>({c}));
    EXPECT_EQ(WatchFolderStoredFiles::load(defaults, completedKey, "/in"),
              QList<WatchFolderQueuedFile>({a}));
    // "/other" has records under pendingKey only, so an empty result here shows that the keys do
    // not mix.
    EXPECT_TRUE(WatchFolderStoredFiles::load(defaults, completedKey, "/other").isEmpty());

    // Compact JSON: one object from folder path to that folder's records.
    const QByteArray stored = *defaults.data(completedKey);
    EXPECT_FALSE(stored.contains('\n'));
    EXPECT_EQ(QJsonDocument::fromJson(stored).object(),
              (QJsonObject{{"/in", QJsonArray{a.toJson()}}}));
}

TEST_F(WatchFolderStoredFilesTests, AnEmptiedListLosesItsMemberAndTheLastOneTheKey) {
    WatchFolderStoredFiles::persist(defaults, pendingKey, "/in", {a});
    WatchFolderStoredFiles::persist(defaults, pendingKey, "/other", {c});

    WatchFolderStoredFiles::persist(defaults, pendingKey, "/in", {});
    // The "/in" member itself must go; an empty array left behind would still show up among the
    // keys.
    EXPECT_EQ(storedObject(pendingKey).keys(), QStringList({"/other"}));

    WatchFolderStoredFiles::persist(defaults, pendingKey, "/other", {});
    // An invalid QVariant means the key is gone, not that it holds an empty object.
    EXPECT_FALSE(defaults.object(pendingKey).isValid());

    // Emptying a list that was never stored writes nothing.
    WatchFolderStoredFiles::persist(defaults, completedKey, "/in", {});
    EXPECT_FALSE(defaults.object(completedKey).isValid());
}

TEST_F(WatchFolderStoredFilesTests, UndecodableDataReadsEmptyAndIsReplacedByTheNextWrite) {
    const QJsonObject goodOther{{"/other", QJsonArray{c.toJson()}}};
    struct Case {
        std::string name;
        // A QVariant, so that a case can hold either bytes or a text; the last case differs from
        // data by its type, not by its characters.
        QVariant stored;
    };
    const QList<Case> cases{
        {"not JSON", QByteArray("{\"/in\": [")},
        {"a JSON array", QByteArray("[]")},
        {"a member that is no list", QByteArray(R"({"/in": {"path": "/in/a.wav"}})")},
        {"one malformed record beside good ones",
         QJsonDocument(QJsonObject{{"/in", QJsonArray{a.toJson(), QJsonObject{{"path", 1}}}},
                                   {"/other", goodOther.value("/other")}})
             .toJson()},
        {"a text, not data", QString("{}")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each round starts by overwriting what persist left in the round before. If that failed,
        // the checks would run on the old value, hence the ASSERT.
        ASSERT_TRUE(defaults.setObject(pendingKey, testCase.stored));
        EXPECT_TRUE(WatchFolderStoredFiles::load(defaults, pendingKey, "/in").isEmpty());
        // Decoding is all or nothing across folders: in the fourth case the record under "/other"
        // is well formed, yet it is not returned because its neighbour under "/in" is malformed.
        EXPECT_TRUE(WatchFolderStoredFiles::load(defaults, pendingKey, "/other").isEmpty());
        EXPECT_EQ(defaults.object(pendingKey), testCase.stored) << "reading leaves it alone";

        WatchFolderStoredFiles::persist(defaults, pendingKey, "/in", {b});
        // The write starts from an empty object when the old value cannot be decoded, so even the
        // good "/other" record of the fourth case is dropped.
        EXPECT_EQ(storedObject(pendingKey), (QJsonObject{{"/in", QJsonArray{b.toJson()}}}));
    }
}

} // namespace watchFolderStoredFilesTests
} // namespace
} // namespace velmora
