/*
 * Drives a shown Meetings view and checks what a user would see: which page is up, how the columns
 * share the width, what the rows say, what is selected, and what a search or a delete changes. The
 * usual path is to store meetings, show the view, change something through the store, the manual
 * clock, the window size or a widget, let events run, and read the widgets back. The library is
 * opened in SetUp, so a test can add meetings straight away. Rows are built in batches, so a test
 * with a long list must tell the number of rows from the number of meetings. Many steps also save
 * a screenshot and expect that to succeed.
 */
#include "MeetingsViewFixture.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/Meetings/Import/MeetingImportStatusCard.h"
#include "Velmora/Views/Meetings/MeetingListCard.h"
#include "Velmora/Views/Meetings/MeetingListRow.h"
#include "Velmora/Views/Meetings/MeetingStatsBar.h"
#include "Velmora/Views/Meetings/MeetingsNoResultsCard.h"
#include "Velmora/Views/Meetings/MeetingsWorkspaceHeader.h"
#include "Velmora/Views/Meetings/MeetingsWorkspaceSplit.h"
#include "Velmora/Views/Meetings/MeetingsWorkspaceTone.h"
#include "Velmora/Views/Transcripts/HistorySearchBar.h"
#include "Velmora/Views/Transcripts/PersistenceRecoveryBanner.h"
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Meetings/Presentation/MeetingFirstValuePlan.h"
#include "VelmoraCore/Meetings/Presentation/MeetingsWorkspaceStatistics.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <fstream>

namespace velmora {
namespace {

using test::MeetingsViewFixture;

class MeetingsViewLayoutTest : public MeetingsViewFixture {
protected:
    void SetUp() override {
        // Has to come first: it clears the data folder that openLibrary then opens.
        MeetingsViewFixture::SetUp();
        openLibrary();
    }
    // Null while the field is not showing, which is how a test checks that the page has no search.
    QLineEdit* searchField() const { return visible<QLineEdit>("meetingSearchField"); }
    // Sets the query on the store instead of typing it, then moves the manual clock on by 300 ms
    // and runs events, so that work timed within that span on the clock is done before the test
    // looks. As now() follows the same clock, each search also moves the wall clock on by 300 ms.
    void search(const QString& query) {
        store->setSearchQuery(query);
        clock.advance(std::chrono::milliseconds(300));
        QCoreApplication::processEvents();
    }
    // The rows built so far, which in a long list are fewer than the meetings it holds.
    QList<MeetingListRow*> rows() const { return view->split().list().rows(); }
    // Wholly within the page's scroll area's viewport.
    bool isOnScreen(const QWidget& widget) const {
        // The widget must be a descendant of the viewport for mapTo to work. Scrolling moves the
        // mapped position, so a widget above the visible part gets a negative y and fails the
        // check, as does one that sticks out by a single pixel.
        const auto* area = view->findChild<QScrollArea*>("meetingsScrollArea");
        const QWidget* viewport = area->viewport();
        return viewport->rect().contains(QRect(widget.mapTo(viewport, QPoint()), widget.size()));
    }
};

TEST_F(MeetingsViewLayoutTest, FirstRunShowsNoSearchAndNoStatistics) {
    showView(1100);
    // With no meeting stored there is nothing to search or total, so the first-run body stands
    // alone.
    EXPECT_EQ(searchField(), nullptr);
    EXPECT_TRUE(view->firstRunBody().isVisible());
    EXPECT_FALSE(view->workingBody().isVisible());
    EXPECT_FALSE(view->noResultsCard().isVisible());
    EXPECT_FALSE(view->header().statsBar()->isVisible());
    EXPECT_FALSE(view->statusCard().isVisible());
    // "(not set)" stands where the shortcut's name goes while the action has no chord. Below, the
    // same text ends in "(Ctrl+I)".
    EXPECT_EQ(view->header().importButton().toolTip(), "Import a meeting recording (not set)");
    EXPECT_NE(visible<QWidget>("liveCapturePrepCard"), nullptr);
    EXPECT_NE(visible<QWidget>("liveCaptureControlCard"), nullptr);
    EXPECT_TRUE(dantrel::test::saveScreenshot(*window, "meetings-first-run"));

    // A bound chord shows in the help texts as soon as it is set.
    shortcuts.setShortcut(
        ModeShortcut{.keyCode = 34, .modifierFlags = 0x40000, .display = "Ctrl+I"},
        WorkflowShortcutAction::importTranscriptionFile);
    EXPECT_EQ(view->header().importButton().toolTip(), "Import a meeting recording (Ctrl+I)");
    EXPECT_EQ(visible<QPushButton>("emptyImportMeetingButton")->toolTip(),
              "Import an audio or video recording (Ctrl+I)");
    // Capture is a different action and is still unbound, so its help text must not pick up the
    // import chord.
    EXPECT_EQ(visible<QPushButton>("emptyStartLiveCaptureButton")->toolTip(),
              "Capture a live meeting with separate mic and system audio (not set)");
}

// The first-run page states the proof's figures once, in the plan's own
// detail, at every width of the main window.
TEST_F(MeetingsViewLayoutTest, FirstRunStatesTheProofsPlanOnce) {
    for (const QSize size : {QSize(800, 600), QSize(1100, 750), QSize(1440, 900)}) {
        SCOPED_TRACE(size.width());
        showView(size.width(), size.height());
        // Gathers the text of the visible labels, one per line. The phrases counted below hold no
        // line break, so a match cannot span two labels, and text outside a QLabel is not counted.
        QStringList texts;
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->isVisible()) {
                texts << label->text();
            }
        }
        const QString page = texts.join(u'\n');
        // The plan's detail must appear exactly once as well, so a count of 2 here means some
        // other label on the page repeats the proof's figure.
        EXPECT_EQ(page.count(QStringLiteral("20-30 second")), 1) << page.toStdString();
        // The capability card's summary names the time once; the plan says it once more.
        EXPECT_EQ(page.count(QStringLiteral("under 2 minutes")), 2) << page.toStdString();
        EXPECT_EQ(page.count(MeetingFirstValuePlan::standard().detail), 1);
        EXPECT_TRUE(dantrel::test::saveScreenshot(
            *window, QStringLiteral("meetings-first-run-%1").arg(size.width())));
    }
}

