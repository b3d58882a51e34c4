/*
 * Checks the capability cards of the meetings workspace, with imported recordings alone and with
 * live capture beside them. Whether the second card exists depends on the optional detail passed
 * to the constructor. expectCard() holds the checks that both kinds of card share, and the tests
 * add the positions that depend on how many cards there are. Cards are measured after
 * test::showAtWidth has laid them out.
 */
#include "MeetingsTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Views/Meetings/MeetingCapabilityCard.h"
#include "Velmora/Views/Meetings/MeetingWorkspaceCapabilityCards.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Meetings/Presentation/MeetingWorkspaceCopy.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"
#include "VelmoraTests/Views/AudioSources/AudioSourcesTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmora {
namespace {

using test::child;

// Compares one card that is already laid out with its expected icon, tint and texts. The height,
// position and wrapping checks mean nothing before the card has been given its width.
void expectCard(const MeetingCapabilityCard& card, const QString& icon, const QColor& tint,
                const QString& title, const QString& detail) {
    // The title is added to failure messages, because one test calls this helper for two cards.
    SCOPED_TRACE(title.toStdString());
    EXPECT_EQ(card.iconTile().symbol(), icon);
    EXPECT_EQ(card.iconTile().tint(), tint);
    EXPECT_EQ(card.iconTile().side(), 36);
    EXPECT_EQ(card.title(), title);
    EXPECT_EQ(card.detail(), detail);
    EXPECT_GE(card.height(), MeetingCapabilityCard::minimumCardHeight);
    EXPECT_EQ(card.elevation(), VLCard::CardElevation::standard);
    // Content from the top leading corner, inside the padding.
    EXPECT_EQ(card.iconTile().pos(), QPoint(24, 24));
    test::expectWrapsFully(*child<VLLabel>(card, QStringLiteral("capabilityDetail")));
}

TEST(MeetingWorkspaceCapabilityCardsTests, ImportedRecordingsAloneTakeTheWholeWidth) {
    const test::DesignSystemScope design;
    // Declared before the cards, so the clock they are given is destroyed after them.
    BootTimeClock clock;
    MeetingWorkspaceCapabilityCards cards(MeetingWorkspaceCopy::importedCapabilityDetail,
                                          std::nullopt, clock);
    test::showAtWidth(cards, 720);
    // Without a live detail there is no second card at all, rather than a hidden one; the child
    // count below confirms it.
    EXPECT_EQ(cards.liveCaptureCard(), nullptr);
    EXPECT_EQ(cards.findChildren<MeetingCapabilityCard*>().size(), 1);
    expectCard(cards.importedCard(), QStringLiteral("square.and.arrow.down"), VLColor::primary(),
               QStringLiteral("Imported recordings"),
               MeetingWorkspaceCopy::importedCapabilityDetail);
    // The height is taken from the card itself, so this pins the position and the full 720 pixel
    // width and leaves the height to the content.
    EXPECT_EQ(cards.importedCard().geometry(), QRect(0, 0, 720, cards.importedCard().height()));
    dantrel::test::saveScreenshot(cards, QStringLiteral("MeetingCapabilityCards-import-only"));
}

TEST(MeetingWorkspaceCapabilityCardsTests, WithLiveCaptureTheTwoCardsShareTheWidth) {
    const test::DesignSystemScope design;
    const std::optional<QString> liveDetail =
        MeetingWorkspaceCopy::liveCaptureCapabilityDetail(true, AppDistributionTarget::channel);
    // The detail is dereferenced further down, and an empty optional would also leave out the card
    // under test.
    ASSERT_TRUE(liveDetail.has_value());
    BootTimeClock clock;
    MeetingWorkspaceCapabilityCards cards(MeetingWorkspaceCopy::importedCapabilityDetail,
                                          liveDetail, clock);
    test::showAtWidth(cards, 720);
    ASSERT_NE(cards.liveCaptureCard(), nullptr);
    const MeetingCapabilityCard& imported = cards.importedCard();
    const MeetingCapabilityCard& live = *cards.liveCaptureCard();
    expectCard(imported, QStringLiteral("square.and.arrow.down"), VLColor::primary(),
               QStringLiteral("Imported recordings"),
               MeetingWorkspaceCopy::importedCapabilityDetail);
    expectCard(live, QStringLiteral("waveform.badge.mic"), VLColor::accent(),
               QStringLiteral("Live capture"), *liveDetail);
    EXPECT_EQ(imported.x(), 0);
    // The gap is 16 pixels, and the 1 makes up for right() being the last pixel inside the card.
    // At 720 pixels each card gets (720 - 16) / 2 = 352, so the first ends at pixel 351 and the
    // second starts at 368.
    EXPECT_EQ(live.x(), imported.geometry().right() + 1 + 16);
    // An odd remainder cannot be split evenly, so one pixel of difference is allowed.
    EXPECT_LE(std::abs(imported.width() - live.width()), 1);
    // Together with x() being 0 for the first card, this shows that the pair fills the width with
    // nothing left over at the end.
    EXPECT_EQ(live.geometry().right(), cards.width() - 1);
    EXPECT_EQ(imported.y(), live.y());
    dantrel::test::saveScreenshot(cards, QStringLiteral("MeetingCapabilityCards-with-live"));
}

TEST(MeetingWorkspaceCapabilityCardsTests, LongDetailsWrapInNarrowCards) {
    const test::DesignSystemScope design;
    BootTimeClock clock;
    MeetingWorkspaceCapabilityCards cards(test::longDetail(), test::longDetail(), clock);
    // Two cards and their gap leave (420 - 16) / 2 = 202 pixels per card before padding, narrow
    // enough to force the long detail onto many lines.
    test::showAtWidth(cards, 420);
    for (const auto* card : cards.findChildren<MeetingCapabilityCard*>()) {
        test::expectWrapsFully(*child<VLLabel>(*card, QStringLiteral("capabilityDetail")));
        // Strictly greater: the wrapped text has to make the card grow, where a fixed height would
        // cut it off.
        EXPECT_GT(card->height(), MeetingCapabilityCard::minimumCardHeight);
    }
    dantrel::test::saveScreenshot(cards, QStringLiteral("MeetingCapabilityCards-long-details"));
}

} // namespace
} // namespace velmora
