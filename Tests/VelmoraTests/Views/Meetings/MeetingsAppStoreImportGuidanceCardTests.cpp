/*
 * Checks the card that explains import-first meetings: its texts and colours, its icon tile, and
 * the placement of the text beside the tile. The card is laid out at 360 pixels first, since the
 * wrapping and position checks need real geometry.
 */
#include "MeetingsTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Views/Meetings/MeetingsAppStoreImportGuidanceCard.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"
#include "VelmoraTests/Views/AudioSources/AudioSourcesTestSupport.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::child;

TEST(MeetingsAppStoreImportGuidanceCardTests, ExplainsImportFirstMeetingsWithoutControls) {
    const test::DesignSystemScope design;
    // Has to outlive the card that is constructed with it, hence the order of these two lines.
    BootTimeClock clock;
    MeetingsAppStoreImportGuidanceCard card(clock);
    test::showAtWidth(card, 360);
    const auto* title = child<VLLabel>(card, QStringLiteral("guidanceTitle"));
    const auto* body = child<VLLabel>(card, QStringLiteral("guidanceBody"));
    // Both labels are used without further checks from here on.
    ASSERT_TRUE(title && body);
    EXPECT_EQ(title->text(), QStringLiteral("Import-first meetings"));
    EXPECT_EQ(title->color(), VLColor::textPrimary());
    EXPECT_EQ(body->text(),
              QStringLiteral("Choose a call recording from your computer. Dantrel keeps the "
                             "transcript, summary, action items, and retry path in Meetings. Use "
                             "Transcripts for one-off audio-to-text files."));
    EXPECT_EQ(body->color(), VLColor::textSecondary());
    test::expectWrapsFully(*body);

    const auto* tile = card.findChild<VLIconTile*>();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->symbol(), QStringLiteral("square.and.arrow.down"));
    EXPECT_EQ(tile->tint(), VLColor::primary());
    EXPECT_EQ(tile->side(), 36);
    EXPECT_EQ(tile->radius(), 10);
    // The tile leads; the text column follows it.
    EXPECT_LT(tile->geometry().right(), title->x());
    // bottom() is y + height - 1, so the extra 1 is taken off to get the true gap. A title at y 24
    // with height 20 has bottom() 43, and a body at 48 gives 48 - 43 - 1 = 4.
    EXPECT_EQ(body->y() - title->geometry().bottom() - 1, 4);
    // The card informs and nothing more, so no kind of button may appear in it.
    EXPECT_TRUE(card.findChildren<QAbstractButton*>().isEmpty());
    dantrel::test::saveScreenshot(card, QStringLiteral("MeetingsAppStoreImportGuidanceCard"));
}

} // namespace
} // namespace velmora