// While a capture runs, the control card's meters sit inside the card, the
// card inside the page, and the page scrolls by itself to show the meters and
// Stop, at every size of the main window, from the first-run page and from a
// long list.
TEST_F(MeetingsViewLayoutTest, TheCaptureMetersFitTheControlCardAtEverySize) {
    // Fixed levels above zero, louder on the microphone than on the system audio, set before the
    // first capture starts.
    backend->levelsValue = {.microphone = MeetingLiveSourceLevel{.rms = 0.2F, .peak = 0.6F},
                            .systemAudio = MeetingLiveSourceLevel{.rms = 0.05F, .peak = 0.2F}};
    // One action both starts and stops a capture, depending on where the session stands. Each
    // helper therefore waits for the phase it wants before it returns; without that wait, the next
    // trigger could arrive while the session is still changing over.
    const auto startCapture = [this] {
        view->triggerLiveCaptureAction();
        return waitFor([this] { return session->phase() == MeetingLiveCapturePhase::capturing; });
    };
    const auto stopCapture = [this] {
        view->triggerLiveCaptureAction();
        return waitFor([this] { return session->phase() == MeetingLiveCapturePhase::idle; });
    };
    // The ASSERT lines leave just this lambda, so after a failure here the test goes on to stop
    // the capture.
    const auto expectControlsShown = [&](const QString& screenshot) {
        QWidget* card = visible<QWidget>("liveCaptureControlCard");
        QWidget* meters = visible<QWidget>("liveCaptureLevelMeters");
        auto* stop = visible<QPushButton>("liveCapturePrimaryButton");
        ASSERT_NE(card, nullptr);
        ASSERT_NE(meters, nullptr);
        ASSERT_NE(stop, nullptr);
        // Waits because the page has to do the scrolling itself; nothing in the test has moved the
        // scroll bar up to this point.
        EXPECT_TRUE(waitFor([&] { return isOnScreen(*meters) && isOnScreen(*stop); }))
            << "the meters and Stop scrolled into view";
        EXPECT_TRUE(card->rect().contains(QRect(meters->mapTo(card, QPoint()), meters->size())));
        // The card's right edge in window coordinates: the card may touch the window's edge but
        // not run past it.
        EXPECT_LE(card->mapTo(window.get(), QPoint(card->width(), 0)).x(), window->width());
        for (const char* name : {"microphoneLevelMeter", "systemAudioLevelMeter"}) {
            const QWidget* meter = visible<QWidget>(name);
            ASSERT_NE(meter, nullptr) << name;
            EXPECT_TRUE(
                meters->rect().contains(QRect(meter->mapTo(meters, QPoint()), meter->size())));
        }
        EXPECT_TRUE(dantrel::test::saveScreenshot(*window, screenshot));
    };

    // From the first-run page, where the capture's meeting then replaces it.
    for (const QSize size : {QSize(800, 600), QSize(1100, 750), QSize(1440, 900)}) {
        SCOPED_TRACE(size.width());
        showView(size.width(), size.height());
        ASSERT_TRUE(startCapture());
        expectControlsShown(QStringLiteral("meetings-capturing-meters-%1").arg(size.width()));
        ASSERT_TRUE(stopCapture());
        // Once the session is idle the meters must be gone from view, so the next size starts
        // without them.
        EXPECT_EQ(visible<QWidget>("liveCaptureLevelMeters"), nullptr);
    }

    // Below a long list, at the smallest window.
    for (int index = 0; index < 8; ++index) {
        // Eight meetings, each five hours older than meetingNow, make the page long enough to test
        // scrolling down to the controls.
        addMeeting(QStringLiteral("Earlier %1").arg(index), MeetingCaptureStatus::ready, 300);
    }
    showView(800, 600);
    ASSERT_TRUE(startCapture());
    expectControlsShown(QStringLiteral("meetings-capturing-meters-long-list-800"));

    // Once the user scrolls away, the page stays where they put it.
    QScrollBar* bar = view->findChild<QScrollArea*>("meetingsScrollArea")->verticalScrollBar();
    // triggerAction makes the bar emit actionTriggered, as scrolling by hand does; setValue would
    // not, and the page could not tell it from its own scrolling.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    // The new width forces a fresh layout while the capture still runs, a moment at which the page
    // could jump back to the meters. The value must still be 0 afterwards.
    window->resize(820, 600);
    // Delivers the posted layout requests of all widgets now, so the scroll position is read after
    // the new layout and not before it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    ASSERT_TRUE(stopCapture());
}

