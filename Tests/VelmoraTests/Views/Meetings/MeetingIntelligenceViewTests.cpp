/*
 * Feeds hand-made snapshots and speaker ratios to the meeting detail's intelligence view and
 * talk-time bar, then reads back the labels, symbols, colours and geometry. The view takes its
 * content through setSnapshot, which can be called again on a view already shown and replaces what
 * stood there. The bar gets its ratios once, at construction. Two small helpers collect label
 * texts by object name, so a whole section can be compared as one list, and an empty list stands
 * for a part that is absent.
 */
#include "MeetingDetailTestSupport.h"
#include "MeetingsTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/Meetings/Detail/MeetingCapsule.h"
#include "Velmora/Views/Meetings/Detail/MeetingIntelligenceView.h"
#include "Velmora/Views/Meetings/Detail/MeetingTalkTimeBar.h"
#include "Velmora/Views/Meetings/MeetingSymbolImage.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSupport.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::saveScreenshot;

// Searches all descendants, hidden ones included, and keeps the order in which findChildren meets
// them. The comparisons below therefore check order as well as wording.
QStringList texts(const QWidget& root, const QString& name) {
    QStringList found;
    for (const VLLabel* label : root.findChildren<VLLabel*>(name)) {
        found << label->text();
    }
    return found;
}

QStringList sectionTitles(const QWidget& root) {
    return texts(root, QStringLiteral("entitySectionTitle"));
}

// Both ids are new on each call while the time is fixed, so items differ by identity but not by
// when they were made. An absent assignee or deadline can be passed as nullopt or as an empty
// string.
MeetingActionItem item(const QString& text, std::optional<QString> assignee,
                       std::optional<QString> deadline, ActionItemStatus status) {
    return {QUuid::createUuid(), text,   std::move(assignee),
            std::move(deadline), status, QUuid::createUuid(),
            test::meetingNow};
}

TEST(MeetingIntelligenceViewTest, NothingExtractedShowsTheEmptyCardOnly) {
    const test::DesignSystemScope design;
    MeetingIntelligenceView view;
    // A default snapshot has no participants, action items or topics, which is what brings up the
    // empty card.
    view.setSnapshot({});
    test::showAtWidth(view, 640);
    EXPECT_TRUE(sectionTitles(view).isEmpty());
    EXPECT_EQ(texts(view, QStringLiteral("intelligenceEmptyTitle")),
              QStringList{QStringLiteral("No entities extracted yet")});
    EXPECT_EQ(texts(view, QStringLiteral("intelligenceEmptyDetail")),
              QStringList{QStringLiteral(
                  "Participants, action items, and topics are extracted automatically after "
                  "transcription. Configure an AI provider in Setup for richer extraction.")});
    EXPECT_TRUE(saveScreenshot(view, QStringLiteral("meeting-intelligence-empty")));

    // One list with entries: only its section.
    MeetingPresentationSnapshot topicsOnly;
    topicsOnly.topics = {MeetingTopic::make(QUuid::createUuid(), QStringLiteral("Pricing"))};
    // The same view is used again on purpose: the new snapshot has to take away the empty card as
    // well as add the section.
    view.setSnapshot(topicsOnly);
    EXPECT_EQ(sectionTitles(view), QStringList{QStringLiteral("Topics Discussed")});
    // findChild finds hidden widgets too, so null means that the card has left the widget tree by
    // the time setSnapshot returns. Hiding it, or deleting it later from the event loop, would not
    // pass.
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("intelligenceEmptyCard")), nullptr);
}

