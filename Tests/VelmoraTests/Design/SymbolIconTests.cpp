/*
 * Checks that the symbol table knows the names the program uses and that its rows draw visibly, in
 * the requested colour and at a useful size. Names in use come from two sources: a set gathered by
 * running the presentation rules over their inputs, and a list kept by hand for the views, which
 * has to be extended along with them. The drawing tests walk SymbolIcon::names() instead, so a new
 * row is covered without a change here. Two helpers judge the pixels, one by colour and count, the
 * other by extent.
 */
#include "ComponentTestSupport.h"
#include "Support/LogCapture.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Library/Presentation/HistoryRecordPresentation.h"
#include "VelmoraCore/Presentation/AppStatusPresentationSupport.h"
#include "VelmoraCore/Presentation/MenuBarPresentationSupport.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionSupport.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <set>

namespace velmora {
namespace {

// Every symbol name the presentation rules and the built-in modes hand to
// the views.
std::set<QString> namesFromPresentationRules() {
    // A set, because many inputs lead to the same symbol and the size check in the test is about
    // distinct names.
    std::set<QString> names;
    for (const SettingsWindowTab tab : allSettingsWindowTabs) {
        names.insert(icon(tab));
        // The groups depend on the channel as well as the tab, so every pair is asked.
        for (const AppDistributionChannel channel : allAppDistributionChannels) {
            for (const auto& group : SettingsWindowSectionSupport::groups(tab, channel)) {
                names.insert(group.icon);
            }
        }
    }
    // Seven activities with and without attention give 14 status lookups, and with and without a
    // stage text 14 record controls. A new activity has to be added to this list by hand.
    for (const CaptureActivity activity :
         {CaptureActivity::idle, CaptureActivity::starting, CaptureActivity::recording,
          CaptureActivity::paused, CaptureActivity::processing, CaptureActivity::complete,
          CaptureActivity::error}) {
        for (const bool attention : {false, true}) {
            names.insert(AppStatusPresentationSupport::status(activity, attention).symbol);
        }
        for (const std::optional<QString>& stage :
             {std::optional<QString>(), std::optional<QString>(QStringLiteral("Transcribing"))}) {
            names.insert(MenuBarPresentationSupport::recordControl(activity, stage).symbolName);
        }
    }
    for (const TranscriptQualityState state :
         {TranscriptQualityState::good, TranscriptQualityState::reviewRecommended,
          TranscriptQualityState::lowConfidence, TranscriptQualityState::likelyBroken,
          TranscriptQualityState::incompleteCapture, TranscriptQualityState::partial,
          TranscriptQualityState::processingFailed}) {
        // The badge is optional; a state that has none adds no name.
        if (const auto badge = HistoryRecordPresentation::qualityBadge(state)) {
            names.insert(badge->symbol);
        }
    }
    for (const TranscriptionMode& mode : BuiltInModes::allBuiltIn()) {
        names.insert(mode.icon);
    }
    return names;
}

// The names the readiness report, the status item and the recording pill
// use, written where those views state them.
const char* const namesOfViews[] = {
    // Readiness report.
    "mic.fill", "keyboard", "cursorarrow.rays", "apple.logo", "waveform.path.ecg", "network",
    "square.and.arrow.down", "sparkles", "bolt.trianglebadge.exclamationmark", "memorychip",
    "externaldrive", "shippingbox",
    // Status item.
    "waveform.circle", "waveform.circle.fill", "pause.circle.fill", "ellipsis.circle",
    "checkmark.circle.fill", "exclamationmark.circle",
    // Recording pill.
    "stop.circle", "wand.and.stars", "waveform.and.magnifyingglass", "waveform.badge.minus",
    "doc.on.doc", "text.cursor", "text.insert", "tray.full", "star", "star.slash", "trash",
    "folder", "pencil", "arrow.right", "arrow.triangle.2.circlepath",
    "exclamationmark.triangle.fill", "mic.badge.plus", "xmark", "stop.fill", "play.fill",
    "pause.fill",
    // Account sign-in.
    "person.crop.circle.badge.checkmark", "checkmark.seal.fill",
    // Modes page.
    "plus", "minus", "trash", "questionmark.square.dashed", "waveform.badge.plus",
    // Shortcuts page.
    "escape", "arrow.2.squarepath", "doc.badge.plus", "link", "xmark.circle.fill",
    // Speech engine settings.
    "cpu", "exclamationmark.circle.fill", "arrow.down.circle", "arrow.clockwise"};

// Pixels drawn, and whether every one of them is in `color` (edge pixels,
// mostly transparent, carry rounding from premultiplication and are not
// compared).
std::pair<int, bool> drawnPixels(const QImage& image, const QColor& color) {
    int drawn = 0;
    bool allInColor = true;
    // Allows 3 of 255 per channel: for a red of 100, anything from 97 to 103 passes.
    const auto near = [](int a, int b) {
        return std::abs(a - b) <= 3;
    };
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A fully transparent pixel has no colour to compare and counts as not drawn.
            if (pixel.alpha() == 0) {
                continue;
            }
            ++drawn;
            // At alpha 96 one step of a premultiplied channel is 255 / 96, about 2.7 steps of the
            // full colour and within the tolerance; at alpha 32 it would be about 8. Fainter
            // pixels still count as drawn.
            if (pixel.alpha() >= 96) {
                allInColor = allInColor && near(pixel.red(), color.red()) &&
                             near(pixel.green(), color.green()) && near(pixel.blue(), color.blue());
            }
        }
    }
    // A blank image gives 0 and true, so a caller has to check the count as well as the colour.
    return {drawn, allInColor};
}

