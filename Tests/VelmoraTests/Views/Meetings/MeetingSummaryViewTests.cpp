/*
 * Checks what the summary view shows for a meeting without a summary and for one with a filled
 * risk list. The fixture's show() hands a snapshot to the view and lays it out at 560 pixels;
 * cards() then reads the list cards back as plain values. The summary text is not part of cards()
 * and is looked up by its own object name.
 */
#include "MeetingDetailTestSupport.h"
#include "MeetingsTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/Meetings/Detail/MeetingSummaryView.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSupport.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::saveScreenshot;

// What one card shows: its title and its lines.
struct Card {
    QString title;
    QStringList lines;

    // The defaulted comparison lets whole lists of cards be compared in one expectation, with
    // order and repeats included.
    bool operator==(const Card&) const = default;
};

class MeetingSummaryViewTest : public testing::Test {
protected:
    void show(const MeetingPresentationSnapshot& snapshot) {
        view.setSnapshot(snapshot);
        test::showAtWidth(view, 560);
    }
    // Reads the list cards in the order findChildren returns them, which follows the widget tree.
    // The expected lists in the tests rely on that order.
    QList<Card> cards() const {
        QList<Card> shown;
        for (const QWidget* card : view.findChildren<QWidget*>(QStringLiteral("summarySection"))) {
            Card entry{card->findChild<VLLabel*>(QStringLiteral("summarySectionTitle"))->text(),
                       {}};
            for (const VLLabel* line : card->findChildren<VLLabel*>()) {
                // A card's lines are either its items or its empty message. Titles and bullets
                // carry other object names and are left out.
                if (line->objectName() == QStringLiteral("summaryItem") ||
                    line->objectName() == QStringLiteral("summarySectionEmpty")) {
                    entry.lines << line->text();
                }
            }
            shown << entry;
        }
        return shown;
    }

    // Members are destroyed in reverse order, so the design scope has to stay above the view to
    // outlive it.
    const test::DesignSystemScope design;
    MeetingSummaryView view;
};

TEST_F(MeetingSummaryViewTest, WithoutASummaryFiveCardsSayNothingWasCaptured) {
    show(MeetingPresentationSupport::snapshot(
        test::meetingRecord(QStringLiteral("New"), MeetingCaptureStatus::ready), test::meetingNow));
    const auto* text = view.findChild<VLLabel*>(QStringLiteral("summaryText"));
    EXPECT_EQ(text->text(),
              QStringLiteral("Summary will appear here once meeting intelligence runs."));
    // The placeholder is told apart by colour as well as by wording; a real summary uses the
    // secondary text colour.
    EXPECT_EQ(text->color(), VLColor::textTertiary());
    const QStringList empty{QStringLiteral("Nothing captured here yet.")};
    EXPECT_EQ(cards(), (QList<Card>{{QStringLiteral("Action items"), empty},
                                    {QStringLiteral("Decisions"), empty},
                                    {QStringLiteral("Risks"), empty},
                                    {QStringLiteral("Open questions"), empty}}));
    EXPECT_TRUE(saveScreenshot(view, QStringLiteral("meeting-summary-empty")));
}

TEST_F(MeetingSummaryViewTest, ListsKeepOrderRepeatsAndEmptyItems) {
    MeetingPresentationSnapshot snapshot;
    snapshot.hasSummary = true;
    snapshot.summaryText = QStringLiteral("The launch moves to Tuesday.");
    // The repeated and the empty entry are deliberate input: a view that removed duplicates or
    // skipped blanks would show fewer than four lines.
    snapshot.risks = {QStringLiteral("QA slips"), QStringLiteral("QA slips"), QString(),
                      test::longDetail()};
    show(snapshot);
    const auto* text = view.findChild<VLLabel*>(QStringLiteral("summaryText"));
    EXPECT_EQ(text->color(), VLColor::textSecondary());
    const QList<Card> shown = cards();
    // Stops the test before the indexed reads below if a card is missing.
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown.at(2), (Card{QStringLiteral("Risks"),
                                 {QStringLiteral("QA slips"), QStringLiteral("QA slips"), QString(),
                                  test::longDetail()}}));
    EXPECT_EQ(shown.at(0).lines, QStringList{QStringLiteral("Nothing captured here yet.")});
    // Four risk items give four bullets, the empty item included, while the empty messages in the
    // other cards get none.
    EXPECT_EQ(view.findChildren<VLLabel*>(QStringLiteral("summaryBullet")).size(), 4);
    // A long item wraps with its bullet beside its first line.
    const VLLabel* longItem = view.findChildren<VLLabel*>(QStringLiteral("summaryItem")).back();
    test::expectWrapsFully(*longItem);
    const VLLabel* bullet = view.findChildren<VLLabel*>(QStringLiteral("summaryBullet")).back();
    // Positions are mapped into the view first, because pos() is relative to a widget's own parent
    // and the two labels need not share one.
    EXPECT_EQ(bullet->mapTo(&view, QPoint()).y(), longItem->mapTo(&view, QPoint()).y());
    EXPECT_TRUE(saveScreenshot(view, QStringLiteral("meeting-summary-risks")));
}

} // namespace
} // namespace velmora
