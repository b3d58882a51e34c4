/*
 * Checks the list of action items gathered from the stored meetings: its order, chips, filters,
 * empty texts, toggles and search. Each test fills a store, then builds the view on it, acts
 * through the view's own buttons or the store, and compares the visible rows with what the store
 * holds. Widgets are found by object name, so those names are part of what the tests rely on.
 * After an action, settle() has to run before rows are read, because old rows may still be waiting
 * for deletion.
 */
#include "MeetingsTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Meetings/Detail/MeetingMetaChip.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingActionItemsView.h"
#include "Velmora/Views/Meetings/MeetingSymbolImage.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCoreTests/Meetings/MeetingLibraryFixture.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"
#include "VelmoraTests/Views/AudioSources/AudioSourcesTestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Filter = MeetingActionItemsView::ActionItemStatusFilter;

// A fixed day in UTC, so the order of items depends on neither the machine's clock nor its time
// zone.
QDateTime at(int hour, int minute) {
    return QDateTime(QDate(2026, 12, 14), QTime(hour, minute), QTimeZone::utc());
}

// The defaults describe an open item with neither assignee nor deadline, so a test spells out only
// what it is about.
struct ItemSeed {
    QString text;
    QDateTime createdAt;
    ActionItemStatus status = ActionItemStatus::open;
    std::optional<QString> assignee = std::nullopt;
    std::optional<QString> deadline = std::nullopt;
};

class MeetingActionItemsViewTests : public test::MeetingLibraryFixture {
protected:
    // The base class sets up first, since openStore() works on what it prepares.
    void SetUp() override {
        MeetingLibraryFixture::SetUp();
        openStore();
    }
    void TearDown() override {
        // The view was built on the store and the clock, so it goes before the base class takes
        // its part down.
        view.reset();
        MeetingLibraryFixture::TearDown();
    }

    // A stored meeting holding these items, in this order.
    MeetingCaptureRecord addMeeting(const QString& title, const QDateTime& createdAt,
                                    const QList<ItemSeed>& seeds) {
        // The meeting is made before its items because each item carries the meeting's id.
        MeetingCaptureRecord meeting = MeetingCaptureRecord::make(
            title, createdAt, createdAt, createdAt.addSecs(600), MeetingCaptureStatus::ready,
            std::nullopt, QString(), std::nullopt);
        QList<MeetingActionItem> items;
        for (const ItemSeed& seed : seeds) {
            items.append(MeetingActionItem{QUuid::createUuid(), seed.text, seed.assignee,
                                           seed.deadline, seed.status, meeting.id, seed.createdAt});
        }
        meeting.setActionItems(items);
        // Returns what the store hands back, so tests take ids and items from the record as it was
        // added.
        return store_->addMeeting(meeting);
    }

    // Builds a new view over the current store, replacing any earlier one. Call it after the
    // meetings are added; the returned reference ends with the next show() or reset().
    MeetingActionItemsView& show(int width = 720) {
        view = std::make_unique<MeetingActionItemsView>(*store_, clock_);
        test::showAtWidth(*view, width);
        return *view;
    }
    // Lets deferred deletions and layouts run, then fits the window again.
    void settle() {
        // processEvents() alone can leave objects passed to deleteLater() alive when no event loop
        // is running. Removed rows would then still be found by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // Passes the present width back in, so a test that chose another width keeps it.
        test::showAtWidth(*view, view->width());
    }