TEST_F(MeetingsViewLayoutTest, ContentWidthAndSplitFollowTheWindow) {
    addMeeting(QStringLiteral("Design review"), MeetingCaptureStatus::ready);
    showView(1400);
    // The content widths fit the window width less 64, or less 96 from 1100 up, kept between 320
    // and 1120. So 1099 gives 1035 while 1100 gives 1004, 1400 - 96 = 1304 is cut to 1120, and 300
    // - 64 = 236 is raised to 320. One pixel more of window can thus mean less content.
    const struct {
        int width;
        double content;
        bool sideBySide;
    } cases[] = {
        {1400, 1120, true},
        {1100, 1004, true},
        {1099, 1035, true},
        // Content 979 stacks; 980 sits side by side.
        {1043, 979, false},
        {1044, 980, true},
        {979, 915, false},
        {300, 320, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.width);
        resizeTo(entry.width);
        EXPECT_EQ(view->contentWidth(), entry.content);
        EXPECT_EQ(view->column().width(), static_cast<int>(entry.content));
        // The split and the capture section must change over at the same content width, so the
        // page does not show one stacked and the other side by side.
        EXPECT_EQ(view->split().isSideBySide(), entry.sideBySide);
        EXPECT_EQ(view->liveCaptureSection().isSideBySide(), entry.sideBySide);
        if (entry.sideBySide) {
            // Side by side, the list keeps a fixed width and the detail takes up the changes;
            // stacked, the list spans the whole split.
            EXPECT_EQ(view->split().list().width(), MeetingsWorkspaceSplit::listWidth);
            EXPECT_EQ(visible<QWidget>("liveCapturePrepCard")->width(), 300);
        } else {
            EXPECT_EQ(view->split().list().width(), view->split().width());
        }
        // The column stays pinned to the top left, inside its inset.
        EXPECT_EQ(view->column().pos(), QPoint(24, 24));
    }
    // The last case left the window at 300, so the width is set again before each picture.
    resizeTo(1400);
    EXPECT_TRUE(dantrel::test::saveScreenshot(*window, "meetings-working-1400"));
    resizeTo(979);
    EXPECT_TRUE(dantrel::test::saveScreenshot(*window, "meetings-working-979"));
}

TEST_F(MeetingsViewLayoutTest, SearchThatMatchesNothingKeepsTheFieldAndClearsBack) {
    addMeeting(QStringLiteral("Design review"), MeetingCaptureStatus::ready);
    showView(1100);
    search(QStringLiteral("zebra"));
    // The field has to stay while nothing matches, or the user could not change the query. The
    // first-run body must stay hidden too, because the library is not empty, just filtered.
    ASSERT_NE(searchField(), nullptr);
    EXPECT_TRUE(view->noResultsCard().isVisible());
    EXPECT_FALSE(view->firstRunBody().isVisible());
    EXPECT_FALSE(view->workingBody().isVisible());
    EXPECT_EQ(view->noResultsCard().message(), "No meetings match \"zebra\"");
    EXPECT_TRUE(dantrel::test::saveScreenshot(*window, "meetings-no-results"));

    // Unlike search(), this does not move the manual clock, so clearing has to bring the list back
    // without a delay.
    view->noResultsCard().clearButton().click();
    QCoreApplication::processEvents();
    EXPECT_EQ(store->searchQuery(), QString());
    EXPECT_TRUE(view->workingBody().isVisible());

    // Escape in the field empties the search, drops the focus and goes no
    // further.
    search(QStringLiteral("zebra"));
    QLineEdit* field = searchField();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(store->searchQuery(), QString());
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(view->workingBody().isVisible());
}