class SymbolIconTests : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so installing the theme has to bear being repeated
    // within one process.
    void SetUp() override { SymbolIcon::installFallbackTheme(); }
};

TEST_F(SymbolIconTests, EverySymbolNameInUseHasARow) {
    std::set<QString> names = namesFromPresentationRules();
    for (const char* name : namesOfViews) {
        names.insert(QString::fromLatin1(name));
    }
    // Guards against a gathering step that silently yields next to nothing.
    EXPECT_GT(names.size(), 50U);
    for (const QString& name : names) {
        // Does not stop at the first failure, so one run lists every name without a row.
        EXPECT_TRUE(SymbolIcon::contains(name)) << name.toStdString();
    }
}

TEST_F(SymbolIconTests, EveryRowDrawsInTheTokenColour) {
    for (const QString& name : SymbolIcon::names()) {
        const QString theme = SymbolIcon::themeIconName(name);
        // An empty theme name means the row names no theme icon; the drawing checks below still
        // apply to it.
        if (!theme.isEmpty()) {
            EXPECT_TRUE(QIcon::hasThemeIcon(theme))
                << name.toStdString() << " → " << theme.toStdString();
        }
        for (const qreal ratio : {1.0, 2.0}) {
            const QImage image = SymbolIcon::pixmap(name, VLColor::accent(), 16, ratio).toImage();
            // The image is measured in device pixels: 16 at a ratio of 2 is 32.
            ASSERT_EQ(image.width(), qRound(16 * ratio)) << name.toStdString();
            const auto [drawn, inColor] = drawnPixels(image, VLColor::accent());
            // The threshold grows with the area: more than 10 pixels at ratio 1, more than 40 at
            // ratio 2.
            EXPECT_GT(drawn, 10 * ratio * ratio) << name.toStdString() << " is blank";
            EXPECT_TRUE(inColor) << name.toStdString();
        }
    }
}

