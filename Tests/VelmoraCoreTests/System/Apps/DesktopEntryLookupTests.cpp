/*
 * Checks how desktop entries are found by id, or else by window class, across data folders in
 * order of priority. Tests write entries into two temporary folders and then make the lookup, in
 * that order, because the files are listed at construction. A result of nullopt means no usable
 * entry was found; an entry that exists but states nothing gives details whose name and icon are
 * both empty.
 */
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/System/Apps/DesktopEntryLookup.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::ScopedEnvironmentVariable;

// Two data folders as XDG_DATA_HOME and one XDG_DATA_DIRS entry hold them.
class DesktopEntryLookupTests : public testing::Test {
protected:
    // Without a valid temporary folder, the paths below would point elsewhere, so the test stops
    // here.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Only builds the path; the folder appears on disk when write first puts an entry there.
    QString home() const { return folder.filePath(QStringLiteral("home")); }
    QString system() const { return folder.filePath(QStringLiteral("system")); }

    void write(const QString& dataFolder, const QString& relativePath, const QByteArray& content) {
        const QString path = dataFolder + QStringLiteral("/applications/") + relativePath;
        // The relative path may hold a subfolder, as in "kde/okular.desktop", so the file's own
        // parent is created. The file is closed on return, so a lookup made afterwards reads the
        // full content.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The order of the list is the priority: the home folder wins over the system one.
    DesktopEntryLookup lookup() const { return DesktopEntryLookup({home(), system()}); }

    QTemporaryDir folder;
};

TEST_F(DesktopEntryLookupTests, FindsAnEntryByIdTheUsersFolderFirst) {
    // Takes "de" from a locale such as "de_DE", so the translated name below applies in whatever
    // language the tests run.
    const QByteArray language = QLocale::system().name().section(u'_', 0, 0).toUtf8();
    write(system(), QStringLiteral("org.gnome.Maps.desktop"),
          "[Desktop Entry]\nName=System Maps\nIcon=org.gnome.Maps\n");
    write(home(), QStringLiteral("org.gnome.Maps.desktop"),
          "[Desktop Entry]\nName=Maps\nName[" + language + "]=Karten\nIcon=org.gnome.Maps\n");
    // The subfolder becomes part of the id, joined with a dash: "kde-okular".
    write(system(), QStringLiteral("kde/okular.desktop"), "[Desktop Entry]\nName=Okular\n");

    DesktopEntryLookup entries = lookup();
    EXPECT_EQ(entries.details(QStringLiteral("org.gnome.Maps")),
              (DesktopEntryDetails{QStringLiteral("Karten"), QStringLiteral("org.gnome.Maps")}));
    EXPECT_EQ(entries.details(QStringLiteral("kde-okular")),
              (DesktopEntryDetails{QStringLiteral("Okular"), std::nullopt}));
    // An id must match as a whole; this is only the beginning of one.
    EXPECT_EQ(entries.details(QStringLiteral("org.gnome")), std::nullopt);
    EXPECT_EQ(entries.details(QString()), std::nullopt);
    // Three files were written, but the two Maps entries share an id and the one in the home
    // folder stands for both.
    EXPECT_EQ(entries.files().size(), 2) << "one file per id";
}

TEST_F(DesktopEntryLookupTests, FallsBackToTheEntryThatClaimsTheWindowClass) {
    // This entry claims the same class and its file name sorts first, so it would be a likely
    // answer if hidden entries were not passed over.
    write(system(), QStringLiteral("a-hidden.desktop"),
          "[Desktop Entry]\nName=Hidden\nStartupWMClass=Firefox\nHidden=true\n");
    write(system(), QStringLiteral("firefox-esr.desktop"),
          "[Desktop Entry]\nName=Firefox ESR\nStartupWMClass=Firefox\nIcon=firefox-esr\n");
    write(system(), QStringLiteral("gone.desktop"), "[Desktop Entry]\nName=Gone\nHidden=true\n");

    DesktopEntryLookup entries = lookup();
    EXPECT_EQ(entries.details(QStringLiteral("Firefox")),
              (DesktopEntryDetails{QStringLiteral("Firefox ESR"), QStringLiteral("firefox-esr")}));
    EXPECT_EQ(entries.details(QStringLiteral("firefox")), std::nullopt)
        << "the class is matched as the window states it";
    EXPECT_EQ(entries.details(QStringLiteral("gone")), std::nullopt) << "a hidden entry is deleted";
}

TEST_F(DesktopEntryLookupTests, KeepsOnlyIconsThatCanBeShown) {
    const QString image = folder.filePath(QStringLiteral("notes.png"));
    QFile imageFile(image);
    ASSERT_TRUE(imageFile.open(QIODevice::WriteOnly));
    imageFile.write("png");
    // Closed before the lookup so that the file is complete on disk. Its content is no real image,
    // so the path is kept without the picture being decoded.
    imageFile.close();
    write(system(), QStringLiteral("notes.desktop"),
          "[Desktop Entry]\nName=Notes\nIcon=" + image.toUtf8() + "\n");
    write(system(), QStringLiteral("missing.desktop"),
          "[Desktop Entry]\nName=Missing\nIcon=/nonexistent/missing.png\n");
    write(system(), QStringLiteral("blank.desktop"), "[Desktop Entry]\nName=Blank\nIcon=\n");

    DesktopEntryLookup entries = lookup();
    EXPECT_EQ(entries.details(QStringLiteral("notes"))->icon, image);
    // An unusable icon is dropped alone; the entry and its name remain. Plain icon names, such as
    // those in the tests above, are kept though no file exists for them.
    EXPECT_EQ(entries.details(QStringLiteral("missing")),
              (DesktopEntryDetails{QStringLiteral("Missing"), std::nullopt}));
    EXPECT_EQ(entries.details(QStringLiteral("blank"))->icon, std::nullopt);
}

TEST_F(DesktopEntryLookupTests, SurvivesMalformedEntries) {
    // The length is given because the data starts with a zero byte, where a plain literal would
    // end.
    write(system(), QStringLiteral("binary.desktop"), QByteArray("\x00\xff\xfe[Desk\n=\n\x01", 12));
    write(system(), QStringLiteral("groupless.desktop"), "Name=No Group\nStartupWMClass=Loose\n");
    write(system(), QStringLiteral("emoji.desktop"),
          "[Desktop Entry]\nName=\xf0\x9f\x8e\xb5 "
          "\xd7\x9e\xd7\x95\xd7\x96\xd7\x99\xd7\xa7\xd7\x94\n");

    DesktopEntryLookup entries = lookup();
    // The file still counts as an entry because its name yields an id; only its content gives
    // nothing.
    EXPECT_EQ(entries.details(QStringLiteral("binary")),
              (DesktopEntryDetails{std::nullopt, std::nullopt}));
    EXPECT_EQ(entries.details(QStringLiteral("groupless")),
              (DesktopEntryDetails{std::nullopt, std::nullopt}));
    // Keys outside the main group are ignored, so this class was never claimed.
    EXPECT_EQ(entries.details(QStringLiteral("Loose")), std::nullopt);
    EXPECT_EQ(
        entries.details(QStringLiteral("emoji"))->name,
        QString::fromUtf8("\xf0\x9f\x8e\xb5 \xd7\x9e\xd7\x95\xd7\x96\xd7\x99\xd7\xa7\xd7\x94"));
}

TEST_F(DesktopEntryLookupTests, ReadsTheXdgFoldersOfTheEnvironmentWhenMade) {
    write(home(), QStringLiteral("notes.desktop"), "[Desktop Entry]\nName=Home Notes\n");
    write(system(), QStringLiteral("notes.desktop"), "[Desktop Entry]\nName=System Notes\n");
    write(system(), QStringLiteral("maps.desktop"), "[Desktop Entry]\nName=Maps\n");

    // Both variables must be set before the default constructor below, which reads them.
    const ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", home().toUtf8());
    const ScopedEnvironmentVariable dataDirs("XDG_DATA_DIRS", system().toUtf8());
    DesktopEntryLookup entries;
    // Written after the lookup was made, so only the new lookup at the end of the test finds it.
    write(system(), QStringLiteral("later.desktop"), "[Desktop Entry]\nName=Later\n");

    EXPECT_EQ(entries.details(QStringLiteral("notes"))->name, QStringLiteral("Home Notes"));
    EXPECT_EQ(entries.details(QStringLiteral("maps"))->name, QStringLiteral("Maps"));
    EXPECT_EQ(entries.details(QStringLiteral("later")), std::nullopt)
        << "the folders were listed when the lookup was made";
    EXPECT_EQ(DesktopEntryLookup().details(QStringLiteral("later"))->name, QStringLiteral("Later"));
}

} // namespace
} // namespace velmora