TEST_F(MeetingsViewLayoutTest, HeaderTotalsTheListedMeetings) {
    // Stores a ready meeting that lasts `seconds` and has one action item for each status given.
    const auto timed = [this](const QString& title, qint64 seconds,
                              std::initializer_list<ActionItemStatus> items = {}) {
        addMeeting(title, MeetingCaptureStatus::ready, 60, std::nullopt,
                   [seconds, items](MeetingCaptureRecord& record) {
                       // Replaces the 30-minute end that addMeeting sets. startedAt can be
                       // dereferenced because addMeeting has just filled it in.
                       record.endedAt = record.startedAt->addSecs(seconds);
                       QList<MeetingActionItem> actions;
                       for (const ActionItemStatus status : items) {
                           MeetingActionItem item;
                           item.id = QUuid::createUuid();
                           item.text = QStringLiteral("Follow up");
                           item.status = status;
                           actions << item;
                       }
                       record.setActionItems(actions);
                   });
    };
    timed(QStringLiteral("Alpha sync"), 45 * 60,
          {ActionItemStatus::open, ActionItemStatus::completed, ActionItemStatus::carried});
    timed(QStringLiteral("Beta sync"), 45 * 60, {ActionItemStatus::open});
    // Only a start: adds no time, but its open items count.
    addMeeting(QStringLiteral("Gamma sync"), MeetingCaptureStatus::recording, 60, std::nullopt,
               [](MeetingCaptureRecord& record) {
                   // The status of this item is left at its default, which counts as open.
                   record.endedAt.reset();
                   MeetingActionItem item;
                   item.id = QUuid::createUuid();
                   item.text = QStringLiteral("Book the room");
                   record.setActionItems({item});
               });
    // 45 + 45 = 90 minutes, and Gamma adds nothing.
    EXPECT_EQ(MeetingsWorkspaceStatistics::totalMeetingMinutesLabel(store->meetings()), "1h 30m");
    // One open item from each meeting. Alpha's completed and carried items are left out; if
    // carried ones counted, the result would be 4.
    EXPECT_EQ(MeetingsWorkspaceStatistics::openActionItemCount(store->meetings()), 3);
    showView(1100);
    EXPECT_TRUE(view->header().statsBar()->isVisible());
    // A search narrows the totals to what it lists.
    search(QStringLiteral("Alpha"));
    // Just Alpha is left. Under an hour the label changes form and writes "min" in place of hours
    // and minutes.
    EXPECT_EQ(MeetingsWorkspaceStatistics::totalMeetingMinutesLabel(store->meetings()), "45 min");

    // Calls the label function on records built here, without the store, so exact lengths can be
    // tried. With withEnd false the records have no end and therefore no length.
    const auto label = [](std::initializer_list<qint64> seconds, bool withEnd = true) {
        QList<MeetingCaptureRecord> meetings;
        for (const qint64 length : seconds) {
            MeetingCaptureRecord record = MeetingCaptureRecord::make(
                QStringLiteral("m"), test::meetingNow, test::meetingNow,
                withEnd ? std::optional(test::meetingNow.addSecs(length)) : std::nullopt,
                MeetingCaptureStatus::ready, std::nullopt, QString(), std::nullopt);
            meetings << record;
        }
        return MeetingsWorkspaceStatistics::totalMeetingMinutesLabel(meetings);
    };
    // One second short of an hour: the label rounds down, so 3599 seconds are 59 minutes.
    EXPECT_EQ(label({59 * 60 + 59}), "59 min");
    // Whole hours drop the minutes part, so this is "1h" and not "1h 0m". Below, 125 minutes are 2
    // * 60 + 5, and 30 + 30 + 60 minutes come to "2h".
    EXPECT_EQ(label({60 * 60}), "1h");
    EXPECT_EQ(label({125 * 60}), "2h 5m");
    EXPECT_EQ(label({30 * 60, 30 * 60, 60 * 60}), "2h");
    EXPECT_EQ(label({600}, false), "0 min");
    // Less than a minute of recording is whole minutes too.
    EXPECT_EQ(label({30}), "0 min");
    // The seconds are added up before rounding: 30 + 31 = 61 seconds make one minute. Rounding
    // each meeting down first would give 0.
    EXPECT_EQ(label({30, 31}), "1 min");
}