    // Collects the text labels of the rows that are not hidden, from top to bottom as a reader
    // sees them.
    QList<VLLabel*> rowTexts() const {
        QList<VLLabel*> texts;
        for (QWidget* row : view->findChildren<QWidget*>(QStringLiteral("actionItemRow"))) {
            if (!row->isHidden()) {
                texts.append(row->findChild<VLLabel*>(QStringLiteral("actionItemText")));
            }
        }
        // findChildren() follows the object tree, which need not match the screen. Positions are
        // mapped to the window first, because y() alone is relative to each label's own parent.
        std::sort(texts.begin(), texts.end(), [](const VLLabel* left, const VLLabel* right) {
            return left->mapTo(left->window(), QPoint()).y() <
                   right->mapTo(right->window(), QPoint()).y();
        });
        return texts;
    }
    QStringList shownTexts() const {
        QStringList texts;
        for (const VLLabel* label : rowTexts()) {
            texts << label->text();
        }
        return texts;
    }
    // Returns the label's direct parent, so the text must stay an immediate child of its row. If
    // two rows share a text, the upper one is returned. A missing row records a failure and gives
    // null, which callers check before going on.
    QWidget* rowOf(const QString& text) const {
        for (VLLabel* label : rowTexts()) {
            if (label->text() == text) {
                return label->parentWidget();
            }
        }
        ADD_FAILURE() << "no row for " << text.toStdString();
        return nullptr;
    }
    // The button's name ends in the raw value of the filter, so a renamed value has to change in
    // both places. click() runs the handler at once, and settle() then clears the rows of the
    // previous filter.
    void pick(Filter filter) {
        auto* segment =
            test::child<QAbstractButton>(*view, QStringLiteral("actionItemsFilter_") +
                                                    MeetingActionItemsView::toRawValue(filter));
        ASSERT_NE(segment, nullptr);
        segment->click();
        settle();
    }
    // Looks the row up by text on each call instead of keeping a pointer, since a change of status
    // may replace the rows.
    void toggle(const QString& text) {
        QWidget* row = rowOf(text);
        ASSERT_NE(row, nullptr);
        row->findChild<QAbstractButton*>(QStringLiteral("actionItemToggle"))->click();
        settle();
    }
    // Picks the visible widget among those sharing a name. findChild() would return the first
    // match whether it is shown or not, so it could answer with a hidden one. Null means that none
    // is visible.
    template <typename Widget>
    Widget* shown(const QString& name) const {
        for (Widget* widget : view->findChildren<Widget*>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    QString subtitle() const {
        return test::child<VLLabel>(*view, QStringLiteral("actionItemsSubtitle"))->text();
    }
    // Reads the store, not the view, so it tells a saved change from one that is merely displayed.
    // The meeting must exist, because the optional is dereferenced unchecked. After a recorded
    // failure it returns open only because some value is needed.
    ActionItemStatus storedStatus(const QUuid& meetingID, const QString& text) const {
        for (const MeetingActionItem& item : store_->meeting(meetingID)->actionItems()) {
            if (item.text == text) {
                return item.status;
            }
        }
        ADD_FAILURE() << "no stored item " << text.toStdString();
        return ActionItemStatus::open;
    }

    // Declared before the view and therefore destroyed after it.
    const test::DesignSystemScope design;
    std::unique_ptr<MeetingActionItemsView> view;
};

TEST_F(MeetingActionItemsViewTests, ListsItemsNewestFirstWithTheirMeetingAssigneeAndDeadline) {
    // Two items share the minute 10:05. The one from the meeting created at 12:00 is expected
    // ahead of the one from 9:00, although the 9:00 meeting was added first. The item from 10:00
    // comes last, so time decides before the meeting does.
    addMeeting(QStringLiteral("Vendor review"), at(9, 0),
               {{QStringLiteral("Older meeting, same minute"), at(10, 5)}});
    addMeeting(QStringLiteral("Design sync"), at(12, 0),
               {{QStringLiteral("Draft the rollout plan"), at(10, 0), ActionItemStatus::open,
                 QStringLiteral(""), std::nullopt},
                {QStringLiteral("Send the budget to finance"), at(10, 5), ActionItemStatus::open,
                 QStringLiteral("Priya"), QStringLiteral("Friday")}});
    show();

    // A new view starts on the open filter without anything being picked.
    EXPECT_EQ(view->statusFilter(), Filter::open);
    EXPECT_EQ(shownTexts(), (QStringList{QStringLiteral("Send the budget to finance"),
                                         QStringLiteral("Older meeting, same minute"),
                                         QStringLiteral("Draft the rollout plan")}));
    EXPECT_EQ(subtitle(), QStringLiteral("3 open across 2 meetings"));
    EXPECT_EQ(test::child<VLLabel>(*view, QStringLiteral("actionItemsTitle"))->text(),
              QStringLiteral("Action Items"));
    EXPECT_EQ(test::child<QWidget>(*view, QStringLiteral("actionItemsFilter"))->width(), 240);

    // Every chip the item has, in order: source meeting, assignee, deadline.
    const struct {
        QString item;
        QStringList chips;
    } cases[] = {
        {QStringLiteral("Send the budget to finance"),
         {QStringLiteral("actionItemSourceMeeting"), QStringLiteral("actionItemAssignee"),
          QStringLiteral("actionItemDeadline")}},
        {QStringLiteral("Draft the rollout plan"), {QStringLiteral("actionItemSourceMeeting")}},
    };
    // The second item was given an empty assignee and no deadline, and is expected to have the
    // source chip alone: empty text counts as no assignee.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.item.toStdString());
        QWidget* row = rowOf(testCase.item);
        ASSERT_NE(row, nullptr);
        QList<MeetingMetaChip*> chips = row->findChildren<MeetingMetaChip*>();
        // Sorted by x to compare the order on screen, not the order in which the chips were
        // created.
        std::sort(chips.begin(), chips.end(),
                  [](const QWidget* left, const QWidget* right) { return left->x() < right->x(); });
        QStringList names;
        // findChildren() returns hidden widgets as well, so an exact match of names means that an
        // unused chip is absent and not just invisible.
        for (const MeetingMetaChip* chip : chips) {
            names << chip->objectName();
            EXPECT_TRUE(chip->isVisible());
        }
        EXPECT_EQ(names, testCase.chips);
    }
    QWidget* budget = rowOf(QStringLiteral("Send the budget to finance"));
    const auto* source =
        budget->findChild<MeetingMetaChip*>(QStringLiteral("actionItemSourceMeeting"));
    EXPECT_EQ(source->label().text(), QStringLiteral("Design sync"));
    EXPECT_TRUE(source->label().isElided());
    EXPECT_EQ(source->symbol().symbol(), QStringLiteral("bubble.left.and.bubble.right"));
    EXPECT_EQ(source->label().color(), VLColor::textTertiary());
    const auto* assignee =
        budget->findChild<MeetingMetaChip*>(QStringLiteral("actionItemAssignee"));
    EXPECT_EQ(assignee->label().text(), QStringLiteral("Priya"));
    EXPECT_EQ(assignee->label().color(), VLColor::primary());
    const auto* deadline =
        budget->findChild<MeetingMetaChip*>(QStringLiteral("actionItemDeadline"));
    EXPECT_EQ(deadline->label().text(), QStringLiteral("Friday"));
    EXPECT_EQ(deadline->label().color(), VLColor::warning());
    dantrel::test::saveScreenshot(*view, QStringLiteral("MeetingActionItemsView-open"));
}

TEST_F(MeetingActionItemsViewTests, FiltersKeepTheirStatusesAndCarriedItemsOnlyUnderAll) {
    addMeeting(QStringLiteral("Planning"), at(9, 0),
               {{QStringLiteral("Open item"), at(10, 3), ActionItemStatus::open},
                {QStringLiteral("Finished item"), at(10, 2), ActionItemStatus::completed},
                {QStringLiteral("Carried item"), at(10, 1), ActionItemStatus::carried}});
    // Has no items but still counts, so the subtitle says 2 meetings with 1 open item.
    addMeeting(QStringLiteral("Quiet meeting"), at(8, 0), {});
    show();
    EXPECT_EQ(subtitle(), QStringLiteral("1 open across 2 meetings"));

    const struct {
        Filter filter;
        QStringList texts;
        QString screenshot;
    } cases[] = {
        {Filter::all,
         {QStringLiteral("Open item"), QStringLiteral("Finished item"),
          QStringLiteral("Carried item")},
         QStringLiteral("MeetingActionItemsView-all")},
        {Filter::completed,
         {QStringLiteral("Finished item")},
         QStringLiteral("MeetingActionItemsView-completed")},
        {Filter::open, {QStringLiteral("Open item")}, QString()},
    };
    // The view starts on open and the cases run all, completed, open, so each pick really changes
    // the filter.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(MeetingActionItemsView::toRawValue(testCase.filter).toStdString());
        pick(testCase.filter);
        EXPECT_EQ(view->statusFilter(), testCase.filter);
        EXPECT_EQ(shownTexts(), testCase.texts);
        // The count is the same under each filter: it tells how many items are open, not how many
        // are listed.
        EXPECT_EQ(subtitle(), QStringLiteral("1 open across 2 meetings"));
        if (!testCase.screenshot.isEmpty()) {
            dantrel::test::saveScreenshot(*view, testCase.screenshot);
        }
    }

