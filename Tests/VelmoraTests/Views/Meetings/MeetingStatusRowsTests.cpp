/*
 * Checks two small status widgets: the availability badge, whose size is derived from its title,
 * and the permission row, which pairs a title with a state at its trailing edge. Both tests read
 * the initial content, replace it through the widget's setter and read it again. Screenshots are
 * saved after the event queue has been processed.
 */
#include "MeetingsTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingPermissionStatusRow.h"
#include "Velmora/Views/Meetings/MeetingsAvailabilityBadge.h"
#include "Velmora/Views/Meetings/MeetingsWorkspaceTone.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"
#include "VelmoraTests/Views/AudioSources/AudioSourcesTestSupport.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::child;

TEST(MeetingStatusRowsTests, TheBadgeIsItsTitlePaddedOnATintedCapsule) {
    const test::DesignSystemScope design;
    MeetingsAvailabilityBadge badge(QStringLiteral("Ready to start"),
                                    color(MeetingsWorkspaceTone::success));
    EXPECT_EQ(badge.title(), QStringLiteral("Ready to start"));
    EXPECT_EQ(badge.tint(), VLColor::success());
    EXPECT_EQ(badge.accessibleName(), QStringLiteral("Ready to start"));
    const QFontMetricsF metrics(MeetingsAvailabilityBadge::titleFont());
    // The text size is rounded up before the padding of 16 across and 8 down is added, so
    // fractional metrics cannot clip the title. An advance of 90.3 gives a width of 91 + 16 = 107.
    EXPECT_EQ(badge.sizeHint(), QSize(qCeil(metrics.horizontalAdvance(badge.title())) + 16,
                                      qCeil(metrics.height()) + 8));

    // A longer title widens the badge instead of being cut.
    const int before = badge.sizeHint().width();
    badge.setContent(QStringLiteral("Not startable yet"), color(MeetingsWorkspaceTone::warning));
    EXPECT_GT(badge.sizeHint().width(), before);
    EXPECT_EQ(badge.tint(), VLColor::warning());
    badge.show();
    QCoreApplication::processEvents();
    // The content changed after construction, so the badge is given its new preferred size before
    // the picture is taken.
    badge.resize(badge.sizeHint());
    dantrel::test::saveScreenshot(badge, QStringLiteral("MeetingsAvailabilityBadge-warning"));
}

TEST(MeetingStatusRowsTests, APermissionRowShowsItsStateAtTheFarEndAndOffersNoAction) {
    const test::DesignSystemScope design;
    QWidget card;
    auto* column = new QVBoxLayout(&card);
    auto* microphone = new MeetingPermissionStatusRow(
        QStringLiteral("Microphone"), QStringLiteral("Granted"), VLColor::success(), &card);
    auto* screen = new MeetingPermissionStatusRow(
        QStringLiteral("System Audio"), QStringLiteral("Not requested"), VLColor::accent(), &card);
    column->addWidget(microphone);
    column->addWidget(screen);
    test::showAtWidth(card, 360);

    EXPECT_EQ(microphone->title(), QStringLiteral("Microphone"));
    EXPECT_EQ(microphone->statusLabel(), QStringLiteral("Granted"));
    EXPECT_EQ(microphone->tint(), VLColor::success());
    EXPECT_EQ(child<VLLabel>(*microphone, QStringLiteral("permissionTitle"))->color(),
              VLColor::textPrimary());
    // This pointer is used again after setStatus, so the row has to update the existing label and
    // not build a new one.
    const auto* status = child<VLLabel>(*screen, QStringLiteral("permissionStatus"));
    ASSERT_NE(status, nullptr);
    // right() is the last pixel inside the label, so a label flush with the end of a 300 pixel row
    // reports 299.
    EXPECT_EQ(status->geometry().right(), screen->width() - 1);
    // The search covers the whole card, so a button in either row would be found.
    EXPECT_TRUE(card.findChildren<QAbstractButton*>().isEmpty());

    screen->setStatus(QStringLiteral("Needs settings"), VLColor::warning());
    EXPECT_EQ(screen->statusLabel(), QStringLiteral("Needs settings"));
    EXPECT_EQ(status->color(), VLColor::warning());
    // The accessible name joins title and state, and it has to follow a state change: a screen
    // reader would otherwise announce the old state.
    EXPECT_EQ(screen->accessibleName(), QStringLiteral("System Audio: Needs settings"));
    QCoreApplication::processEvents();
    dantrel::test::saveScreenshot(card, QStringLiteral("MeetingPermissionStatusRows"));
}

} // namespace
} // namespace velmora