TEST_F(MeetingsViewLayoutTest, APreviewCutShortEndsInAnEllipsis) {
    // 100 times five characters, 500 in all, which is more than a row's preview keeps.
    const QString words = QStringLiteral("word ").repeated(100);
    addMeeting(QStringLiteral("Long"), MeetingCaptureStatus::ready, 5, std::nullopt,
               [&words](MeetingCaptureRecord& record) {
                   record.setTranscriptArtifacts({test::transcript(QStringLiteral("You"), words)});
               });
    addMeeting(QStringLiteral("Short"), MeetingCaptureStatus::ready, 10, std::nullopt,
               [](MeetingCaptureRecord& record) {
                   record.setTranscriptArtifacts(
                       {test::transcript(QStringLiteral("You"), QStringLiteral("All of it."))});
               });
    showView(1400);
    ASSERT_EQ(rows().size(), 2);
    const auto previewOf = [](MeetingListRow* row) {
        return row->findChild<VLTruncatedText*>("meetingRowPreview")->fullText();
    };
    // The list runs from newest to oldest, so "Long", five minutes old, comes before "Short", ten
    // minutes old.
    const QString cut = previewOf(rows().at(0));
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    // Counts the ellipsis too, so text has really been dropped and not just marked. The short
    // preview below must come back unchanged, with no ellipsis added.
    EXPECT_LT(cut.size(), words.size());
    EXPECT_EQ(previewOf(rows().at(1)), QStringLiteral("All of it."));
}

TEST_F(MeetingsViewLayoutTest, RowsShowStatusToneCountsAndPreview) {
    // Makes a `shape` for addMeeting that stores two transcripts, the given text and then "Later
    // text". Should the preview skip an empty first transcript, "Later text" would turn up and
    // fail the case. The text is captured by value because the returned function runs after this
    // call has ended.
    const auto withTranscript = [](QString text) {
        return [text](MeetingCaptureRecord& record) {
            record.setTranscriptArtifacts(
                {test::transcript(QStringLiteral("You"), text),
                 test::transcript(QStringLiteral("Remote"), QStringLiteral("Later text"))});
        };
    };
    const QString placeholder = QStringLiteral("Placeholder");
    // The tone depends on the failure reason as well as on the status: a ready meeting is success
    // without a reason and warning with one.
    const struct {
        QString title;
        MeetingCaptureStatus status;
        std::optional<QString> reason;
        MeetingsWorkspaceTone tone;
        std::function<void(MeetingCaptureRecord&)> shape;
        QString preview;
    } cases[] = {
        {"Draft meeting", MeetingCaptureStatus::draft, std::nullopt,
         MeetingsWorkspaceTone::tertiary, nullptr, placeholder},
        {"Recording meeting", MeetingCaptureStatus::recording, std::nullopt,
         MeetingsWorkspaceTone::processing, nullptr, placeholder},
        {"Summarizing meeting", MeetingCaptureStatus::summarizing, std::nullopt,
         MeetingsWorkspaceTone::processing, withTranscript("We agreed on Friday."),
         QStringLiteral("We agreed on Friday.")},
        // The first transcript decides alone: empty text shows nothing for a
        // ready meeting, the placeholder for a failed one.
        {"Ready meeting", MeetingCaptureStatus::ready, std::nullopt, MeetingsWorkspaceTone::success,
         withTranscript(QString()), QString()},
        {"Failed meeting", MeetingCaptureStatus::failed, QStringLiteral("Engine stopped."),
         MeetingsWorkspaceTone::warning, withTranscript(QString()), placeholder},
        {"Review meeting", MeetingCaptureStatus::ready, QStringLiteral("Needs a look."),
         MeetingsWorkspaceTone::warning, nullptr, QString()},
    };
    int minutesAgo = 30;
    for (const auto& entry : cases) {
        // The six meetings are 40, 50 and so on up to 90 minutes old. No two share an age, so
        // their order in the list is fixed.
        minutesAgo += 10;
        const MeetingCaptureRecord stored =
            addMeeting(entry.title, entry.status, minutesAgo, entry.reason, entry.shape);
        SCOPED_TRACE(entry.title.toStdString());
        // Tone and preview are computed from the stored record alone, so these checks run before a
        // view exists.
        EXPECT_EQ(MeetingListRow::tone(stored), entry.tone);
        EXPECT_EQ(
            MeetingListRow::preview(stored.status(), stored.transcriptArtifacts(), placeholder),
            entry.preview);
    }

    // One minute old and so the newest, which puts it in the first row.
    addMeeting(QStringLiteral("Planning"), MeetingCaptureStatus::ready, 1, std::nullopt,
               [](MeetingCaptureRecord& record) {
                   record.setParticipants(
                       {MeetingParticipant::make(QUuid::createUuid(), "Ana", std::nullopt, true)});
                   MeetingActionItem open;
                   open.id = QUuid::createUuid();
                   open.text = QStringLiteral("Send notes");
                   // A copy with its own id and a completed status. The row must count just the
                   // other item and read "1 open".
                   MeetingActionItem done = open;
                   done.id = QUuid::createUuid();
                   done.status = ActionItemStatus::completed;
                   record.setActionItems({open, done});
               });
    showView(1400);
    ASSERT_EQ(rows().size(), 7);
    MeetingListRow* planning = rows().first();
    EXPECT_EQ(planning->accessibleName(), "Planning");
    ASSERT_NE(planning->findChild<VLSymbolLabel*>("meetingRowOpenItems"), nullptr);
    EXPECT_EQ(planning->findChild<VLSymbolLabel*>("meetingRowOpenItems")->text(), "1 open");
    EXPECT_NE(planning->findChild<QWidget*>("meetingRowParticipants"), nullptr);
    // findChild also finds hidden widgets, so null means the row was built without a topics part.
    // The template icon is there because addMeeting gives each record the general template.
    EXPECT_EQ(planning->findChild<QWidget*>("meetingRowTopics"), nullptr);
    EXPECT_NE(planning->findChild<QWidget*>("meetingRowTemplateIcon"), nullptr);
    // The six cases and "Planning".
    EXPECT_EQ(visible<QLabel>("meetingListCount")->text(), "7");
    for (qsizetype index = 0; index < rows().size(); ++index) {
        // Pairs row and meeting by index, so it also depends on the rows standing in the store's
        // order.
        EXPECT_EQ(rows().at(index)->statusLabel().color(),
                  color(MeetingListRow::tone(store->meetings().at(index))));
    }
    EXPECT_TRUE(dantrel::test::saveScreenshot(view->split().list(), "meetings-list-statuses"));
}