    // The loop ended on the open filter, under which the finished and carried items have no row to
    // look at.
    pick(Filter::all);
    // A completed item is struck through in the tertiary colour; the others
    // are plain, with an empty circle.
    const struct {
        QString text;
        bool struck;
        QColor color;
    } looks[] = {
        {QStringLiteral("Open item"), false, VLColor::textPrimary()},
        {QStringLiteral("Finished item"), true, VLColor::textTertiary()},
        {QStringLiteral("Carried item"), false, VLColor::textPrimary()},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.text.toStdString());
        const auto* text = rowOf(look.text)->findChild<VLLabel*>(QStringLiteral("actionItemText"));
        EXPECT_EQ(text->font().strikeOut(), look.struck);
        EXPECT_EQ(text->color(), look.color);
        EXPECT_TRUE(text->wordWrap());
    }
}

// Three meetings without items leave each filter empty. Only the open filter has a heading of its
// own; all and completed share one, and the explanation is the same for the three.
TEST_F(MeetingActionItemsViewTests, EmptyListsSayWhatTheFilterFoundNothingOf) {
    addMeeting(QStringLiteral("One"), at(9, 0), {});
    addMeeting(QStringLiteral("Two"), at(9, 30), {});
    addMeeting(QStringLiteral("Three"), at(10, 0), {});
    show();
    EXPECT_EQ(subtitle(), QStringLiteral("0 open across 3 meetings"));
    const struct {
        Filter filter;
        QString heading;
        QString screenshot;
    } cases[] = {
        {Filter::open, QStringLiteral("No open action items"),
         QStringLiteral("MeetingActionItemsView-empty-open")},
        {Filter::all, QStringLiteral("No action items found"),
         QStringLiteral("MeetingActionItemsView-empty-all")},
        {Filter::completed, QStringLiteral("No action items found"), QString()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.heading.toStdString());
        pick(testCase.filter);
        EXPECT_TRUE(shownTexts().isEmpty());
        // Looks for a visible heading, so one that exists but stays hidden does not satisfy the
        // test.
        const auto* heading = shown<VLLabel>(QStringLiteral("actionItemsEmptyTitle"));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->text(), testCase.heading);
        const auto* explanation = shown<VLLabel>(QStringLiteral("actionItemsEmptyExplanation"));
        ASSERT_NE(explanation, nullptr);
        EXPECT_EQ(explanation->text(), MeetingActionItemsView::emptyExplanation);
        test::expectWrapsFully(*explanation);
        if (!testCase.screenshot.isEmpty()) {
            dantrel::test::saveScreenshot(*view, testCase.screenshot);
        }
    }
}

