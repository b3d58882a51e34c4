/*
 * Checks the numbers, wording, order and spacing of the meeting stats bar. One test feeds values
 * through setValues and reads them back through stat(), which finds a stat by object name and
 * copies its two labels. The other lays the bar out at 640 pixels and measures the gaps between
 * the three stats, then looks at their symbols.
 */
#include "MeetingsTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/Meetings/MeetingStatsBar.h"
#include "Velmora/Views/Meetings/MeetingSymbolImage.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"
#include "VelmoraTests/Views/AudioSources/AudioSourcesTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::child;

// The two texts of one stat, copied out so that a test can compare them without holding on to the
// labels.
struct Shown {
    QString value;
    QString label;
};

Shown stat(const MeetingStatsBar& bar, const QString& name) {
    const auto* widget = child<QWidget>(bar, name);
    // A stat that is not found gives two empty strings, so the caller's comparisons fail with a
    // readable message instead of dereferencing null.
    if (widget == nullptr) {
        return {};
    }
    return {child<VLLabel>(*widget, QStringLiteral("statValue"))->text(),
            child<VLLabel>(*widget, QStringLiteral("statLabel"))->text()};
}

TEST(MeetingStatsBarTests, PlainNumbersAndTheirWords) {
    const test::DesignSystemScope design;
    // One bar serves the whole loop, so the cases also prove that setValues replaces the texts of
    // the values before it.
    MeetingStatsBar bar(0, QStringLiteral("0m"), 0);
    struct Case {
        int meetings;
        int openActions;
        QString meetingsValue;
        QString meetingsLabel;
        QString openActionsValue;
    };
    // Only a count of 1 takes the singular "meeting"; 0 and 2 take the plural. The last case pins
    // plain digits: 12345 must not become "12,345".
    const Case cases[] = {
        {0, 0, QStringLiteral("0"), QStringLiteral("meetings"), QStringLiteral("0")},
        {1, 1, QStringLiteral("1"), QStringLiteral("meeting"), QStringLiteral("1")},
        {2, 2, QStringLiteral("2"), QStringLiteral("meetings"), QStringLiteral("2")},
        {12345, 1234567, QStringLiteral("12345"), QStringLiteral("meetings"),
         QStringLiteral("1234567")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meetings);
        bar.setValues(c.meetings, QStringLiteral("3h 05m"), c.openActions);
        const Shown meetings = stat(bar, QStringLiteral("meetingsStat"));
        EXPECT_EQ(meetings.value, c.meetingsValue);
        EXPECT_EQ(meetings.label, c.meetingsLabel);
        const Shown duration = stat(bar, QStringLiteral("durationStat"));
        EXPECT_EQ(duration.value, QStringLiteral("3h 05m"));
        EXPECT_EQ(duration.label, QStringLiteral("total"));
        const Shown openActions = stat(bar, QStringLiteral("openActionsStat"));
        EXPECT_EQ(openActions.value, c.openActionsValue);
        // This label does not follow the count: it stays "open actions" even in the case where the
        // value is 1.
        EXPECT_EQ(openActions.label, QStringLiteral("open actions"));
    }
}

TEST(MeetingStatsBarTests, ThreeStatsFromTheLeftInOrder) {
    const test::DesignSystemScope design;
    MeetingStatsBar bar(1, QStringLiteral("42m"), 3);
    test::showAtWidth(bar, 640);
    const QWidget* meetings = child<QWidget>(bar, QStringLiteral("meetingsStat"));
    const QWidget* duration = child<QWidget>(bar, QStringLiteral("durationStat"));
    const QWidget* openActions = child<QWidget>(bar, QStringLiteral("openActionsStat"));
    // The pointers are dereferenced straight after this, so a missing stat has to end the test
    // here.
    ASSERT_TRUE(meetings && duration && openActions);
    EXPECT_EQ(meetings->x(), 16);
    // QRect::right() is x + width - 1, so adding 1 gives the first pixel after the stat, and 24 is
    // the gap. A stat at x 16 that is 100 wide has right() 115, and the next one starts at 140.
    EXPECT_EQ(duration->x(), meetings->geometry().right() + 1 + 24);
    EXPECT_EQ(openActions->x(), duration->geometry().right() + 1 + 24);
    // The stats keep their own widths; the flexible space takes the rest.
    for (const QWidget* widget : {meetings, duration, openActions}) {
        EXPECT_EQ(widget->width(), widget->sizeHint().width());
    }
    // At 640 pixels the last stat must end before pixel 524, which leaves well over 100 free
    // pixels at the trailing end. Stats spread over the full width would fail here.
    EXPECT_LT(openActions->geometry().right(), bar.width() - 16 - 100);

    QStringList symbols;
    for (const QWidget* widget : {meetings, duration, openActions}) {
        const auto* image = widget->findChild<MeetingSymbolImage*>();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->color(), VLColor::primary());
        symbols.append(image->symbol());
    }
    // The symbols were gathered in left-to-right order, so this comparison ties each symbol to its
    // own stat as well as checking the set.
    EXPECT_EQ(symbols, (QStringList{QStringLiteral("person.2.wave.2"), QStringLiteral("clock"),
                                    QStringLiteral("checklist")}));
    dantrel::test::saveScreenshot(bar, QStringLiteral("MeetingStatsBar"));
}

} // namespace
} // namespace velmora