// A row's date line wraps in a narrow list: a "·" never begins (or ends) a
// line, whatever the template and however long the title.
TEST_F(MeetingsViewLayoutTest, ARowsSeparatorsStandOnlyBetweenTwoValuesOfOneLine) {
    int minutesAgo = 0;
    for (const MeetingTemplate& kind : BuiltInMeetingTemplates::all()) {
        // Steps of 700 minutes, or 11 hours 40 minutes, spread the meetings over different days
        // and times of day, so the date texts differ from row to row.
        minutesAgo += 700;
        addMeeting(QStringLiteral("Quarterly planning with the whole regional leadership team ") +
                       kind.name,
                   MeetingCaptureStatus::ready, minutesAgo, std::nullopt,
                   [&kind](MeetingCaptureRecord& record) { record.setTemplateId(kind.id); });
    }
    showView(800, 600);
    for (const int width : {800, 1044, 1100, 1400}) {
        SCOPED_TRACE(width);
        resizeTo(width);
        // The positions below are read straight from the labels, so the layout for the new width
        // has to be finished first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        ASSERT_FALSE(rows().isEmpty());
        for (MeetingListRow* row : rows()) {
            // The date label's parent is the line that holds the row's values and separators.
            const QWidget* line = row->findChild<VLLabel*>("meetingRowDate")->parentWidget();
            QList<const VLLabel*> values;
            QList<const VLLabel*> separators;
            for (const VLLabel* label : line->findChildren<VLLabel*>()) {
                // A separator left out of its line has no size and is not
                // drawn.
                if (label->isVisible() && !label->size().isEmpty()) {
                    (label->text() == QStringLiteral("·") ? separators : values).append(label);
                }
            }
            const auto onLineOf = [](const VLLabel* separator, const VLLabel* value, bool before) {
                const int middle = separator->geometry().center().y();
                return value->geometry().top() <= middle && middle <= value->geometry().bottom() &&
                       (before ? value->x() < separator->x() : value->x() > separator->x());
            };
            // A separator at the start of a line has no value to its left, and one at the end has
            // none to its right, so both sides are checked for each.
            for (const VLLabel* separator : separators) {
                EXPECT_TRUE(
                    std::any_of(values.cbegin(), values.cend(),
                                [&](const VLLabel* v) { return onLineOf(separator, v, true); }))
                    << row->accessibleName().toStdString() << ": a line begins with the separator";
                EXPECT_TRUE(
                    std::any_of(values.cbegin(), values.cend(),
                                [&](const VLLabel* v) { return onLineOf(separator, v, false); }))
                    << row->accessibleName().toStdString() << ": a line ends with the separator";
            }
        }
        EXPECT_TRUE(dantrel::test::saveScreenshot(
            *window, QStringLiteral("meetings-row-separators-%1").arg(width)));
    }
}

