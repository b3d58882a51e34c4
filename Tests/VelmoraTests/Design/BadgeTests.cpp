/*
 * Checks the stat badge, the tag badge and the section header through what they report (accessible
 * name, roll progress, fonts, size hints) and saves two pictures. The roll test runs on a manual
 * clock, so progress changes only when the test advances time; the other stat badges get a
 * boot-time clock and nothing waits on it. Tests that take a picture declare a DesignSystemScope
 * first, so it is destroyed last and the former look returns only after the widgets are gone.
 */
#include "ComponentTestSupport.h"
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/StatBadge.h"
#include "Velmora/Design/TagBadge.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLSectionHeader.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(BadgeTests, AStatisticIsReadOutAsOneElement) {
    BootTimeClock clock;
    StatBadge badge(QStringLiteral("Words"), QStringLiteral("42"), nullptr, clock);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&badge);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Words: 42"));
    EXPECT_EQ(accessible->childCount(), 0);

    // The interface was fetched before this change, so the name has to be put together from the
    // current value at each query, not stored when the interface was made.
    badge.setValue(QStringLiteral("43"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Words: 43"));
}

TEST(BadgeTests, ANewValueRollsInWithTheQuickSpring) {
    const test::DesignSystemScope designSystem;
    dantrel::test::ManualClock clock;
    StatBadge badge(QStringLiteral("Words"), QStringLiteral("41"), nullptr, clock);
    // A new badge is at rest: its first value does not roll in.
    EXPECT_EQ(badge.rollProgress(), 1.0);
    badge.setValue(QStringLiteral("42"));
    // The new text counts at once; only the drawing lags behind, with progress back at 0 until the
    // clock moves.
    EXPECT_EQ(badge.value(), QStringLiteral("42"));
    EXPECT_EQ(badge.rollProgress(), 0.0);
    clock.advance(std::chrono::milliseconds(60));
    EXPECT_GT(badge.rollProgress(), 0.0);
    EXPECT_LT(badge.rollProgress(), 1.0);
    badge.setAutoFillBackground(true);
    badge.resize(badge.sizeHint() + QSize(16, 8));
    EXPECT_TRUE(dantrel::test::saveScreenshot(badge, QStringLiteral("design-stat-badge-rolling")));
    // The comparison with 1.0 is exact, so the roll must land on its end value and not merely come
    // near it.
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(badge.rollProgress(), 1.0);
    // The same value again does not roll.
    badge.setValue(QStringLiteral("42"));
    EXPECT_EQ(badge.rollProgress(), 1.0);
}

TEST(BadgeTests, BadgeTypeFollowsTheTokens) {
    EXPECT_EQ(StatBadge::valueFont().pixelSize(), 13);
    EXPECT_EQ(StatBadge::valueFont().weight(), QFont::DemiBold);
    EXPECT_EQ(StatBadge::labelFont().pixelSize(), 11);
    EXPECT_EQ(TagBadge::labelFont().pixelSize(), 10);
    EXPECT_EQ(TagBadge::labelFont().weight(), QFont::DemiBold);

    const QFont header = VLSectionHeader::headerFont();
    EXPECT_EQ(header.pixelSize(), 11);
    EXPECT_EQ(header.weight(), QFont::Medium);
    EXPECT_EQ(header.capitalization(), QFont::AllUppercase);
    EXPECT_EQ(header.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_DOUBLE_EQ(header.letterSpacing(), 0.5);
    // The header keeps the words as written; only the drawing is upper case.
    VLSectionHeader label(QStringLiteral("Recent transcripts"));
    EXPECT_EQ(label.text(), QStringLiteral("Recent transcripts"));
}

TEST(BadgeTests, ATagIsItsTextPlusFourAcrossAndOneDown) {
    TagBadge tag(QStringLiteral("AI"), VLColor::accent());
    const QFontMetricsF metrics(TagBadge::labelFont());
    // The text's width is rounded up before the padding is added: an advance of 11.2 gives 12 + 8
    // = 20, which is 4 on either side.
    EXPECT_EQ(tag.sizeHint().width(), qCeil(metrics.horizontalAdvance(QStringLiteral("AI"))) + 8);
    EXPECT_EQ(tag.sizeHint().height(), qCeil(metrics.height()) + 2);
}

TEST(BadgeTests, ScreenshotOfBadgesAndHeader) {
    const test::DesignSystemScope designSystem;
    BootTimeClock clock;
    // Declared after the clock, so the window and the badges it owns are destroyed before the
    // clock they were given.
    QWidget window;
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(new VLSectionHeader(QStringLiteral("This week"), &window));
    auto* stats = new QHBoxLayout;
    stats->setSpacing(24);
    stats->addWidget(new StatBadge(QStringLiteral("Words"), QStringLiteral("42"), &window, clock));
    stats->addWidget(
        new StatBadge(QStringLiteral("Minutes"), QStringLiteral("7:05"), &window, clock));
    stats->addWidget(new TagBadge(QStringLiteral("AI"), VLColor::accent(), &window));
    stats->addWidget(new TagBadge(QStringLiteral("Meeting"), VLColor::warning(), &window));
    stats->addStretch();
    column->addLayout(stats);
    window.resize(360, 100);
    EXPECT_TRUE(dantrel::test::saveScreenshot(window, QStringLiteral("design-badges")));
}

} // namespace
} // namespace velmora
