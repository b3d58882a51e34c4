/*
 * Writes small desktop entry files into a temporary folder and checks how RunningAppCatalog turns
 * the identifiers of running applications into a list of names, identifiers and icons. The first
 * two tests go through the fixture, which puts the entries on disk before the lookup is built over
 * them. The filter test needs no files, as it passes hand-made records straight to the filter.
 * Expected lists are compared in order, so a change in sorting fails here just as a wrong name
 * does.
 */
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/System/Apps/RunningAppCatalog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

QStringList namesOf(const QList<RunningAppRecord>& records) {
    QStringList names;
    for (const RunningAppRecord& record : records) {
        names.append(record.name);
    }
    return names;
}

QStringList idsOf(const QList<RunningAppRecord>& records) {
    QStringList ids;
    for (const RunningAppRecord& record : records) {
        ids.append(record.bundleId);
    }
    return ids;
}

// Each test gets its own temporary folder, so entries written by one test can't name the
// applications of another.
class RunningAppCatalogTests : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, since write() needs the directory to
    // exist.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(applications())); }

    QString applications() const { return folder.filePath(QStringLiteral("applications")); }

    // The identifier becomes the file name, so "firefox" is stored as
    // applications/firefox.desktop. A failed ASSERT leaves only this helper; the calling test
    // carries on with the entry absent.
    void write(const QString& id, const QByteArray& content) const {
        QFile file(applications() + u'/' + id + QStringLiteral(".desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Builds a fresh lookup on each call, after the test has written its entries. Every
    // application is passed with its second field empty, so names and icons can't come from there.
    QList<RunningAppRecord> records(const QStringList& running) const {
        QList<RunningApplication> applications;
        for (const QString& id : running) {
            applications.append({id, std::nullopt});
        }
        // The lookup is given the parent folder, not the applications directory inside it where
        // write() puts the files.
        DesktopEntryLookup entries({folder.path()});
        return RunningAppCatalog::records(applications, entries);
    }

    QTemporaryDir folder;
};

TEST_F(RunningAppCatalogTests, NamesAppsFromTheirEntriesElseFromTheirIdentity) {
    write(QStringLiteral("org.gnome.Maps"), "[Desktop Entry]\nName=Maps\nIcon=org.gnome.Maps\n");
    write(QStringLiteral("firefox"), "[Desktop Entry]\nName=Firefox\nStartupWMClass=Navigator\n");

    const QList<RunningAppRecord> listed =
        records({QStringLiteral("org.gnome.Maps"), QStringLiteral("Navigator"),
                 QStringLiteral("org.example.Unnamed"), QStringLiteral("xterm"),
                 AppBranding::bundleIdentifier});

    // Navigator finds firefox.desktop through StartupWMClass, yet its row keeps Navigator as the
    // identifier. Without an entry the last dotted part is the name, so org.example.Unnamed gives
    // Unnamed, while xterm has no dot and stays whole. The icon is set only for Maps, whose entry
    // has an Icon line.
    EXPECT_EQ(listed,
              (QList<RunningAppRecord>{
                  {AppBranding::bundleIdentifier, AppBranding::displayName, std::nullopt},
                  {QStringLiteral("Navigator"), QStringLiteral("Firefox"), std::nullopt},
                  {QStringLiteral("org.gnome.Maps"), QStringLiteral("Maps"),
                   QStringLiteral("org.gnome.Maps")},
                  {QStringLiteral("org.example.Unnamed"), QStringLiteral("Unnamed"), std::nullopt},
                  {QStringLiteral("xterm"), QStringLiteral("xterm"), std::nullopt},
              }));
}

TEST_F(RunningAppCatalogTests, SortsWithoutRegardToCaseAndKeepsOneRowPerApp) {
    write(QStringLiteral("first.Twin"), "[Desktop Entry]\nName=Twin\n");
    write(QStringLiteral("second.Twin"), "[Desktop Entry]\nName=twin\n");

    // Seven identifiers go in and five rows come out, because org.Zebra and second.Twin are each
    // given twice. The two Twin applications both stay: rows are merged by identifier, not by
    // name.
    const QList<RunningAppRecord> listed = records(
        {QStringLiteral("org.Zebra"), QStringLiteral("second.Twin"), QStringLiteral("org.apple"),
         QStringLiteral("first.Twin"), QStringLiteral("org.Zebra"), QStringLiteral("org.Banana"),
         QStringLiteral("second.Twin")});

    // A case-sensitive sort would put Banana, Twin and Zebra ahead of apple and twin.
    EXPECT_EQ(namesOf(listed), (QStringList{QStringLiteral("apple"), QStringLiteral("Banana"),
                                            QStringLiteral("twin"), QStringLiteral("Twin"),
                                            QStringLiteral("Zebra")}));
    // second.Twin was given before first.Twin, so it must come first of the two, at index 2 after
    // apple and Banana. This needs a stable sort.
    EXPECT_EQ(idsOf(listed).indexOf(QStringLiteral("second.Twin")), 2)
        << "names equal but for case keep the order the desktop gave";
}

TEST_F(RunningAppCatalogTests, FiltersByNameAsTyped) {
    const QString emoji = QString::fromUtf8("\xf0\x9f\x8e\xb5 Tunes");
    const QString hebrew = QString::fromUtf8("\xd7\x9e\xd7\x95\xd7\x96\xd7\x99\xd7\xa7\xd7\x94");
    // The rows are deliberately not in alphabetical order, and the expected results keep the order
    // given here: filtering must not sort again.
    const QList<RunningAppRecord> listed{
        {QStringLiteral("org.Text.Editor"), QStringLiteral("Text Editor"), std::nullopt},
        {QStringLiteral("org.Terminal"), QStringLiteral("Terminal"), std::nullopt},
        {QStringLiteral("org.tunes"), emoji, std::nullopt},
        {QStringLiteral("org.music"), hebrew, std::nullopt},
    };
    struct Case {
        const char* what;
        // Holds identifiers, not names.
        QSet<QString> excluded;
        QString search;
        QStringList expected;
    };
    const Case cases[] = {
        {"empty search shows all", {}, QString(), idsOf(listed)},
        {"any case, anywhere in the name",
         {},
         QStringLiteral("TE"),
         {QStringLiteral("org.Text.Editor"), QStringLiteral("org.Terminal")}},
        {"spaces are matched, not trimmed",
         {},
         QStringLiteral(" "),
         {QStringLiteral("org.Text.Editor"), QStringLiteral("org.tunes")}},
        {"identifiers are never matched", {}, QStringLiteral("org"), {}},
        {"apps with a shown rule are left out",
         {QStringLiteral("org.Terminal")},
         QString(),
         {QStringLiteral("org.Text.Editor"), QStringLiteral("org.tunes"),
          QStringLiteral("org.music")}},
        {"emoji", {}, QString::fromUtf8("\xf0\x9f\x8e\xb5"), {QStringLiteral("org.tunes")}},
        {"right to left", {}, hebrew.mid(1, 3), {QStringLiteral("org.music")}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(idsOf(RunningAppCatalog::filtered(listed, testCase.excluded, testCase.search)),
                  testCase.expected)
            << testCase.what;
    }
}

} // namespace
} // namespace velmora