TEST_F(MeetingsViewLayoutTest, SelectionIsRepairedAndFollowsDeletes) {
    const MeetingCaptureRecord older =
        addMeeting(QStringLiteral("Older sync"), MeetingCaptureStatus::ready, 120);
    const MeetingCaptureRecord newer =
        addMeeting(QStringLiteral("Newer sync"), MeetingCaptureStatus::ready, 10);
    showView(1400);
    // Nothing has been chosen yet, so the view picks the newest meeting by itself.
    EXPECT_EQ(view->selectedMeetingID(), newer.id);
    EXPECT_TRUE(rows().first()->isSelected());

    // A search that hides the selected meeting moves the selection to the
    // newest match once the number of listed meetings changes.
    rows().last()->clicked();
    EXPECT_EQ(view->selectedMeetingID(), older.id);
    search(QStringLiteral("Newer"));
    EXPECT_EQ(view->selectedMeetingID(), newer.id);
    // The detail pane has to follow the repaired selection, or it would go on showing a meeting
    // that the list hides.
    EXPECT_EQ(view->split().detail().meeting()->id, newer.id);
    // Both meetings are listed again, and the newer one stays selected for the deletes below.
    search(QString());

    // Deleting another meeting keeps the selection; deleting the selected
    // one selects the newest left, then nothing.
    const MeetingCaptureRecord third =
        addMeeting(QStringLiteral("Third sync"), MeetingCaptureStatus::failed, 200);
    // deleteMeeting acts at once; the question to the user belongs to the context menu's path.
    view->deleteMeeting(third);
    EXPECT_EQ(view->selectedMeetingID(), newer.id);
    view->deleteMeeting(newer);
    EXPECT_EQ(view->selectedMeetingID(), older.id);
    view->deleteMeeting(older);
    EXPECT_EQ(view->selectedMeetingID(), std::nullopt);
    // With the last meeting gone, the page goes back to the first-run body.
    EXPECT_TRUE(view->firstRunBody().isVisible());
}

TEST_F(MeetingsViewLayoutTest, LongListBuildsRowsAsThePageScrollsToThem) {
    constexpr int meetingCount = 60;
    QList<MeetingCaptureRecord> added;
    for (int index = 0; index < meetingCount; ++index) {
        // Each meeting is a minute older than the one before, so "Sync 0" is the newest and row i
        // shows added.at(i). The index checks below rely on this.
        added << addMeeting(QStringLiteral("Sync %1").arg(index), MeetingCaptureStatus::ready,
                            10 + index);
    }
    showView(1400);
    window->resize(1400, 700);
    QCoreApplication::processEvents();
    const MeetingListCard& list = view->split().list();
    EXPECT_EQ(list.meetingCount(), meetingCount);
    EXPECT_EQ(visible<QLabel>("meetingListCount")->text(), "60");
    // The list knows all 60 meetings and shows that count, but has built just its first batch of
    // rows.
    ASSERT_EQ(rows().size(), MeetingListCard::rowBatch);

    // A meeting further down is selected before its row exists: the row
    // shows the selection once it is built.
    const MeetingCaptureRecord& deep = added.at(meetingCount - 2);
    view->selectMeeting(deep.id);

    // Dragging the scroll bar to the end jumps past the end of the built
    // rows, which still brings the next batch; so does every later jump.
    QScrollBar& scroll = *view->scrollArea().verticalScrollBar();
    // Ten jumps at most, so a list that stops growing fails the assertion after the loop instead
    // of looping for ever. Going back to 0 first makes each jump a real change, since Qt sends no
    // valueChanged when setValue gets the value the bar already has.
    for (int jump = 0; jump < 10 && rows().size() < meetingCount; ++jump) {
        scroll.setValue(0);
        QCoreApplication::processEvents();
        scroll.setValue(scroll.maximum());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(rows().size(), meetingCount);
    // Checks that the batches were joined without gaps or changes of order, and that the row for
    // `deep`, index 58, alone took up the selection made before it existed.
    for (qsizetype index = 0; index < rows().size(); ++index) {
        EXPECT_EQ(rows().at(index)->accessibleName(), QStringLiteral("Sync %1").arg(index));
        EXPECT_EQ(rows().at(index)->isSelected(), index == meetingCount - 2) << index;
    }
    rows().at(meetingCount - 1)->clicked();
    EXPECT_EQ(view->selectedMeetingID(), added.last().id);
    // The widget still exists but is hidden, because no rows are left to build.
    EXPECT_FALSE(view->findChild<QWidget*>("meetingListMoreRows")->isVisible());

    // A refetch keeps the rows that read the same and builds the others
    // again from the first one that changed.
    const QList<MeetingListRow*> before = rows();
    store->fetchMeetings();
    EXPECT_EQ(rows(), before);
    store->modify(added.at(30).id,
                  [](MeetingCaptureRecord& meeting) { meeting.title = QStringLiteral("Renamed"); });
    ASSERT_EQ(rows().size(), meetingCount);
    // Meeting 30 was renamed, so rows 0 to 29 stay the same widgets and row 30 is a new one.
    EXPECT_EQ(rows().mid(0, 30), before.mid(0, 30));
    EXPECT_NE(rows().at(30), before.at(30));
    EXPECT_EQ(rows().at(30)->accessibleName(), "Renamed");

    // A search that lists other meetings starts again from the first batch.
    search(QStringLiteral("Sync 1"));
    // "Sync 1" matches itself and "Sync 10" to "Sync 19", which makes 11.
    EXPECT_EQ(list.meetingCount(), 11);
    EXPECT_EQ(rows().size(), 11);
    search(QString());
    EXPECT_EQ(list.meetingCount(), meetingCount);
    // All 60 rows existed before the search, yet the full list comes back with just the first
    // batch.
    EXPECT_EQ(rows().size(), MeetingListCard::rowBatch);
}

TEST_F(MeetingsViewLayoutTest, ContextMenuCopiesAndDeletesAfterConfirmation) {
    // A library record tied to the meeting, so the test can see that deleting the meeting takes it
    // along.
    const std::optional<TranscriptionRecord> linked = history->addRecord(
        QStringLiteral("Linked transcript"), std::nullopt, QStringLiteral("en"), 30,
        QStringLiteral("Whisper"), std::nullopt, std::nullopt, TranscriptQualityState::good,
        std::nullopt, std::nullopt, std::nullopt, false, test::meetingNow);
    ASSERT_TRUE(linked);
    const MeetingCaptureRecord meeting = store->addMeeting([&] {
        MeetingCaptureRecord record = test::stagedMeetingRecord();
        record.setTranscriptRecordIDs({linked->id});
        return record;
    }());
    // The meeting's folder is named after its id in upper case without braces. It is made by hand
    // here, with a subfolder, so removing it has to work on a folder that is not empty.
    std::filesystem::create_directories(
        meetingsFolder() / meeting.id.toString(QUuid::WithoutBraces).toUpper().toStdString() /
        "microphone");
    showView(1400);

    // Builds the menu for the first row without opening it, so the test is not held up by a popup
    // and can trigger the actions by position.
    QMenu* menu = view->split().list().makeContextMenu(0, window.get());
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles << (action->isSeparator() ? QStringLiteral("---") : action->text());
    }
    EXPECT_EQ(titles, (QStringList{"Copy Meeting", "Export Markdown…", "---", "Delete"}));
    // Position 0 is Copy Meeting. The separator takes a position too, which puts Delete at 3
    // below.
    menu->actions().at(0)->trigger();
    ASSERT_EQ(copied.size(), 1);
    EXPECT_TRUE(copied.first().contains(meeting.title));

    menu->actions().at(3)->trigger();
    // The trigger returns with the question still open, so the test can read the box and answer
    // it. Up to the confirming click nothing has been deleted.
    QMessageBox* alert = view->deleteConfirmation();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(),
              "This removes the meeting, its captured source files, and linked Library records.");
    // The context menu does not move the selection.
    EXPECT_EQ(view->selectedMeetingID(), meeting.id);
    alert->findChild<QPushButton*>("deleteMeetingConfirmButton")->click();
    QCoreApplication::processEvents();
    // The meeting, its linked library record and its folder must all be gone, as the question
    // said.
    EXPECT_FALSE(store->meeting(meeting.id));
    EXPECT_FALSE(history->record(linked->id));
    EXPECT_FALSE(std::filesystem::exists(
        meetingsFolder() / meeting.id.toString(QUuid::WithoutBraces).toUpper().toStdString()));
    EXPECT_EQ(view->selectedMeetingID(), std::nullopt);
    // Qt takes a deleted object off its parent, so the window does not delete the menu a second
    // time if it is the menu's parent.
    delete menu;
}