TEST_F(MeetingActionItemsViewTests, TogglesAreSavedAndReadBackAfterReopening) {
    const MeetingCaptureRecord meeting =
        addMeeting(QStringLiteral("Retro"), at(9, 0),
                   {{QStringLiteral("Book the venue"), at(10, 2)},
                    {QStringLiteral("Carry the survey"), at(10, 1), ActionItemStatus::carried}});
    show();

    toggle(QStringLiteral("Book the venue"));
    // The item is completed now and the open filter no longer matches it, so its row leaves as
    // soon as the toggle is handled. The carried item was not listed here to begin with.
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(subtitle(), QStringLiteral("0 open across 1 meeting"));
    EXPECT_EQ(storedStatus(meeting.id, QStringLiteral("Book the venue")),
              ActionItemStatus::completed);

    // Carried goes to completed, and completed comes back as open.
    pick(Filter::all);
    // Only the all filter lists a carried item, so the filter had to change before it could be
    // toggled.
    toggle(QStringLiteral("Carry the survey"));
    EXPECT_EQ(storedStatus(meeting.id, QStringLiteral("Carry the survey")),
              ActionItemStatus::completed);
    pick(Filter::completed);
    EXPECT_EQ(shownTexts(),
              (QStringList{QStringLiteral("Book the venue"), QStringLiteral("Carry the survey")}));
    toggle(QStringLiteral("Carry the survey"));
    // The item is open again and drops out of the completed list, while the open count in the
    // subtitle goes from 0 to 1.
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Book the venue")});
    EXPECT_EQ(subtitle(), QStringLiteral("1 open across 1 meeting"));

    // Everything else about the items stays as it was.
    view.reset();
    // Opens the store again, so the next lines compare what was saved and not the record the
    // toggles changed in memory. The view had to go first because it refers to the store being
    // replaced.
    openStore();
    const QList<MeetingActionItem> reread = store_->meeting(meeting.id)->actionItems();
    // Starts from the record as it was added and changes just the two statuses. The second item
    // went from carried to completed to open, so it does not return to carried. Comparing whole
    // items also covers ids, texts and times.
    QList<MeetingActionItem> expected = meeting.actionItems();
    expected[0].status = ActionItemStatus::completed;
    expected[1].status = ActionItemStatus::open;
    EXPECT_EQ(reread, expected);
    show();
    // A view built on the reopened store starts on the open filter and lists the one item that was
    // saved as open.
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Carry the survey")});
}