TEST(MeetingIntelligenceViewTest, ParticipantsActionItemsAndTopics) {
    const test::DesignSystemScope design;
    MeetingIntelligenceView view;
    MeetingPresentationSnapshot snapshot;
    // Maya is flagged as the user and has a role; Jonas is neither the user nor given a role.
    snapshot.participants = {
        MeetingParticipant::make(QUuid::createUuid(), QStringLiteral("Maya"),
                                 QStringLiteral("Host"), true),
        MeetingParticipant::make(QUuid::createUuid(), QStringLiteral("Jonas"), QString(), false),
    };
    // The second item passes empty strings and the third passes nullopt for the assignee, so both
    // forms of "nobody" are covered. The three items also carry one status each.
    snapshot.structuredActionItems = {
        item(QStringLiteral("Finish QA on the import flow"), QStringLiteral("Jonas"),
             QStringLiteral("Monday"), ActionItemStatus::open),
        item(QStringLiteral("Publish the pricing page"), QString(), QString(),
             ActionItemStatus::completed),
        item(QStringLiteral("Draft the announcement"), std::nullopt, QStringLiteral("Friday"),
             ActionItemStatus::carried),
    };
    // Six topics are too many for one line at the width of 420 used below, which forces the chips
    // to wrap.
    for (const char* name : {"Launch timing", "Pricing page", "Localization", "Glossary",
                             "Reviewers", "Announcement"}) {
        snapshot.topics << MeetingTopic::make(QUuid::createUuid(), QString::fromUtf8(name));
    }
    view.setSnapshot(snapshot);
    test::showAtWidth(view, 420);

    EXPECT_EQ(sectionTitles(view),
              (QStringList{QStringLiteral("Participants"), QStringLiteral("Action Items"),
                           QStringLiteral("Topics Discussed")}));
    // The user's chip: filled symbol in the brand colour and the role; an
    // empty role shows nothing.
    const QList<QWidget*> chips = view.findChildren<QWidget*>(QStringLiteral("participantChip"));
    // The chips are read by position from here on: 0 is Maya and 1 is Jonas, as in the snapshot.
    ASSERT_EQ(chips.size(), 2);
    const auto* userSymbol =
        chips.at(0)->findChild<MeetingSymbolImage*>(QStringLiteral("participantSymbol"));
    EXPECT_EQ(userSymbol->symbol(), QStringLiteral("person.fill"));
    EXPECT_EQ(userSymbol->color(), VLColor::primary());
    EXPECT_EQ(texts(*chips.at(0), QStringLiteral("participantRole")),
              QStringList{QStringLiteral("Host")});
    EXPECT_EQ(chips.at(1)->findChild<MeetingSymbolImage*>()->symbol(), QStringLiteral("person"));
    EXPECT_TRUE(texts(*chips.at(1), QStringLiteral("participantRole")).isEmpty());

    // What one action item row should show. The two flags say whether the assignee and the
    // deadline have a widget at all, not what they read.
    struct Row {
        QString symbol;
        QString badge;
        QColor badgeColor;
        bool assignee;
        bool deadline;
    };
    // In the order of the items above. Open and carried share the plain circle, so the badge's
    // word and colour are what tell them apart.
    const Row expected[] = {
        {QStringLiteral("circle"), QStringLiteral("Open"), VLColor::processingBlue(), true, true},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("Done"), VLColor::success(), false,
         false},
        {QStringLiteral("circle"), QStringLiteral("Carried"), VLColor::warning(), false, true},
    };
    const QList<QWidget*> rows = view.findChildren<QWidget*>(QStringLiteral("actionItemRow"));
    ASSERT_EQ(rows.size(), 3);
    for (qsizetype index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(index);
        const QWidget& row = *rows.at(index);
        EXPECT_EQ(
            row.findChild<MeetingSymbolImage*>(QStringLiteral("actionItemStatusSymbol"))->symbol(),
            expected[index].symbol);
        // The badge is a capsule; its text colour is read from the label inside it.
        const auto* badge = row.findChild<MeetingCapsule*>(QStringLiteral("actionItemStatusBadge"));
        EXPECT_EQ(badge->labelText(), expected[index].badge);
        EXPECT_EQ(badge->findChild<VLLabel*>()->color(), expected[index].badgeColor);
        // A missing value leaves no widget behind, not a blank one. The second row therefore has
        // neither part, and the third has a deadline alone.
        EXPECT_EQ(row.findChild<QWidget*>(QStringLiteral("actionItemAssignee")) != nullptr,
                  expected[index].assignee);
        EXPECT_EQ(row.findChild<QWidget*>(QStringLiteral("actionItemDeadline")) != nullptr,
                  expected[index].deadline);
    }
    // Topic chips flow onto more rows at this width, none past the edge.
    const QList<MeetingCapsule*> topics =
        view.findChildren<MeetingCapsule*>(QStringLiteral("topicChip"));
    ASSERT_EQ(topics.size(), 6);
    // A greater y for the last chip than for the first proves at least one wrap.
    EXPECT_GT(topics.back()->y(), topics.front()->y());
    for (const MeetingCapsule* topic : topics) {
        // Maps the chip's right edge into the view's coordinates, since x() alone would be
        // relative to the chip's parent.
        EXPECT_LE(topic->mapTo(&view, QPoint(topic->width(), 0)).x(), view.width());
    }
    // Text can be selected for copying.
    EXPECT_TRUE(view.findChild<VLLabel*>(QStringLiteral("actionItemText"))->textInteractionFlags() &
                Qt::TextSelectableByMouse);
    EXPECT_TRUE(saveScreenshot(view, QStringLiteral("meeting-intelligence")));
}

