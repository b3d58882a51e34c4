/*
 * Checks the geometry of the live capture source cards, first as three neighbours in a row and
 * then as one card alone. The widgets are laid out by test::showAtWidth before anything is
 * measured, so sizes and positions are read only after that call. The design scope comes first in
 * both tests, and so it outlives the widgets.
 */
#include "MeetingsTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureSourceCard.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"
#include "VelmoraTests/Views/AudioSources/AudioSourcesTestSupport.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmora {
namespace {

using test::child;

TEST(MeetingLiveCaptureSourceCardTests, CardsSideBySideLineUpAndLongDetailsWrap) {
    const test::DesignSystemScope design;
    QWidget row;
    // Zero margins make the row's top edge the cards' top edge, so the later y() check can expect
    // exactly 0.
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* microphone = new MeetingLiveCaptureSourceCard(
        QStringLiteral("Microphone"), QStringLiteral("Your voice stays on its own raw track."),
        &row);
    auto* remote = new MeetingLiveCaptureSourceCard(
        QStringLiteral("Remote/System"),
        QStringLiteral("Meeting audio stays separate from your microphone."), &row);
    auto* after =
        new MeetingLiveCaptureSourceCard(QStringLiteral("After capture"), test::longDetail(), &row);
    for (auto* card : {microphone, remote, after}) {
        layout->addWidget(card);
    }
    test::showAtWidth(row, 640);

    for (const auto* card : {microphone, remote, after}) {
        SCOPED_TRACE(card->title().toStdString());
        EXPECT_GE(card->height(), MeetingLiveCaptureSourceCard::minimumCardHeight);
        // The card with the long detail sets the height for the whole row, and the two short ones
        // must stretch to match it.
        EXPECT_EQ(card->height(), after->height());
        EXPECT_EQ(card->y(), 0);
        // Three cards and two 12 pixel gaps share 640 pixels: (640 - 24) / 3 is 205.33, so
        // whole-pixel widths may differ by one.
        EXPECT_LE(std::abs(card->width() - microphone->width()), 1);
        // The text sits at the top leading corner, inside the padding.
        EXPECT_EQ(child<VLLabel>(*card, QStringLiteral("sourceTitle"))->pos(), QPoint(16, 16));
        test::expectWrapsFully(*child<VLLabel>(*card, QStringLiteral("sourceDetail")));
    }
    EXPECT_EQ(after->detail(), test::longDetail());
    // The long detail takes more lines than the short cards' minimum.
    EXPECT_GT(after->height(), MeetingLiveCaptureSourceCard::minimumCardHeight);
    dantrel::test::saveScreenshot(row, QStringLiteral("MeetingLiveCaptureSourceCards"));
}

TEST(MeetingLiveCaptureSourceCardTests, AShortCardKeepsItsMinimumHeight) {
    const test::DesignSystemScope design;
    MeetingLiveCaptureSourceCard card(QStringLiteral("Microphone"), QStringLiteral("Short."));
    test::showAtWidth(card, 300);
    // Equality here, not a lower bound: one short line must not push the card past its minimum.
    EXPECT_EQ(card.height(), MeetingLiveCaptureSourceCard::minimumCardHeight);
    EXPECT_EQ(card.width(), 300);
}

} // namespace
} // namespace velmora