TEST_F(MeetingsViewLayoutTest, RecoveryBannerLeadsToAdvancedSettings) {
    history.reset();
    store.reset();
    session.reset();
    std::filesystem::remove_all(locations.applicationSupportDirectory);
    std::filesystem::create_directories(locations.applicationSupportDirectory);
    const QList<std::filesystem::path> family = locations.historyStoreFamilyURLs();
    // Puts 4096 equal bytes, which are no library, where the history store's first file belongs.
    // The stream is a temporary, so the file is closed at the end of this statement and complete
    // before openLibrary reads it.
    std::ofstream(family[0], std::ios::binary) << std::string(4096, '\x5a');
    openLibrary();
    // The rest of the test needs the history to have fallen back to temporary recovery, so it
    // stops here otherwise.
    ASSERT_TRUE(history->persistenceMode().isTemporaryRecovery());
    showView(1100);
    ASSERT_NE(view->persistenceIssueCard(), nullptr);
    EXPECT_TRUE(view->persistenceIssueCard()->isVisible());
    // A smaller y means the banner stands above the first-run body.
    EXPECT_LT(view->persistenceIssueCard()->mapTo(&view->column(), QPoint()).y(),
              view->firstRunBody().y());
    auto* settings = view->persistenceIssueCard()->findChild<QPushButton*>("openAdvancedButton");
    ASSERT_NE(settings, nullptr);
    // The request goes to the navigation environment that showView installed, which records the
    // tab in settingsTabs and opens no window.
    settings->click();
    ASSERT_EQ(settingsTabs.size(), 1U);
    EXPECT_EQ(settingsTabs[0], SettingsWindowTab::advanced);
}

} // namespace
} // namespace velmora
