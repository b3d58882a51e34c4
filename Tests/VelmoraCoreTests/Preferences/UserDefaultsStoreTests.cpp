/*
 * Tests the JSON settings store through its files: values go in through one store and are read by
 * a second one on the same path, or raw bytes are planted and opening must cope with them. In the
 * file each value is wrapped in an object that names its kind, such as {"bool": true}, which lets
 * types survive reopening. Further tests cover the read-only suites behind the store's own values,
 * change signals across threads, concurrent writers and failed writes. The fixture passes a fixed
 * clock to its stores, so the names of files set aside are known beforehand.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCoreTests/Preferences/StoreChangeRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace velmora {
namespace {

// Appears in the names of files set aside as 20240501T093000Z.
const QDateTime fixedNow = QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder of its
// own and no file carries over.
class UserDefaultsStoreTest : public testing::Test {
protected:
    QTemporaryDir folder_;

    QString storePath() const {
        return folder_.filePath(QStringLiteral("com.dantrel.direct.json"));
    }

    // Successive calls share nothing but the file. Tests close one store and open another to prove
    // that a value was really written.
    std::unique_ptr<UserDefaultsStore> open() const {
        return std::make_unique<UserDefaultsStore>(storePath(), [] { return fixedNow; });
    }

    void writeFile(const QString& path, const QByteArray& contents) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // Returns empty bytes for a file that can't be opened as well as for an empty one.
    QByteArray readFile(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Sorted by name, so tests can compare the whole folder with an exact list and notice any
    // extra file.
    QStringList folderEntries() const {
        return QDir(folder_.path()).entryList(QDir::Files, QDir::Name);
    }
};

// A text inside `depth` arrays, in memory and as the file writes it.
QVariant nestedLists(int depth) {
    QVariant value = QStringLiteral("core");
    for (int level = 0; level < depth; ++level) {
        // Wraps the value so far in a list of one, so depth 2 gives [["core"]] and depth 0 the
        // bare text.
        value = QVariantList{value};
    }
    return value;
}

QByteArray nestedStoredArrays(int depth) {
    QByteArray text = R"({"string": "core"})";
    for (int level = 0; level < depth; ++level) {
        // Each level adds one tagged array, so depth 1 gives {"array": [{"string": "core"}]}.
        text = R"({"array": [)" + text + "]}";
    }
    return text;
}

// Plain QVariant equality is not enough here. It converts between number types, so 3 and 3.0 would
// pass as equal, which is why the type ids are compared too. NaN never equals itself, so two NaN
// doubles are matched by isnan instead.
bool sameValue(const QVariant& expected, const QVariant& actual) {
    if (expected.typeId() == QMetaType::Double && actual.typeId() == QMetaType::Double &&
        std::isnan(expected.toDouble())) {
        return std::isnan(actual.toDouble());
    }
    return expected.typeId() == actual.typeId() && expected == actual;
}

TEST_F(UserDefaultsStoreTest, EveryKindKeepsItsTypeAndValueAcrossReopening) {
    const QVariantMap nested{{QStringLiteral("width"), 640.5},
                             {QStringLiteral("pinned"), true},
                             {QStringLiteral("tags"), QVariantList{QStringLiteral("a"), 2LL}}};
    // Integers are written as long long because that is the kind the store returns; a plain 49
    // would be an int and fail the type check in sameValue. The data case holds a zero byte and
    // 0xff, which can't stand in JSON text as they are, and its length is given so that the zero
    // doesn't end it.
    const std::vector<std::pair<QString, QVariant>> cases = {
        {QStringLiteral("bool true"), true},
        {QStringLiteral("bool false"), false},
        {QStringLiteral("integer"), 49LL},
        {QStringLiteral("integer extremes"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("integer minimum"), std::numeric_limits<qint64>::min()},
        // A whole double must stay a double, not become an integer.
        {QStringLiteral("whole double"), 3.0},
        {QStringLiteral("double"), 0.02},
        {QStringLiteral("third"), 1.0 / 3.0},
        {QStringLiteral("not a number"), std::numeric_limits<double>::quiet_NaN()},
        {QStringLiteral("infinity"), -std::numeric_limits<double>::infinity()},
        {QStringLiteral("string"), QStringLiteral("Grüße ⌥ Space \"quoted\"")},
        {QStringLiteral("empty string"), QString()},
        {QStringLiteral("data"), QByteArray("\x00\x01{\"a\":1}\xff", 10)},
        {QStringLiteral("empty data"), QByteArray()},
        {QStringLiteral("date"), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 125), Qt::UTC)},
        {QStringLiteral("first storable date"), QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)},
        {QStringLiteral("last storable date"),
         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)},
        {QStringLiteral("arrays nested to the limit"), nestedLists(256)},
        {QStringLiteral("array"), QVariantList{true, 1LL, 1.5, QStringLiteral("x"), nested}},
        {QStringLiteral("dictionary"), nested},
    };
    {
        // The block destroys this store before the next one opens, so the values compared below
        // can come only from the file.
        const auto store = open();
        for (const auto& [key, value] : cases) {
            ASSERT_TRUE(store->setObject(key, value)) << key.toStdString();
        }
    }
    const auto reopened = open();
    for (const auto& [key, value] : cases) {
        const QVariant stored = reopened->object(key);
        EXPECT_TRUE(sameValue(value, stored)) << key.toStdString() << ": got " << stored.typeName()
                                              << " " << stored.toString().toStdString();
    }
}

TEST_F(UserDefaultsStoreTest, IntegersOfEveryWidthAreStoredAsOneIntegerKind) {
    const auto store = open();
    store->setObject(QStringLiteral("int"), 7);
    store->setObject(QStringLiteral("unsigned"), 7U);
    store->setObject(QStringLiteral("float"), 0.5F);
    store->setObject(QStringLiteral("list"), QStringList{QStringLiteral("a")});
    // Read from the same store without reopening, so the conversion to one kind must already have
    // happened when the value was set, not when the file was loaded.
    EXPECT_EQ(store->object(QStringLiteral("int")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(store->object(QStringLiteral("unsigned")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(store->object(QStringLiteral("float")).typeId(), QMetaType::Double);
    EXPECT_EQ(store->object(QStringLiteral("list")), QVariantList{QStringLiteral("a")});
}

// A refusal must leave no trace: setObject returns false, the key stays absent, no change is
// signalled and no file is created.
TEST_F(UserDefaultsStoreTest, UnsupportedValuesAreRefusedWithoutSignalOrWrite) {
    const auto store = open();
    test::StoreChangeRecorder recorder(*store);
    EXPECT_FALSE(store->setObject(QStringLiteral("point"), QPoint(1, 2)));
    // One unsupported element refuses the whole list; it is not stored with a gap.
    EXPECT_FALSE(store->setObject(QStringLiteral("nested point"),
                                  QVariantList{1, QVariant::fromValue(QPoint(1, 2))}));
    // 18446744073709551615 is above the largest signed 64-bit integer, 9223372036854775807, and is
    // refused rather than wrapped or rounded.
    EXPECT_FALSE(store->setObject(QStringLiteral("huge"), std::numeric_limits<quint64>::max()));
    // Neither ISO 8601 text nor the file can hold these.
    EXPECT_FALSE(store->setObject(
        QStringLiteral("year 10000"),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::OffsetFromUTC, -12 * 3600)));
    EXPECT_FALSE(store->setObject(QStringLiteral("before year 1"),
                                  QDateTime(QDate(-1, 12, 31), QTime(12, 0), Qt::UTC)));
    // One level more than the 256 that the round-trip test stores successfully.
    EXPECT_FALSE(store->setObject(QStringLiteral("too deep"), nestedLists(257)));
    EXPECT_FALSE(store->object(QStringLiteral("point")).isValid());
    // Store and recorder are on the same thread here, so a signal would have arrived during the
    // call and no waiting is needed.
    EXPECT_TRUE(recorder.keys().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(storePath()));
}

TEST_F(UserDefaultsStoreTest, KeysAreKeptExactlyAsGiven) {
    // Slashes at the start, at the end and doubled, a backslash, an empty key and non-Latin text:
    // forms that a store with path-like keys, such as QSettings, would rewrite or treat as groups.
    const QStringList keys = {QStringLiteral("a"),     QStringLiteral("a/b"),
                              QStringLiteral("/lead"), QStringLiteral("trail/"),
                              QStringLiteral("x//y"),  QStringLiteral("back\\slash"),
                              QStringLiteral(""),      QStringLiteral("com.dantrel.flag"),
                              QStringLiteral("ключ ⌘")};
    {
        const auto store = open();
        for (qsizetype index = 0; index < keys.size(); ++index) {
            // The value is the key's own index, so two keys folded into one would show up as a
            // wrong number.
            store->setInteger(keys[index], index);
        }
        // Removing one key leaves keys that merely start with it alone.
        store->removeObject(QStringLiteral("a"));
    }
    const auto reopened = open();
    EXPECT_FALSE(reopened->object(QStringLiteral("a")).isValid());
    // Starts at 1 because keys[0] is "a", the key removed above.
    for (qsizetype index = 1; index < keys.size(); ++index) {
        EXPECT_EQ(reopened->object(keys[index]), QVariant(qint64(index)))
            << keys[index].toStdString();
    }
}

TEST_F(UserDefaultsStoreTest, TypedReadsFollowTheStoresConversionRules) {
    // One stored value and what each typed read must make of it. An invalid variant stands for a
    // key that is not stored.
    struct Case {
        QVariant stored;
        bool boolean;
        std::optional<QString> string;
        qint64 integer;
        double number;
    };
    // Booleans read as "1" and "0". Doubles lose their fraction as integers, 2.75 to 2 and -0.5 to
    // 0, yet -0.5 is still true because it isn't zero. Text is parsed by each read in its own way:
    // "YES" is true but 0 as a number, "  +0012" gives 12, and " 1.5 " gives 1.5 as a double but 0
    // as an integer. Data and arrays convert to nothing, not even the byte "1".
    const std::vector<Case> cases = {
        {QVariant(), false, std::nullopt, 0, 0.0},
        {true, true, QStringLiteral("1"), 1, 1.0},
        {false, false, QStringLiteral("0"), 0, 0.0},
        {49LL, true, QStringLiteral("49"), 49, 49.0},
        {0LL, false, QStringLiteral("0"), 0, 0.0},
        {2.75, true, QStringLiteral("2.75"), 2, 2.75},
        {-0.5, true, QStringLiteral("-0.5"), 0, -0.5},
        {QStringLiteral("no"), false, QStringLiteral("no"), 0, 0.0},
        {QStringLiteral("YES"), true, QStringLiteral("YES"), 0, 0.0},
        {QStringLiteral("true"), true, QStringLiteral("true"), 0, 0.0},
        {QStringLiteral("  +0012"), true, QStringLiteral("  +0012"), 12, 12.0},
        {QStringLiteral("000"), false, QStringLiteral("000"), 0, 0.0},
        {QStringLiteral(" 1.5 "), true, QStringLiteral(" 1.5 "), 0, 1.5},
        {QByteArray("1"), false, std::nullopt, 0, 0.0},
        {QVariantList{1LL}, false, std::nullopt, 0, 0.0},
    };
    const auto store = open();
    const QString key = QStringLiteral("value");
    for (const Case& testCase : cases) {
        if (testCase.stored.isValid()) {
            store->setObject(key, testCase.stored);
        } else {
            // The key is shared by all rows, so a value left by an earlier one has to be cleared
            // to test the absent case.
            store->removeObject(key);
        }
        const std::string label = testCase.stored.toString().toStdString();
        EXPECT_EQ(store->boolean(key), testCase.boolean) << label;
        EXPECT_EQ(store->string(key), testCase.string) << label;
        EXPECT_EQ(store->integer(key), testCase.integer) << label;
        EXPECT_DOUBLE_EQ(store->number(key), testCase.number) << label;
    }
    store->setData(key, QByteArray("raw"));
    EXPECT_EQ(store->data(key), QByteArray("raw"));
    store->setString(key, QStringLiteral("raw"));
    // Text is not turned into bytes: data() answers only for values stored as data.
    EXPECT_EQ(store->data(key), std::nullopt);
}

TEST_F(UserDefaultsStoreTest, BrokenFileIsSetAsideAndTheStoreStartsEmpty) {
    // Covers text that doesn't parse, valid JSON whose root is not an object, and a file with no
    // bytes at all.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"truncated JSON", QByteArray("{\"showDockIcon\": {\"bool\": tr")},
        {"not an object", QByteArray("[1, 2]")},
        {"empty file", QByteArray()},
    };
    // Another store's file in the same folder, which must come through each case unchanged.
    const QString neighbour = folder_.filePath(QStringLiteral("com.velmora.json"));
    writeFile(neighbour, "{\"kept\": {\"bool\": true}}");
    const QString setAsidePath = storePath() + QStringLiteral(".corrupt-20240501T093000Z");
    for (const auto& [label, contents] : cases) {
        // A copy left by the previous case would occupy this name, and the store would then pick
        // one with a suffix.
        QFile::remove(setAsidePath);
        writeFile(storePath(), contents);

        const auto store = open();
        EXPECT_FALSE(store->object(QStringLiteral("showDockIcon")).isValid()) << label;
        // The broken file is moved away, not copied, so its old path stays vacant until the next
        // write.
        EXPECT_FALSE(QFileInfo::exists(storePath())) << label;
        EXPECT_EQ(readFile(setAsidePath), contents) << label;
        EXPECT_EQ(readFile(neighbour), QByteArray("{\"kept\": {\"bool\": true}}")) << label;

        // The next write starts a fresh, readable file.
        store->setBoolean(QStringLiteral("showDockIcon"), true);
        // The first store is still open here, so the write must have reached the file without
        // waiting for it to close.
        EXPECT_EQ(open()->object(QStringLiteral("showDockIcon")), QVariant(true)) << label;
        QFile::remove(storePath());
    }
}

TEST_F(UserDefaultsStoreTest, MalformedEntryIsDroppedAndEveryOtherEntryKept) {
    // Each entry breaks a different rule inside JSON that is otherwise well formed. Both dates
    // look valid as written but leave the range in UTC: 23:59:59.999 at twelve hours behind is
    // 11:59:59.999 on 1 January 10000, and 00:30 on the first day of year 1 at one hour ahead is
    // 23:30 the day before. The array case goes one level past the limit of 256, and a single bad
    // element condemns its whole array.
    const std::vector<std::pair<const char*, QByteArray>> badEntries = {
        {"untagged value", QByteArray("true")},
        {"unknown kind", QByteArray("{\"boolean\": true}")},
        {"wrongly typed", QByteArray("{\"bool\": \"yes\"}")},
        {"integer with a fraction", QByteArray("{\"integer\": 1.5}")},
        {"invalid base64", QByteArray("{\"data\": \"@@@\"}")},
        {"bad element in an array", QByteArray("{\"array\": [{\"string\": \"a\"}, 7]}")},
        {"date of year 10000 in UTC", QByteArray(R"({"date": "9999-12-31T23:59:59.999-12:00"})")},
        {"date before year 1 in UTC", QByteArray(R"({"date": "0001-01-01T00:30:00.000+01:00"})")},
        {"arrays nested past the limit", nestedStoredArrays(257)},
    };
    const QString setAsidePath = storePath() + QStringLiteral(".corrupt-20240501T093000Z");
    for (const auto& [label, badEntry] : badEntries) {
        SCOPED_TRACE(label);
        // Removed so that this case's copy gets the plain name again and not one with a suffix.
        QFile::remove(setAsidePath);
        const QByteArray contents = "{\"selectedLanguage\": {\"string\": \"fr\"},\n"
                                    " \"showDockIcon\": " +
                                    badEntry +
                                    ",\n"
                                    " \"hasCompletedOnboarding\": {\"bool\": true},\n"
                                    " \"hotkeyKeyCode\": {\"integer\": 49}}";
        writeFile(storePath(), contents);
        {
            // Limited to this block, so the messages of the first opening stay apart from those of
            // the second, which has its own capture.
            dantrel::test::LogCapture log(QStringLiteral("com.dantrel.UserDefaultsStore"));
            const auto store = open();
            EXPECT_FALSE(store->object(QStringLiteral("showDockIcon")).isValid());
            EXPECT_EQ(store->string(QStringLiteral("selectedLanguage")), QStringLiteral("fr"));
            EXPECT_TRUE(store->boolean(QStringLiteral("hasCompletedOnboarding")));
            EXPECT_EQ(store->integer(QStringLiteral("hotkeyKeyCode")), 49);
            // The copy holds the original bytes in full, including the dropped entry, so nothing
            // is lost when the live file is rewritten.
            EXPECT_EQ(readFile(setAsidePath), contents);

            // Counts warnings alone, so messages of other levels may accompany them. There must be
            // one warning per bad entry, and it has to name the key.
            QStringList warnings;
            for (const auto& [type, text] : log.messages()) {
                if (type == QtWarningMsg) {
                    warnings.append(text);
                }
            }
            ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
            EXPECT_TRUE(warnings.front().contains(QStringLiteral("\"showDockIcon\"")));
        }
        // Copied aside once: the file now holds what was kept, and opening it
        // again warns of nothing and copies nothing.
        dantrel::test::LogCapture log(QStringLiteral("com.dantrel.UserDefaultsStore"));
        const auto reopened = open();
        EXPECT_EQ(reopened->string(QStringLiteral("selectedLanguage")), QStringLiteral("fr"));
        EXPECT_EQ(reopened->integer(QStringLiteral("hotkeyKeyCode")), 49);
        EXPECT_TRUE(log.messages().isEmpty());
        EXPECT_EQ(
            folderEntries(),
            QStringList({QStringLiteral("com.dantrel.direct.json"),
                         QStringLiteral("com.dantrel.direct.json.corrupt-20240501T093000Z")}));
    }
}

TEST_F(UserDefaultsStoreTest, SecondBreakageInTheSameSecondKeepsBothCopies) {
    dantrel::test::LogCapture log(QStringLiteral("com.dantrel.UserDefaultsStore"));
    writeFile(storePath(), "first");
    // Opening is enough to set the file aside; the store is dropped at once and writes nothing.
    // That is why the folder listing below has no live file.
    open();
    // The clock is fixed, so this second copy gets the same timestamp and needs the suffix -2 to
    // avoid replacing the first.
    writeFile(storePath(), "second");
    open();
    EXPECT_EQ(folderEntries(),
              QStringList({QStringLiteral("com.dantrel.direct.json.corrupt-20240501T093000Z"),
                           QStringLiteral("com.dantrel.direct.json.corrupt-20240501T093000Z-2")}));
    EXPECT_EQ(readFile(storePath() + QStringLiteral(".corrupt-20240501T093000Z-2")), "second");
    ASSERT_EQ(log.messages().size(), 2);
    EXPECT_EQ(log.messages().front().first, QtWarningMsg);
    // The warning must not reveal the folder in which the settings lie.
    EXPECT_FALSE(log.messages().front().second.contains(folder_.path()));
}

TEST_F(UserDefaultsStoreTest, SuitesAreReadOnlyLayersBehindTheOwnValues) {
    {
        // Suites are ordinary store files in the same folder, named after the suite with .json
        // added. The block closes both stores before the suites are read.
        UserDefaultsStore first(folder_.filePath(QStringLiteral("com.velmora.json")));
        first.setString(QStringLiteral("selectedLanguage"), QStringLiteral("it"));
        first.setBoolean(QStringLiteral("showDockIcon"), true);
        UserDefaultsStore second(folder_.filePath(QStringLiteral("Velmora.json")));
        second.setString(QStringLiteral("selectedLanguage"), QStringLiteral("es"));
        second.setString(QStringLiteral("outputFormat"), QStringLiteral("markdown"));
    }
    // Kept to show at the end that writes and removals in the main store never reach a suite's
    // file.
    const QByteArray firstSuiteBefore =
        readFile(folder_.filePath(QStringLiteral("com.velmora.json")));
    const auto store = open();
    store->setString(QStringLiteral("selectedLanguage"), QStringLiteral("fr"));
    store->addSuite(QStringLiteral("com.velmora"));
    store->addSuite(QStringLiteral("Velmora"));
    // Adding a suite again neither lists it twice nor moves it. A suite without a file is still
    // listed and simply contributes nothing.
    store->addSuite(QStringLiteral("com.velmora"));
    store->addSuite(QStringLiteral("absent"));
    EXPECT_EQ(store->suiteNames(),
              QStringList({QStringLiteral("com.velmora"), QStringLiteral("Velmora"),
                           QStringLiteral("absent")}));

    // Own values win, then the suites answer in the order they were added: "fr" is the store's
    // own, showDockIcon comes from the first suite and outputFormat from the second.
    EXPECT_EQ(store->string(QStringLiteral("selectedLanguage")), QStringLiteral("fr"));
    EXPECT_EQ(store->object(QStringLiteral("showDockIcon")), QVariant(true));
    EXPECT_EQ(store->string(QStringLiteral("outputFormat")), QStringLiteral("markdown"));

    store->removeObject(QStringLiteral("selectedLanguage"));
    // Removing the own value uncovers the suites again, and com.velmora answers before Velmora, so
    // the result is "it" and not "es".
    EXPECT_EQ(store->string(QStringLiteral("selectedLanguage")), QStringLiteral("it"));
    // A stored false is a value like any other and hides the suite's true; it must not be taken
    // for a missing entry.
    store->setBoolean(QStringLiteral("showDockIcon"), false);
    EXPECT_EQ(store->object(QStringLiteral("showDockIcon")), QVariant(false));

    EXPECT_EQ(readFile(folder_.filePath(QStringLiteral("com.velmora.json"))), firstSuiteBefore);
    const auto reopened = open();
    // Suites are not saved with the store, so a reopened one sees its own values alone until the
    // suites are added again.
    EXPECT_FALSE(reopened->object(QStringLiteral("outputFormat")).isValid());
    EXPECT_EQ(reopened->object(QStringLiteral("showDockIcon")), QVariant(false));
}

// Unlike the store's own broken file, a suite that can't be read is neither renamed nor copied,
// since the store treats suites as read-only.
TEST_F(UserDefaultsStoreTest, BrokenSuiteIsLeftOutAndLeftAlone) {
    const QString suitePath = folder_.filePath(QStringLiteral("com.velmora.json"));
    writeFile(suitePath, "not json");
    const auto store = open();
    store->addSuite(QStringLiteral("com.velmora"));
    EXPECT_FALSE(store->object(QStringLiteral("anything")).isValid());
    EXPECT_EQ(readFile(suitePath), QByteArray("not json"));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("com.velmora.json")});
}

// A bad entry in a suite is skipped and the rest is used, but no cleaned version is written back
// and no copy is set aside.
TEST_F(UserDefaultsStoreTest, SuiteKeepsItsGoodEntriesAndIsLeftAlone) {
    const QString suitePath = folder_.filePath(QStringLiteral("com.velmora.json"));
    const QByteArray contents = "{\"selectedLanguage\": {\"string\": \"it\"}, \"bad\": 1}";
    writeFile(suitePath, contents);
    const auto store = open();
    store->addSuite(QStringLiteral("com.velmora"));
    EXPECT_EQ(store->string(QStringLiteral("selectedLanguage")), QStringLiteral("it"));
    EXPECT_EQ(readFile(suitePath), contents);
    // The store's own file is absent as well: opening, adding a suite and reading don't create it.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("com.velmora.json")});
}

TEST_F(UserDefaultsStoreTest, EveryWriteSignalsItsKeyOnceFromAnyThread) {
    const auto store = open();
    test::StoreChangeRecorder recorder(*store);
    store->setBoolean(QStringLiteral("showDockIcon"), true);
    // Signals follow writes, not changes: storing the same value again counts, and so does
    // removing a key that was never stored. That makes four signals from this thread and two from
    // the worker.
    store->setBoolean(QStringLiteral("showDockIcon"), true);
    store->removeObject(QStringLiteral("showDockIcon"));
    store->removeObject(QStringLiteral("neverStored"));
    std::thread worker([&] {
        store->setInteger(QStringLiteral("hotkeyKeyCode"), 49);
        store->setData(QStringLiteral("selectedCloudModels"), QByteArray("{}"));
    });
    // Once the worker has finished, both of its signals are queued for this thread, behind the
    // four already delivered, so the order compared below is fixed.
    worker.join();
    // The worker's signals arrive only while the event loop runs, which this call takes care of.
    ASSERT_TRUE(recorder.waitForCount(6));
    EXPECT_EQ(
        recorder.keys(),
        QStringList({QStringLiteral("showDockIcon"), QStringLiteral("showDockIcon"),
                     QStringLiteral("showDockIcon"), QStringLiteral("neverStored"),
                     QStringLiteral("hotkeyKeyCode"), QStringLiteral("selectedCloudModels")}));
}

TEST_F(UserDefaultsStoreTest, ConcurrentWritersLoseNothingAndShareOneCreatedValue) {
    constexpr int threadCount = 8;
    constexpr int writesPerThread = 25;
    // Sized in advance so that each thread can write its own slot without a lock; growing the
    // vector from several threads would be a data race.
    std::vector<QString> created(threadCount);
    {
        const auto store = open();
        std::vector<std::thread> threads;
        for (int thread = 0; thread < threadCount; ++thread) {
            threads.emplace_back([&, thread] {
                // Each thread offers its own number, but only one may be stored and all must get
                // that one back. Which thread wins is left open, so the check compares the results
                // with each other and not with a fixed value.
                created[thread] = store->stringStoringIfAbsent(
                    QStringLiteral("deviceID"), [thread] { return QString::number(thread); });
                for (int write = 0; write < writesPerThread; ++write) {
                    // Keys such as t3.w7 belong to one thread, so none of the 200 writes replaces
                    // another and each must be found afterwards.
                    store->setInteger(QStringLiteral("t%1.w%2").arg(thread).arg(write), write);
                }
            });
        }
        // All threads have to end before the block destroys the store they use.
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    // Builds a list made up of the first result alone and compares it with the real one, so a
    // single differing thread fails the test.
    EXPECT_EQ(std::vector<QString>(created.size(), created.front()), created);
    const auto reopened = open();
    EXPECT_EQ(reopened->string(QStringLiteral("deviceID")), created.front());
    for (int thread = 0; thread < threadCount; ++thread) {
        for (int write = 0; write < writesPerThread; ++write) {
            EXPECT_EQ(reopened->integer(QStringLiteral("t%1.w%2").arg(thread).arg(write)), write);
        }
    }
}

TEST_F(UserDefaultsStoreTest, FailedFileWriteKeepsTheValueForThisRun) {
    // A regular file in the place of the parent folder makes the write fail whatever rights the
    // test runs with.
    writeFile(folder_.filePath(QStringLiteral("blocker")), "a file where a folder should be");
    dantrel::test::LogCapture log(QStringLiteral("com.dantrel.UserDefaultsStore"));
    UserDefaultsStore store(folder_.filePath(QStringLiteral("blocker/com.dantrel.direct.json")));
    store.setString(QStringLiteral("selectedLanguage"), QStringLiteral("de"));
    // The value stays in memory although the file couldn't be written, so readers in this process
    // still see it.
    EXPECT_EQ(store.string(QStringLiteral("selectedLanguage")), QStringLiteral("de"));
    // One message in all: opening a store whose file is missing is silent, and the failed write
    // warns once.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().front().first, QtWarningMsg);
}

TEST(UserDefaultsStoreStandardTest, LivesInTheDantrelConfigurationFolder) {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The test needs this variable set by its environment and fails without it, since the expected
    // path is built from it.
    ASSERT_FALSE(configHome.isEmpty());
    EXPECT_EQ(UserDefaultsStore::standardFilePath(),
              configHome + QStringLiteral("/Dantrel/com.dantrel.direct.json"));
    // Repeated calls give the same shared instance, so code in different places works on one set
    // of values and signals.
    EXPECT_EQ(UserDefaultsStore::standard(), UserDefaultsStore::standard());
    EXPECT_EQ(UserDefaultsStore::standard()->filePath(), UserDefaultsStore::standardFilePath());
}

} // namespace
} // namespace velmora
