/*
 * Checks the two lookup functions behind the mode editor, one from language code to display name
 * and one from symbol name to icon, above all for input that matches nothing.
 */
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/Modes/ModeEditorComponents.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ModeEditorComponentsTests, LanguageCodesGiveTheirNamesAndUnknownCodesStayAsTheyAre) {
    // Matching is exact: "en" gives "English", but "EN" and " en" are neither lowered nor trimmed,
    // so they come back unchanged, as does the empty code.
    const struct {
        const char* code;
        const char* shown;
    } cases[] = {
        {"auto", "Auto-detect"},
        {"en", "English"},
        {"uk", "Ukrainian"},
        {"xx", "xx"},
        {"EN", "EN"},
        {"", ""},
        {" en", " en"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(modeEditorLanguageDisplayName(QString::fromUtf8(each.code)),
                  QString::fromUtf8(each.shown))
            << each.code;
    }
}

TEST(ModeEditorComponentsTests, SymbolNamesResolveToTheDesignSymbolThenTheThemeElseNothing) {
    const test::DesignSystemScope design;
    const QIcon designed =
        modeSymbolIcon(QStringLiteral("sparkles"), VLColor::accent(), VLTypeSize::headline);
    ASSERT_FALSE(designed.isNull());
    // QIcon has no equality operator, so the two icons are compared by the pixels they draw at the
    // same size.
    EXPECT_EQ(
        designed.pixmap(16).toImage(),
        SymbolIcon::icon(QStringLiteral("sparkles"), VLColor::accent(), 13).pixmap(16).toImage());

    EXPECT_FALSE(
        modeSymbolIcon(QStringLiteral("user-trash-symbolic"), VLColor::accent(), 13).isNull())
        << "a name of the icon theme";

    // The picture is a real, readable image. A null icon for its path therefore shows that a name
    // is not opened as a file.
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("picture.png"));
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    // Typed names: none of these may assert, and none draws anything.
    for (const QString& name :
         {QString(), QStringLiteral("   "), QStringLiteral("no.such.symbol.anywhere"), picture,
          QStringLiteral("../../") + picture, QString(10000, QLatin1Char('x'))}) {
        EXPECT_TRUE(modeSymbolIcon(name, VLColor::accent(), 13).isNull())
            << name.left(40).toStdString();
    }
}

} // namespace
} // namespace velmora
