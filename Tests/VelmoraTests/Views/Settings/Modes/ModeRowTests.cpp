/*
 * Checks the settings row that presents one transcription mode: its accessible text, the colour of
 * its symbol, its AI marker and its layout when space is short. Each test builds a mode, either a
 * built-in one or one from customMode, constructs a row from it and reads the result back through
 * the row's accessors. One test also hands an existing row a changed mode. The fixture holds a
 * design system scope for the length of each test.
 */
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/Modes/ModeRow.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QImage>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TranscriptionMode customMode(const QString& name, bool aiEnabled, const QString& icon) {
    // Starts from the built-in voice mode so that the fields not set here still hold usable
    // values, and takes a new id so that two custom modes are never the same mode.
    TranscriptionMode mode = BuiltInModes::voice();
    mode.id = QUuid::createUuid();
    mode.name = name;
    mode.icon = icon;
    mode.isBuiltIn = false;
    mode.aiEnabled = aiEnabled;
    return mode;
}

// The colours a pixmap is drawn in, ignoring transparent and faint pixels.
bool drawnIn(const QPixmap& pixmap, const QColor& color) {
    const QImage image = pixmap.toImage();
    bool any = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Antialiased edges blend into the background, so pixels with an alpha below 200 of
            // 255 say nothing about the chosen colour.
            if (pixel.alpha() < 200) {
                continue;
            }
            any = true;
            // Each channel may be off by 3, which leaves room for rounding: a red of 100 accepts
            // 97 to 103.
            if (std::abs(pixel.red() - color.red()) > 3 ||
                std::abs(pixel.green() - color.green()) > 3 ||
                std::abs(pixel.blue() - color.blue()) > 3) {
                return false;
            }
        }
    }
    // Stays false for a null or wholly faint pixmap, so a symbol that was not drawn cannot pass
    // for one in the right colour.
    return any;
}

class ModeRowTests : public testing::Test {
protected:
    const test::DesignSystemScope design;
};

TEST_F(ModeRowTests, TheAccessibleLabelNamesTheModeItsKindAndAI) {
    const struct {
        TranscriptionMode mode;
        const char* label;
    } cases[] = {
        {BuiltInModes::voice(), "Voice mode, built-in"},
        {BuiltInModes::email(), "Email mode, built-in, AI enhanced"},
        {customMode(QStringLiteral("Notes"), true, QStringLiteral("star")),
         "Notes mode, custom, AI enhanced"},
        {customMode(QStringLiteral("Plain %1 %2"), false, QStringLiteral("star")),
         "Plain %1 %2 mode, custom"},
    };
    // The name holding %1 and %2 must come out literally; putting the label together with chained
    // QString::arg calls could fill those markers in.
    for (const auto& each : cases) {
        const ModeRow row(each.mode);
        EXPECT_EQ(ModeRow::accessibleLabel(each.mode), QString::fromUtf8(each.label));
        EXPECT_EQ(row.accessibleName(), QString::fromUtf8(each.label));
        // The row is never shown here, so isVisible would be false for every case; isVisibleTo
        // asks whether the marker would appear along with its row.
        EXPECT_EQ(row.aiMarker().isVisibleTo(&row), each.mode.aiEnabled) << each.label;
    }
}

TEST_F(ModeRowTests, SymbolsTakeTheBrandColourForBuiltInModesAndTheAccentForCustomOnes) {
    const ModeRow builtIn(BuiltInModes::voice());
    EXPECT_TRUE(drawnIn(builtIn.iconLabel().pixmap(), VLColor::primary()));
    const ModeRow custom(customMode(QStringLiteral("Mine"), true, QStringLiteral("envelope")));
    EXPECT_TRUE(drawnIn(custom.iconLabel().pixmap(), VLColor::accent()));
    EXPECT_EQ(custom.aiMarker().toolTip(), QStringLiteral("This mode uses AI enhancement"));
}

TEST_F(ModeRowTests, AnUnknownSymbolLeavesAnEmptyAreaAndALongNameIsCutOnOneLine) {
    const QString longName = QStringLiteral("A very long custom mode name that cannot fit here");
    ModeRow row(customMode(longName, true, QStringLiteral("not a symbol")));
    row.resize(200, row.sizeHint().height());
    row.show();
    // Delivers the pending layout requests now, so that the geometry read below is that of the 200
    // pixel wide row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(row.iconLabel().pixmap().isNull());
    EXPECT_EQ(row.iconLabel().width(), ModeRow::iconFrameWidth);
    EXPECT_EQ(row.iconLabel().geometry().left(), row.layout()->contentsMargins().left())
        << "the name still starts after the empty symbol area";
    // U+2026 is the ellipsis. Only the displayed text is cut; the accessible name below keeps the
    // whole name.
    EXPECT_TRUE(row.nameLabel().displayedText().endsWith(QChar(0x2026)));
    EXPECT_EQ(row.accessibleName(), longName + QStringLiteral(" mode, custom, AI enhanced"));
    EXPECT_TRUE(dantrel::test::saveScreenshot(row, QStringLiteral("ModeRowLongNameUnknownIcon")));
}

TEST_F(ModeRowTests, ANewModeValueIsShownInPlace) {
    TranscriptionMode mode = customMode(QStringLiteral("Draft"), false, QStringLiteral("star"));
    ModeRow row(mode);
    mode.name = QStringLiteral("Final");
    mode.aiEnabled = true;
    row.setMode(mode);
    EXPECT_EQ(row.nameLabel().text(), QStringLiteral("Final"));
    EXPECT_TRUE(row.aiMarker().isVisibleTo(&row));
    EXPECT_EQ(row.accessibleName(), QStringLiteral("Final mode, custom, AI enhanced"));
}

} // namespace
} // namespace velmora