// The box around every pixel a symbol draws (the faintest edge pixels
// aside; theme icons draw some of their shape at a third of full opacity).
QRect inkBounds(const QImage& image) {
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. An image
    // without ink keeps width and height 0 and so fails the size check below.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // 48 of 255 is about 19 %, low enough to keep shapes drawn at a third of full opacity,
            // which have an alpha of about 85.
            if (image.pixelColor(x, y).alpha() >= 48) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// A symbol reads at the size of the text beside it only when it fills its
// box: a theme icon that draws a dot or a small square in the middle of its
// box (the theme's "restore" square for a window) looks like a stray mark.
TEST_F(SymbolIconTests, EverySymbolFillsMostOfItsBox) {
    constexpr int side = 32;
    for (const QString& name : SymbolIcon::names()) {
        const QRect ink = inkBounds(SymbolIcon::pixmap(name, VLColor::accent(), side).toImage());
        // 32 * 5 / 8 is 20 pixels, asked only of the longer side, so that a flat symbol passes: a
        // stroke of 24 by 4 is fine, a square of 12 by 12 is not.
        EXPECT_GE(std::max(ink.width(), ink.height()), side * 5 / 8)
            << name.toStdString() << " draws only " << ink.width() << "x" << ink.height() << " of "
            << side << "x" << side;
    }
}

TEST_F(SymbolIconTests, AnIconRendersAtTheSizeItIsAskedFor) {
    const QIcon icon = SymbolIcon::icon(QStringLiteral("doc.on.doc"), VLColor::primary(), 13);
    ASSERT_FALSE(icon.isNull());
    // Asks for 13 at twice the density, which is 26 device pixels. QIcon does not enlarge a stored
    // pixmap, so an icon holding only a 13 pixel one would come back too small.
    const QPixmap pixmap = icon.pixmap(QSize(13, 13), 2.0);
    EXPECT_EQ(pixmap.size(), QSize(26, 26));
    EXPECT_GT(drawnPixels(pixmap.toImage(), VLColor::primary()).first, 20);
}

TEST_F(SymbolIconTests, AnUnknownNameIsLoggedAndGivesNoIcon) {
#ifdef QT_NO_DEBUG
    // Has to be in place before the lookups below, whose warning it collects.
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.SymbolIcon"));
    EXPECT_TRUE(
        SymbolIcon::icon(QStringLiteral("no.such.symbol"), VLColor::primary(), 12).isNull());
    EXPECT_TRUE(
        SymbolIcon::pixmap(QStringLiteral("no.such.symbol"), VLColor::primary(), 12).isNull());
    // Ends the test on an empty list, because front() must not be called on one.
    ASSERT_FALSE(log.messages().isEmpty());
    EXPECT_EQ(log.messages().front().first, QtWarningMsg);
    EXPECT_TRUE(log.messages().front().second.contains(QStringLiteral("no.such.symbol")));
#else
    // Reported as skipped, so a debug run does not look as if it had checked this.
    GTEST_SKIP() << "debug builds assert on an unknown symbol";
#endif
}

TEST_F(SymbolIconTests, ScreenshotOfEverySymbol) {
    const QStringList names = SymbolIcon::names();
    constexpr int columns = 6;
    constexpr int cellWidth = 200;
    constexpr int cellHeight = 28;
    // Division rounded up, so that a last, partly filled row gets its space: 13 names in 6 columns
    // give (13 + 5) / 6 = 3 rows.
    const int rows = (static_cast<int>(names.size()) + columns - 1) / columns;
    QImage sheet(columns * cellWidth, rows * cellHeight, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(VLColor::backgroundDark());
    QPainter painter(&sheet);
    painter.setPen(VLColor::textSecondary());
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    for (int index = 0; index < names.size(); ++index) {
        // Fills row by row: index 8 is column 2 of row 1, at (400, 28).
        const QPoint origin((index % columns) * cellWidth, (index / columns) * cellHeight);
        painter.drawPixmap(origin + QPoint(6, 4),
                           SymbolIcon::pixmap(names[index], VLColor::textPrimary(), 20));
        // The symbol covers 6 to 26 across the cell, so the text starts at 32, 6 pixels clear of
        // it, and ends at 198, 2 pixels before the next cell.
        painter.drawText(QRect(origin + QPoint(32, 0), QSize(cellWidth - 34, cellHeight)),
                         Qt::AlignVCenter | Qt::AlignLeft, names[index]);
    }
    // Painting on the sheet has to be finished before it is read for saving.
    painter.end();
    EXPECT_TRUE(dantrel::test::saveScreenshot(sheet, QStringLiteral("design-symbols")));
}

} // namespace
} // namespace velmora