TEST(MeetingTalkTimeBarTest, SegmentsLegendAndPalette) {
    const test::DesignSystemScope design;
    // The ratios add up to 1, with two large shares, one tiny share and two speakers who said
    // nothing. The tiny and zero shares are there for the minimum width.
    const QList<SpeakerRatio> ratios{
        {QStringLiteral("You"), 0.666, 666}, {QStringLiteral("Remote"), 0.3335, 333},
        {QStringLiteral("Maya"), 0.0005, 1}, {QStringLiteral("Jonas"), 0, 0},
        {QStringLiteral("Priya"), 0, 0},
    };
    MeetingTalkTimeBar bar(ratios);
    test::showAtWidth(bar, 424);
    const QList<QRectF> segments = bar.segmentRects();
    // A speaker with no talk time still gets a segment. The first one shows the usual sum: 400 *
    // 0.666 is 266.4, less a gap of 2, which leaves 264.4.
    ASSERT_EQ(segments.size(), 5);
    // 400 wide inside the padding.
    EXPECT_DOUBLE_EQ(segments.at(0).width(), 400 * 0.666 - 2);
    // The 2 taken off each width is the gap before the next segment.
    EXPECT_DOUBLE_EQ(segments.at(1).left(), segments.at(0).right() + 2);
    // 400 * 0.0005 is 0.2, and taking off the gap would make it negative, so the minimum width of
    // 4 applies. The zero share below ends at the same minimum.
    EXPECT_DOUBLE_EQ(segments.at(2).width(), 4);
    EXPECT_DOUBLE_EQ(segments.at(4).width(), 4);
    // Percentages are cut off, not rounded: 66.6 reads 66%, where rounding would give 67%. The
    // shown figures can therefore add up to less than 100, here 99.
    EXPECT_EQ(texts(bar, QStringLiteral("talkTimeLegendText")),
              (QStringList{QStringLiteral("You 66%"), QStringLiteral("Remote 33%"),
                           QStringLiteral("Maya 0%"), QStringLiteral("Jonas 0%"),
                           QStringLiteral("Priya 0%")}));
    EXPECT_EQ(texts(bar, QStringLiteral("talkTimeCaption")),
              QStringList{QStringLiteral("Talk time")});
    EXPECT_EQ(MeetingTalkTimeBar::speakerColor(0), VLColor::primary());
    EXPECT_EQ(MeetingTalkTimeBar::speakerColor(1), VLColor::accent());
    EXPECT_EQ(MeetingTalkTimeBar::speakerColor(2), VLColor::warning());
    EXPECT_EQ(MeetingTalkTimeBar::speakerColor(3), VLColor::processingBlue());
    // The palette has four colours and starts again, so the fifth speaker shares the first one's
    // colour.
    EXPECT_EQ(MeetingTalkTimeBar::speakerColor(4), VLColor::primary());
    EXPECT_TRUE(saveScreenshot(bar, QStringLiteral("meeting-talk-time")));
}

} // namespace
} // namespace velmora
