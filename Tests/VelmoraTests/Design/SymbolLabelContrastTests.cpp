#include "ComponentTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Home/HomeLastFailureCard.h"
#include "Velmora/Views/Meetings/Detail/MeetingNotice.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureStatusLine.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPalette>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace velmora {
namespace symbolLabelContrastTests {

// WCAG's relative luminance of an opaque colour.
double luminance(const QColor& color) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

double contrast(const QColor& first, const QColor& second) {
    const double lighter = std::max(luminance(first), luminance(second));
    const double darker = std::min(luminance(first), luminance(second));
    return (lighter + 0.05) / (darker + 0.05);
}

// What a text's pixels say: the background is the colour most of the text's
// box shows, the text the pixel furthest from it in luminance (the core of
// a stem, where antialiasing does not blend it into the background).
struct TextPixels {
    QColor background;
    QColor text;
};

TextPixels textPixels(const QImage& image, const QRect& box) {
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    QRgb background = 0;
    int most = 0;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        if (count.value() > most) {
            most = count.value();
            background = count.key();
        }
    }
    const double backgroundLuminance = luminance(QColor(background));
    QRgb text = background;
    double furthest = 0;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        const double distance = std::abs(luminance(QColor(count.key())) - backgroundLuminance);
        if (distance > furthest) {
            furthest = distance;
            text = count.key();
        }
    }
    return {QColor(background), QColor(text)};
}

// A desktop with a light theme: dark text on white, as the desktop's
// palette reaches every widget that does not set its own colours.
QPalette lightDesktop() {
    QPalette light = QApplication::palette();
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
        light.setColor(role, Qt::white);
    }
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        light.setColor(role, Qt::black);
    }
    return light;
}

// A symbol label as a view builds it: inside a panel of `fill` (clear for
// a label on the page itself), in the view's font, its content given once
// there is something to say.
VLSymbolLabel* tonedPanel(const QColor& fill, int textSize, QWidget& page) {
    auto* panel = new VLTintedPanel(fill, VLRadius::panel, &page);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(VLSpacing::large, VLSpacing::medium, VLSpacing::large,
                            VLSpacing::medium);
    auto* label = new VLSymbolLabel(VLFont::font(textSize), panel);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return label;
}

void say(VLSymbolLabel& label, const QColor& color) {
    label.setContent(QStringLiteral("exclamationmark.triangle.fill"),
                     QStringLiteral("Download failed for Small: the server did not answer."),
                     color);
}

// One place that shows a symbol label: `build` makes it on the page as the
// view does, `fill` gives it what it says later, once the page is on screen.
struct Use {
    const char* name;
    std::function<QWidget*(QWidget& page)> build;
    std::function<void(QWidget& built)> fill;
};

template <typename Widget>
Use component(const char* name, std::function<void(Widget&)> fill) {
    return {name, [](QWidget& page) { return new Widget(&page); },
            [fill = std::move(fill)](QWidget& built) {
                fill(static_cast<Widget&>(built));
            }};
}

Use tone(const char* name, QColor fill, QColor color, int textSize) {
    return {name,
            [fill, textSize](QWidget& page) {
                return tonedPanel(fill, textSize, page)->parentWidget();
            },
            [color](QWidget& built) {
                say(*built.findChild<VLSymbolLabel*>(), color);
            }};
}

Use notice(const char* name, QColor color) {
    return {name,
            [color](QWidget& page) {
                return new MeetingNotice(QStringLiteral("exclamationmark.triangle.fill"),
                                         QStringLiteral("The microphone stopped sending sound."),
                                         color, &page);
            },
            [](QWidget&) {
            }};
}

