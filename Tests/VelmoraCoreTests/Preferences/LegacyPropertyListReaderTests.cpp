/*
 * Exercises the reader of XML property lists through fixture files and through small documents
 * built in memory. A readable dictionary comes back as a QVariantMap with typed values, and the
 * malformed, binary or too deeply nested inputs tried here come back as nullopt. That keeps an
 * empty dictionary, which is a valid result, distinct from a failed read. The helpers wrap a body
 * in the property list header, so a case spells out just the part it is about.
 */
#include "VelmoraCore/Preferences/LegacyPropertyListReader.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace velmora {
namespace {

QString fixture(const char* name) {
    // DANTREL_FIXTURES_DIR has to expand to a string literal, because it is joined to the path by
    // literal concatenation.
    return QStringLiteral(DANTREL_FIXTURES_DIR "/Preferences/") + QString::fromLatin1(name);
}

QByteArray plist(const QByteArray& body) {
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">)") +
           body + "</plist>";
}

TEST(LegacyPropertyListReaderTests, ReadsEveryValueKindWithItsType) {
    const std::optional<QVariantMap> values =
        LegacyPropertyListReader::readDictionary(fixture("AllKinds.plist"));
    // Stops here on a failed read, because the optional is dereferenced below.
    ASSERT_TRUE(values);
    const QVariantMap expected{
        {QStringLiteral("showMenuBarIcon"), false},
        {QStringLiteral("hotkeyKeyCode"), qint64(49)},
        {QStringLiteral("silenceThreshold"), 0.025},
        {QStringLiteral("watchFolderPath"), QStringLiteral("/home/ada/Dictation & Notes")},
        {QStringLiteral("selectedCloudModels"), QByteArray(R"({"OpenAI":"whisper-1"})")},
        {QStringLiteral("lastLaunch"), QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC)},
        {QStringLiteral("recentLanguages"), QVariantList{QStringLiteral("fr"), qint64(2)}},
        {QStringLiteral("windowFrame"),
         QVariantMap{{QStringLiteral("width"), 640.0}, {QStringLiteral("pinned"), true}}},
        {QStringLiteral("emptyText"), QString()},
    };
    EXPECT_EQ(*values, expected);
    // QVariant equality can hold between different numeric types, so 49 read as a double would
    // still equal qint64(49). Comparing the type ids catches that.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_EQ(values->value(it.key()).typeId(), it.value().typeId()) << it.key().toStdString();
    }
}

TEST(LegacyPropertyListReaderTests, EmptyDictionaryReadsAsEmpty) {
    EXPECT_EQ(LegacyPropertyListReader::parseDictionary(plist("<dict/>")), QVariantMap());
}

TEST(LegacyPropertyListReaderTests, AnythingButAnXmlDictionaryReadsAsNothing) {
    // Each row breaks one thing. The date row is well formed, but 23:59:59 at offset -12:00 is
    // 11:59:59 the next day in UTC, which falls in year 10000. The "unclosed" and "second root
    // value" rows show that a dictionary already begun or completed does not rescue a bad
    // document.
    const std::pair<const char*, QByteArray> cases[] = {
        {"binary property list", QByteArray("bplist00\xd1\x01\x02", 11)},
        {"array root", plist("<array><string>a</string></array>")},
        {"key without value", plist("<dict><key>a</key></dict>")},
        {"value without key", plist("<dict><string>a</string></dict>")},
        {"unknown element", plist("<dict><key>a</key><uid>1</uid></dict>")},
        {"bad integer", plist("<dict><key>a</key><integer>4x</integer></dict>")},
        {"bad date", plist("<dict><key>a</key><date>yesterday</date></dict>")},
        {"date of year 10000 in UTC",
         plist("<dict><key>a</key><date>9999-12-31T23:59:59-12:00</date></dict>")},
        {"bad data", plist("<dict><key>a</key><data>@@</data></dict>")},
        {"unclosed", QByteArray("<plist version=\"1.0\"><dict><key>a</key><true/>")},
        {"second root value", plist("<dict/><dict/>")},
        {"not XML", QByteArray("showDockIcon = 1")},
    };
    for (const auto& [label, document] : cases) {
        EXPECT_EQ(LegacyPropertyListReader::parseDictionary(document), std::nullopt) << label;
    }
    EXPECT_EQ(LegacyPropertyListReader::readDictionary(fixture("missing.plist")), std::nullopt);
}

// The root dictionary holding one text inside `arrays` arrays.
QByteArray nestedDocument(int arrays) {
    // The string sits at depth arrays + 1, counting the root dictionary as level one.
    return plist("<dict><key>a</key>" + QByteArray("<array>").repeated(arrays) +
                 "<string>core</string>" + QByteArray("</array>").repeated(arrays) + "</dict>");
}

TEST(LegacyPropertyListReaderTests, NestingIsReadToTheStoresLimitAndRefusedBeyond) {
    // The root dictionary is the first level.
    const std::optional<QVariantMap> deepest =
        LegacyPropertyListReader::parseDictionary(nestedDocument(255));
    ASSERT_TRUE(deepest);
    QVariant value = deepest->value(QStringLiteral("a"));
    // Each pass peels off one array, so after 255 passes the value is the innermost text. The type
    // check ends the test at the level where the nesting is wrong.
    for (int level = 0; level < 255; ++level) {
        ASSERT_EQ(value.typeId(), QMetaType::QVariantList) << level;
        value = value.toList().value(0);
    }
    EXPECT_EQ(value, QVariant(QStringLiteral("core")));
    // 256 arrays make 257 levels, one past the limit. The 50,000 case shows that far deeper input
    // is also refused with an ordinary nullopt.
    for (const int arrays : {256, 50'000}) {
        EXPECT_EQ(LegacyPropertyListReader::parseDictionary(nestedDocument(arrays)), std::nullopt)
            << arrays;
    }
}

TEST(LegacyPropertyListReaderTests, ExternalEntitiesAreNeverResolved) {
    // The reference to the external entity contributes no text and does not fail the document, so
    // "x&secret;y" reads as "xy".
    const QByteArray document =
        R"(<?xml version="1.0"?><!DOCTYPE plist [<!ENTITY secret SYSTEM "file:///etc/hostname">]>)"
        R"(<plist version="1.0"><dict><key>a</key><string>x&secret;y</string></dict></plist>)";
    EXPECT_EQ(LegacyPropertyListReader::parseDictionary(document),
              (QVariantMap{{QStringLiteral("a"), QStringLiteral("xy")}}));
}

} // namespace
} // namespace velmora
