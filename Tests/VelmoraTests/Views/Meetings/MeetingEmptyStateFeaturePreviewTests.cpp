/*
 * Checks the row of four feature items shown by the empty meetings page at a wide and a narrow
 * width. Texts, icons and geometry are compared at the wide one, and at both widths the detail
 * labels have to wrap without being cut off.
 */
#include "MeetingsTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Views/Meetings/MeetingEmptyStateFeaturePreview.h"
#include "Velmora/Views/Meetings/MeetingSymbolImage.h"
#include "Velmora/Views/Meetings/MeetingWorkspaceEmptyFeatureItem.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"
#include "VelmoraTests/Views/AudioSources/AudioSourcesTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmora {
namespace {

using test::child;

TEST(MeetingEmptyStateFeaturePreviewTests, FourFixedFeaturesSideBySide) {
    const test::DesignSystemScope design;
    MeetingEmptyStateFeaturePreview preview;
    test::showAtWidth(preview, 880);
    struct Expected {
        QString icon;
        QString title;
        QString detail;
    };
    const Expected expected[] = {
        {QStringLiteral("text.alignleft"), QStringLiteral("Transcript"),
         QStringLiteral("Full text with speaker labels")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("Summary"),
         QStringLiteral("Key points, decisions, risks")},
        {QStringLiteral("checklist"), QStringLiteral("Action Items"),
         QStringLiteral("Extracted with assignees and deadlines")},
        {QStringLiteral("person.2"), QStringLiteral("Intelligence"),
         QStringLiteral("Participants, topics, talk time")},
    };
    const QList<MeetingWorkspaceEmptyFeatureItem*>& items = preview.items();
    // Asserted before the loop, which uses the same index for items and expected entries.
    ASSERT_EQ(items.size(), 4);
    // QRect::right() is x + width - 1, so starting at -1 puts the first item at 0. At 880 wide,
    // three gaps of 16 leave 832, or 208 per item: the first ends at 207 and the second starts at
    // 207 + 1 + 16 = 224.
    int previousRight = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const MeetingWorkspaceEmptyFeatureItem& item = *items[i];
        SCOPED_TRACE(item.title().toStdString());
        EXPECT_EQ(item.icon(), expected[i].icon);
        EXPECT_EQ(item.title(), expected[i].title);
        EXPECT_EQ(item.detail(), expected[i].detail);
        // Left to right, 16 apart, top-aligned, sharing the width.
        EXPECT_EQ(item.x(), previousRight + 1 + (i == 0 ? 0 : 16));
        EXPECT_EQ(item.y(), 0);
        // One pixel of tolerance covers widths that don't divide evenly by four.
        EXPECT_LE(std::abs(item.width() - items.front()->width()), 1);
        previousRight = item.geometry().right();
        const auto* icon = item.findChild<MeetingSymbolImage*>();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->size(), QSize(28, 28));
        EXPECT_EQ(icon->pos(), QPoint(16, 16));
        test::expectWrapsFully(*child<VLLabel>(item, QStringLiteral("featureDetail")));
    }
    // The last item has to end at the right edge, so no width is left over.
    EXPECT_EQ(previousRight, preview.width() - 1);
    dantrel::test::saveScreenshot(preview, QStringLiteral("MeetingEmptyStateFeaturePreview"));
}

TEST(MeetingEmptyStateFeaturePreviewTests, NarrowItemsWrapTheirDetails) {
    const test::DesignSystemScope design;
    MeetingEmptyStateFeaturePreview preview;
    // With the same gaps, 480 leaves (480 - 48) / 4 = 108 per item, which forces the details onto
    // more lines.
    test::showAtWidth(preview, 480);
    for (const auto* item : preview.items()) {
        const auto* detail = child<VLLabel>(*item, QStringLiteral("featureDetail"));
        test::expectWrapsFully(*detail);
    }
    dantrel::test::saveScreenshot(preview,
                                  QStringLiteral("MeetingEmptyStateFeaturePreview-narrow"));
}

} // namespace
} // namespace velmora
