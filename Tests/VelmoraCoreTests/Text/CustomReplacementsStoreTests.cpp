/*
 * Checks how replacements are sorted, saved, removed and read back, using a settings file in a
 * temporary folder. Tests in the fixture write through the store, or plant a raw value through the
 * shared UserDefaultsStore, then compare with what a second UserDefaultsStore reads from the same
 * path. Sorting is checked on its own, with no file behind it. Throughout, a key counts as the
 * same entry when its text is canonically equivalent, while letter case and surrounding spaces
 * still tell keys apart.
 */
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Text/CustomReplacementsStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using Entry = CustomReplacementsStore::Entry;

const QString key = AppPreferencesKeys::customReplacements;
// "é" composed, and as "e" followed by a combining acute accent.
const QString composedE = QStringLiteral("caf\u00E9");
const QString decomposedE = QStringLiteral("cafe\u0301");

class CustomReplacementsStoreTest : public testing::Test {
protected:
    // The object stored under the key, read back from the file.
    QJsonObject storedObject() const {
        // A new store is opened on the same path, so the answer doesn't come from the fixture's
        // own objects. A missing key and data that isn't a JSON object both give an empty object
        // here.
        const std::optional<QByteArray> data = UserDefaultsStore(path()).data(key);
        return data ? QJsonDocument::fromJson(*data).object() : QJsonObject();
    }

    QString path() const { return folder.filePath(QStringLiteral("defaults.json")); }

    // The order of these members matters: path() needs the folder when the settings are built, and
    // the store is built over those settings.
    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults = std::make_shared<UserDefaultsStore>(path());
    CustomReplacementsStore store{*defaults};
};

TEST(CustomReplacementsStoreSortTest, OrdersByCodePointOfTheComposedTextWithoutFoldingCase) {
    struct Case {
        const char* name;
        CustomReplacementsCodec::Replacements replacements;
        QStringList order;
    };
    const Case cases[] = {
        {"capital before small", {{"teh", "the"}, {"Teh", "The"}}, {"Teh", "teh"}},
        {"Z before a", {{"apple", "Apple"}, {"Zed", "zed"}}, {"Zed", "apple"}},
        // Composed "é" is U+00E9, after "f"; its decomposed spelling sorts
        // the same way, not by its leading "e".
        {"decomposed sorts as composed",
         {{decomposedE, "x"}, {QStringLiteral("caff"), "y"}},
         {QStringLiteral("caff"), decomposedE}},
        // UTF-16 puts a surrogate pair (D83D…) before U+FF01; code points do not.
        {"beyond the basic plane last",
         {{QStringLiteral("\U0001F600"), "smile"}, {QStringLiteral("\uFF01"), "bang"}},
         {QStringLiteral("\uFF01"), QStringLiteral("\U0001F600")}},
        {"spaces kept and sorted first", {{" on", "x"}, {"on", "y"}}, {" on", "on"}},
    };
    for (const Case& item : cases) {
        QStringList order;
        for (const Entry& entry : CustomReplacementsStore::sorted(item.replacements)) {
            // QString equality compares code units, so the decomposed case also shows that the key
            // comes back in the spelling it was given, not composed.
            order.append(entry.heard);
        }
        EXPECT_EQ(order, item.order) << item.name;
    }
}

TEST_F(CustomReplacementsStoreTest, SettingReplacesTheEntryOfAnEquivalentSpellingOnly) {
    store.set(composedE, QStringLiteral("Café"));
    store.set(QStringLiteral("Teh"), QStringLiteral("The"));
    store.set(QStringLiteral("teh"), QStringLiteral("the"));
    // This spelling is equivalent to the first key, so it takes that entry over, key and value
    // both. "Teh" and "teh" differ in case and stay two entries.
    store.set(decomposedE, QStringLiteral("CAFÉ"));

    EXPECT_EQ(storedObject(), (QJsonObject{{decomposedE, "CAFÉ"}, {"Teh", "The"}, {"teh", "the"}}))
        << "one entry per canonically equivalent text, two for two letter cases";

    // The entry is stored under the decomposed spelling by now, so removal has to match by
    // equivalence as well.
    store.remove(composedE);
    EXPECT_EQ(storedObject(), (QJsonObject{{"Teh", "The"}, {"teh", "the"}}));
}

TEST_F(CustomReplacementsStoreTest, EveryWriteStartsFromTheStoredValue) {
    store.set(QStringLiteral("jon"), QStringLiteral("John"));
    // Another writer over the same settings, as the learner is.
    CustomReplacementsStore(*defaults).set(QStringLiteral("kate"), QStringLiteral("Cate"));
    // If the store wrote from a copy kept since "jon", this write would drop "kate".
    store.set(QStringLiteral("bob"), QStringLiteral("Rob"));
    // Removing a text that has no entry leaves the others as they are.
    store.remove(QStringLiteral("nobody"));

    EXPECT_EQ(storedObject(), (QJsonObject{{"jon", "John"}, {"kate", "Cate"}, {"bob", "Rob"}}));
    EXPECT_EQ(store.sortedEntries(),
              (QList<Entry>{{"bob", "Rob"}, {"jon", "John"}, {"kate", "Cate"}}));
}

TEST_F(CustomReplacementsStoreTest, UnreadableValuesReadEmptyAndTheFirstWriteKeepsOnlyItsEntry) {
    struct Case {
        const char* name;
        std::function<void(UserDefaultsStore&)> write;
        // The first case is false although its text is valid JSON: the value is stored as a string
        // rather than as data, and that reads as empty without an error.
        bool reportsDecodeError;
    };
    const Case cases[] = {
        {"a text", [](UserDefaultsStore& d) { d.setString(key, R"({"a":"b"})"); }, false},
        {"broken JSON", [](UserDefaultsStore& d) { d.setData(key, "{\"a\":"); }, true},
        {"an array", [](UserDefaultsStore& d) { d.setData(key, R"(["a","b"])"); }, true},
        {"a number value", [](UserDefaultsStore& d) { d.setData(key, R"({"a":1})"); }, true},
    };
    for (const Case& item : cases) {
        // Overwrites what the previous round's set() left under the key, so no case depends on the
        // one before.
        item.write(*defaults);
        const CustomReplacementsStore::Reading reading = store.read();
        EXPECT_TRUE(reading.replacements.isEmpty()) << item.name;
        EXPECT_EQ(reading.decodeError.has_value(), item.reportsDecodeError) << item.name;

        // Writing over an undecodable value still succeeds; set() hands back the decode error it
        // met on the way. The spaces around the key must survive into the file.
        const std::optional<QString> reported =
            store.set(QStringLiteral("  spaced "), QStringLiteral("x"));
        EXPECT_EQ(reported.has_value(), item.reportsDecodeError) << item.name;
        EXPECT_EQ(storedObject(), (QJsonObject{{"  spaced ", "x"}})) << item.name;
    }
}

} // namespace
} // namespace velmora
