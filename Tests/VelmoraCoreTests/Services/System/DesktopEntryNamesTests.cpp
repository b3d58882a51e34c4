/*
 * Writes small desktop entry files under the generic data location and looks up their names by id,
 * with and without the ".desktop" suffix. An entry without a name, an unknown id and an id that
 * leaves the folder all give no value.
 */
#include "VelmoraCore/Services/System/DesktopEntryNames.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace velmora {
namespace {

void writeEntry(const QString& folder, const QString& fileName, const QByteArray& content) {
    // ASSERT macros return from this helper alone, so the calling test goes on after a failure
    // here.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + u'/' + fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(DesktopEntryNamesTests, FindsTheEntrysNameInItsMainGroup) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Three decoys surround the right line: a commented name, the name of an action group, and
    // GenericName. The spaces around "Notes" must be trimmed.
    writeEntry(data + QStringLiteral("/applications"), QStringLiteral("notes.desktop"),
               "# Name=Commented\n[Desktop Action new]\nName=New Note\n"
               "[Desktop Entry]\nGenericName=Editor\nName = Notes \n");
    writeEntry(data + QStringLiteral("/applications"), QStringLiteral("nameless.desktop"),
               "[Desktop Entry]\nExec=nameless\n");
    // This entry is valid and sits one level above, so "../outside" would give "Outside" if the
    // path were followed.
    writeEntry(data, QStringLiteral("outside.desktop"), "[Desktop Entry]\nName=Outside\n");

    EXPECT_EQ(DesktopEntryNames::applicationName(QStringLiteral("notes")), QStringLiteral("Notes"));
    EXPECT_EQ(DesktopEntryNames::applicationName(QStringLiteral("notes.desktop")),
              QStringLiteral("Notes"));
    EXPECT_EQ(DesktopEntryNames::applicationName(QStringLiteral("nameless")), std::nullopt);
    EXPECT_EQ(DesktopEntryNames::applicationName(QStringLiteral("missing")), std::nullopt);
    // Ids come from other programs' windows: never a path out of the folder.
    EXPECT_EQ(DesktopEntryNames::applicationName(QStringLiteral("../outside")), std::nullopt);
}

} // namespace
} // namespace velmora