// Every tone a panel and a symbol label take in the views: the real
// components where they stand alone, the others by their fill and colour.
const std::vector<Use>& uses() {
    static const std::vector<Use> all = {
        component<HomeLastFailureCard>("homeLastFailureCard",
                                       [](HomeLastFailureCard& card) {
                                           card.setFailure(RecordingFailure::generic(
                                               QStringLiteral("The Small model could not be "
                                                              "loaded."),
                                               std::nullopt));
                                       }),
        component<MeetingLiveCaptureStatusLine>(
            "liveCaptureStatusError",
            [](MeetingLiveCaptureStatusLine& line) {
                line.present(QStringLiteral("The capture stopped."), std::nullopt, true);
            }),
        component<MeetingLiveCaptureStatusLine>(
            "liveCaptureStatusReadiness",
            [](MeetingLiveCaptureStatusLine& line) {
                line.present(std::nullopt, QStringLiteral("Allow the microphone first."), true);
            }),
        notice("meetingNoticeWarning", VLColor::warning()),
        notice("meetingNoticeError", VLColor::error()),
        notice("meetingNoticeSuccess", VLColor::success()),
        // Setup → Dictation's download banner, the recovery banners and the
        // import sheet's warning: the warning at 5 %.
        tone("warningBanner", VLColor::withOpacity(VLColor::warning(), 0.05), VLColor::warning(),
             VLTypeSize::headline),
        // The import card and the import status banners.
        tone("accentBanner", VLColor::withOpacity(VLColor::accent(), 0.05), VLColor::accent(),
             VLTypeSize::headline),
        tone("successBanner", VLColor::withOpacity(VLColor::success(), 0.05), VLColor::success(),
             VLTypeSize::headline),
        tone("errorBanner", VLColor::withOpacity(VLColor::error(), 0.08), VLColor::error(),
             VLTypeSize::body),
        tone("processingBanner", VLColor::withOpacity(VLColor::processingBlue(), 0.08),
             VLColor::processingBlue(), VLTypeSize::body),
        // Ticks and states on a card: permissions, engines, keys, tests.
        tone("successOnCard", VLColor::surfaceElevated(), VLColor::success(), VLTypeSize::caption),
        tone("warningOnCard", VLColor::surfaceElevated(), VLColor::warning(), VLTypeSize::caption),
        tone("errorOnCard", VLColor::surfaceElevated(), VLColor::error(), VLTypeSize::caption),
        tone("tertiaryOnCard", VLColor::surfaceElevated(), VLColor::textTertiary(),
             VLTypeSize::caption),
        // Tips, rows and list metadata on the page itself.
        tone("secondaryOnPage", Qt::transparent, VLColor::textSecondary(), VLTypeSize::caption),
        tone("primaryOnPage", Qt::transparent, VLColor::textPrimary(), VLTypeSize::body),
    };
    return all;
}

// The contrast of every use's text on the page as drawn now.
QStringList faults(QWidget& page, const QString& when) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    const QImage picture = page.grab().toImage();
    QStringList found;
    for (const Use& use : uses()) {
        auto* built = page.findChild<QWidget*>(QString::fromLatin1(use.name));
        auto* symbolLabel = built != nullptr ? built->findChild<VLSymbolLabel*>() : nullptr;
        const auto* text = symbolLabel != nullptr ? symbolLabel->findChild<VLLabel*>() : nullptr;
        if (text == nullptr || !text->isVisible()) {
            found.append(when + u' ' + QLatin1StringView(use.name) + QStringLiteral(": not shown"));
            continue;
        }
        const QRect box(text->mapTo(&page, QPoint()), text->size());
        const TextPixels pixels = textPixels(picture, box.intersected(picture.rect()));
        const double ratio = contrast(pixels.text, pixels.background);
        if (ratio < 4.5) {
            found.append(QStringLiteral("%1 %2: text %3 on %4, %5:1")
                             .arg(when, QLatin1StringView(use.name), pixels.text.name(),
                                  pixels.background.name())
                             .arg(ratio, 0, 'f', 2));
        }
    }
    return found;
}

// Every symbol label's text reads at WCAG AA (4.5:1) against the panel it
// sits on, measured from what is drawn: with the program's dark look and on
// a desktop with a light theme, when its content comes after the page was
// first shown, and after the look is applied anew (as a change of the
// desktop's theme does).
TEST(SymbolLabelContrastTests, EveryToneReadsAtAAOnTheDarkAndTheLightTheme) {
    const test::DesignSystemScope design;
    const QPalette dark = QApplication::palette();
    for (const bool lightTheme : {false, true}) {
        QApplication::setPalette(lightTheme ? lightDesktop() : dark);
        const QString theme = lightTheme ? QStringLiteral("light") : QStringLiteral("dark");
        // The page the views draw on: the main window's dark background.
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette background = page.palette();
        background.setColor(QPalette::Window, VLColor::backgroundDark());
        page.setPalette(background);
        auto* column = new QVBoxLayout(&page);
        column->setSpacing(VLSpacing::medium);
        for (const Use& use : uses()) {
            QWidget* built = use.build(page);
            built->setObjectName(QString::fromLatin1(use.name));
            column->addWidget(built);
        }
        page.resize(640, 960);
        page.show();
        QCoreApplication::processEvents();
        for (const Use& use : uses()) {
            use.fill(*page.findChild<QWidget*>(QString::fromLatin1(use.name)));
        }
        QStringList found = faults(page, theme);
        EXPECT_TRUE(dantrel::test::saveScreenshot(
            page, QStringLiteral("design-symbol-label-contrast-") + theme));
        qApp->setStyleSheet(qApp->styleSheet());
        found += faults(page, theme + QStringLiteral(" after the look is applied anew"));
        EXPECT_TRUE(
            dantrel::test::saveScreenshot(page, QStringLiteral("design-symbol-label-contrast-") +
                                                    theme + QStringLiteral("-again")));
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    }
    QApplication::setPalette(dark);
}

} // namespace symbolLabelContrastTests
} // namespace velmora
