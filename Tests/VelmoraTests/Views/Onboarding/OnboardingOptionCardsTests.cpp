/*
 * Builds the option cards and the feature pill as real widgets and reads back their colours,
 * opacity, size and label, saving a screenshot beside the checks. Hover is sent as an event, and a
 * manual clock handed to the card is then moved on, so the values are read after the change
 * without real waiting. The fixture holds the design setup and the clock, and each test makes its
 * own widgets.
 */
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/Onboarding/FeaturePill.h"
#include "Velmora/Views/Onboarding/ModelOptionCard.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;

class OnboardingOptionCardsTest : public testing::Test {
protected:
    // Sends the event straight to the widget, so the result does not depend on where the real
    // pointer is.
    static void hover(QWidget& widget, bool inside) {
        if (inside) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(&widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&widget, &leave);
        }
    }

    const test::DesignSystemScope design;
    dantrel::test::ManualClock clock;
};

TEST_F(OnboardingOptionCardsTest, ACardDrawsItsSelectionEnablementAndHover) {
    struct Case {
        const char* name;
        bool selected;
        bool enabled;
        bool hovered;
        QColor icon;
        QColor label;
        QColor fill;
        bool outlined;
        double opacity;
        bool runsTap;
    };
    // Being disabled outranks the other states. A disabled card keeps the resting fill even under
    // the pointer, and a selected one loses its primary colours and keeps only the outline.
    const Case cases[] = {
        {"resting", false, true, false, VLColor::textTertiary(), VLColor::textSecondary(),
         VLColor::surfaceElevated(), false, 1.0, true},
        {"hovered", false, true, true, VLColor::textTertiary(), VLColor::textSecondary(),
         VLColor::withOpacity(VLColor::surfaceRaised(), 0.5), false, 1.0, true},
        {"selected", true, true, true, VLColor::primary(), VLColor::primary(),
         VLColor::surfaceRaised(), true, 1.0, true},
        {"disabled", false, false, true, VLColor::withOpacity(VLColor::textTertiary(), 0.5),
         VLColor::textTertiary(), VLColor::surfaceElevated(), false, 0.65, false},
        {"selected but disabled", true, false, false,
         VLColor::withOpacity(VLColor::textTertiary(), 0.5), VLColor::textTertiary(),
         VLColor::surfaceElevated(), true, 0.65, false},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        int taps = 0;
        ModelOptionCard card(
            QStringLiteral("cloud"), QStringLiteral("Cloud provider"),
            QStringLiteral("Uses your own OpenAI, Deepgram or Groq key"), example.selected,
            example.enabled, [&taps] { ++taps; }, nullptr, clock);
        card.resize(200, ModelOptionCard::cardHeight);
        card.show();
        hover(card, example.hovered);
        // The card was given this clock, and one second is enough for the colours to reach the
        // final values listed above.
        clock.advance(1s);
        EXPECT_EQ(card.height(), 110);
        EXPECT_EQ(card.iconColor(), example.icon);
        EXPECT_EQ(card.labelColor(), example.label);
        EXPECT_EQ(card.fillColor(), example.fill);
        EXPECT_EQ(card.outlineColor().alpha() > 0, example.outlined);
        EXPECT_DOUBLE_EQ(card.contentOpacity(), example.opacity);
        card.click();
        // A tap runs the callback exactly once, or not at all on a disabled card.
        EXPECT_EQ(taps, example.runsTap ? 1 : 0);
        EXPECT_TRUE(dantrel::test::saveScreenshot(
            card, QStringLiteral("model-option-card-") +
                      QString::fromLatin1(example.name).replace(u' ', u'-')));
    }
}

TEST_F(OnboardingOptionCardsTest, ALongSubtitleWrapsInsideTheFixedHeightAndPillsShowTheirLabel) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    // The row is the parent and deletes the card, which is why a plain new is enough here.
    auto* card = new ModelOptionCard(
        QStringLiteral("mic.fill"), QStringLiteral("On this computer"),
        QStringLiteral("Private, offline transcription with a downloaded Whisper model that "
                       "runs entirely on your own machine"),
        true, true, [] {}, &row, clock);
    layout->addWidget(card);
    // The row is taller than the card's 110 pixels and narrow enough to make the subtitle wrap, so
    // neither spare room nor long text may change the height.
    row.resize(240, 140);
    row.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(card->height(), ModelOptionCard::cardHeight);
    EXPECT_TRUE(dantrel::test::saveScreenshot(row, QStringLiteral("model-option-card-long")));

    FeaturePill pill(QStringLiteral("waveform"), QStringLiteral("Smart mode"));
    pill.resize(pill.sizeHint());
    EXPECT_EQ(pill.label(), QStringLiteral("Smart mode"));
    // The hint has to be wider than the bare text, or there would be no room for the symbol beside
    // it.
    EXPECT_GT(pill.sizeHint().width(), QFontMetrics(pill.font()).horizontalAdvance("Smart mode"));
    EXPECT_TRUE(dantrel::test::saveScreenshot(pill, QStringLiteral("feature-pill")));
}

} // namespace
} // namespace velmora