// Calls toggleItemStatus() directly with items copied earlier, as when a click arrives after the
// meeting or the item has been removed. The buttons cannot be used for this, since their rows may
// already be gone.
TEST_F(MeetingActionItemsViewTests, AToggleForAMeetingOrItemThatIsGoneChangesNothing) {
    const MeetingCaptureRecord deleted = addMeeting(QStringLiteral("Deleted meanwhile"), at(9, 0),
                                                    {{QStringLiteral("Orphan"), at(10, 0)}});
    const MeetingCaptureRecord kept =
        addMeeting(QStringLiteral("Kept"), at(9, 30),
                   {{QStringLiteral("Stays open"), at(10, 1)},
                    {QStringLiteral("Removed meanwhile"), at(10, 2)}});
    show();
    const QList<MeetingActionItemEntry> before = view->allActionItems();
    // Makes sure that the view had gathered all three items before anything is removed.
    ASSERT_EQ(before.size(), 3);

    store_->deleteMeeting(deleted, nullptr, nullptr, false);
    view->toggleItemStatus(deleted.actionItems().first());
    EXPECT_FALSE(store_->meeting(deleted.id).has_value());
    // The kept meeting is the only one left, so the toggle did not bring the deleted one back.
    EXPECT_EQ(store_->meetings().size(), 1);

    // Taken from the local record, which still holds both items after the store has dropped the
    // second.
    const MeetingActionItem removed = kept.actionItems().at(1);
    store_->modify(kept.id, [](MeetingCaptureRecord& record) {
        record.setActionItems({record.actionItems().first()});
    });
    // Recorded after the removal and before the toggle. Comparing the whole record shows that the
    // toggle neither adds the item again nor alters anything else.
    const MeetingCaptureRecord stored = *store_->meeting(kept.id);
    view->toggleItemStatus(removed);
    EXPECT_EQ(*store_->meeting(kept.id), stored);
    settle();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Stays open")});
}

TEST_F(MeetingActionItemsViewTests, TheStoreSearchNarrowsItemsAndTheMeetingCount) {
    addMeeting(QStringLiteral("Design sync"), at(9, 0), {{QStringLiteral("Sketch"), at(10, 0)}});
    addMeeting(QStringLiteral("Budget call"), at(9, 30), {{QStringLiteral("Invoice"), at(10, 1)}});
    show();
    EXPECT_EQ(subtitle(), QStringLiteral("2 open across 2 meetings"));
    // Matches "Design sync" in spite of the capital letter. The item's own text, "Sketch", does
    // not contain the query, so an item is kept when its meeting matches.
    store_->setSearchQuery(QStringLiteral("design"));
    // Time passes only by hand here, so the search is given its 300 ms before the list is read.
    clock_.advance(300ms);
    settle();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Sketch")});
    // Both numbers follow the search: the meeting that does not match is left out of the count
    // along with its item.
    EXPECT_EQ(subtitle(), QStringLiteral("1 open across 1 meeting"));
}

} // namespace
} // namespace velmora
