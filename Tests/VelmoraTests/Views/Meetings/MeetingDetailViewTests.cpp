/*
 * Drives one meeting detail view through records, handlers and flags, and checks what a user would
 * see: badges, buttons, notices, footer and tabs. The tests call showView(), feed the view through
 * its setters, then look widgets up by object name, so those names are part of what is tested.
 * Lookups run the event loop first, which lets widgets added by a setter appear before they are
 * checked. Handlers write into local vectors, and clicks, timers and files on disk are controlled
 * by the test.
 */
#include "MeetingDetailViewFixture.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Views/Meetings/Detail/MeetingCapsule.h"
#include "Velmora/Views/Meetings/Detail/MeetingNotice.h"
#include "Velmora/Views/Meetings/Detail/MeetingTalkTimeBar.h"
#include "VelmoraCore/Meetings/Exports/MeetingTranscriptExportSupport.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSupport.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>

namespace velmora {
namespace {

using dantrel::test::saveScreenshot;

// Adds readers that turn visible widgets into plain values. A widget that isn't shown gives a null
// string, an invalid colour or a shorter list instead of a crash, so a comparison with a real
// expected value fails cleanly.
class MeetingDetailViewTest : public test::MeetingDetailViewFixture {
protected:
    QString labelText(const QString& name) const {
        const auto* label = visible<QLabel>(name);
        return label != nullptr ? label->text() : QString();
    }
    QStringList visibleBadges() const {
        QStringList texts;
        // The list follows this order of names, not the layout on screen. A hidden badge is left
        // out and the later ones move up, so a record without duration and template gives just two
        // entries.
        for (const QString& name :
             {QStringLiteral("sourceBadge"), QStringLiteral("statusBadge"),
              QStringLiteral("durationBadge"), QStringLiteral("templateBadge")}) {
            if (const auto* badge = visible<MeetingCapsule>(name)) {
                texts << badge->labelText();
            }
        }
        return texts;
    }
    QColor statusBadgeColor() const {
        const auto* badge = visible<MeetingCapsule>(QStringLiteral("statusBadge"));
        // An invalid QColor differs from the valid tints the tests expect, so a missing badge
        // can't pass as a match.
        return badge != nullptr ? badge->findChild<VLLabel*>()->color() : QColor();
    }
    QStringList actionButtons() const {
        QStringList names;
        const QWidget* actions = visible<QWidget>(QStringLiteral("meetingDetailActions"));
        if (actions == nullptr) {
            return names;
        }
        // findChildren() walks the object tree, so the names come in child order and not by
        // position on screen.
        for (const QAbstractButton* button : actions->findChildren<QAbstractButton*>()) {
            if (button->isVisible()) {
                names << button->text();
            }
        }
        return names;
    }
    QString noticeText(const QString& name) const {
        const auto* notice = visible<MeetingNotice>(name);
        return notice != nullptr ? notice->text() : QString();
    }
};

// Covers both ways into the empty state: a view that never had a meeting, and one whose meeting
// was taken away again with nullopt.
TEST_F(MeetingDetailViewTest, WithoutAMeetingOnlyTheEmptyStateShows) {
    showView(environment(), {760, 420});
    EXPECT_EQ(labelText(QStringLiteral("emptyStateTitle")), QStringLiteral("Select a meeting"));
    EXPECT_EQ(labelText(QStringLiteral("emptyStateDetail")),
              QStringLiteral("Choose a meeting from the list to review its transcript, summary, "
                             "action items, and exports."));
    EXPECT_EQ(visible<QWidget>(QStringLiteral("meetingDetailCard")), nullptr);
    EXPECT_EQ(visible<QWidget>(QStringLiteral("meetingTabPicker")), nullptr);
    EXPECT_EQ(visible<QWidget>(QStringLiteral("meetingDetailHeader")), nullptr);
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("meeting-detail-empty")));

    // A meeting shown, then none again.
    view->setMeeting(test::stagedMeetingRecord());
    EXPECT_NE(visible<QWidget>(QStringLiteral("meetingDetailCard")), nullptr);
    view->setMeeting(std::nullopt);
    EXPECT_EQ(visible<QWidget>(QStringLiteral("meetingDetailCard")), nullptr);
    EXPECT_NE(visible<QWidget>(QStringLiteral("meetingDetailEmptyState")), nullptr);
}

// Takes one record through the three tabs in a single view, so leaving a tab is checked as well as
// entering it.
TEST_F(MeetingDetailViewTest, TheStagedMeetingInEachTab) {
    showView();
    const MeetingCaptureRecord meeting = test::stagedMeetingRecord();
    view->setMeeting(meeting);
    EXPECT_EQ(labelText(QStringLiteral("meetingTitle")),
              QStringLiteral("Product Sync: Q3 Roadmap"));
    EXPECT_EQ(visibleBadges(), (QStringList{QStringLiteral("Meeting"), QStringLiteral("Ready"),
                                            QStringLiteral("32:00"), QStringLiteral("General")}));
    EXPECT_EQ(statusBadgeColor(), VLColor::success());
    EXPECT_EQ(visible<QProgressBar>(QStringLiteral("processingIndicator")), nullptr);
    // No assets, no handlers: copy and export only.
    EXPECT_EQ(actionButtons(),
              (QStringList{QStringLiteral("Copy Meeting"), QStringLiteral("Export\u2026")}));
    EXPECT_EQ(labelText(QStringLiteral("meetingDetailFooter")),
              QStringLiteral("Review the transcript, summary, and action items here. Saved "
                             "dictations remain in Transcripts."));
    const auto* talkTime = visible<MeetingTalkTimeBar>(QStringLiteral("talkTimeBar"));
    ASSERT_NE(talkTime, nullptr);
    EXPECT_EQ(talkTime->ratios().size(), 3);

    // The picker in its order, starting on the transcript.
    QStringList segments;
    for (const QAbstractButton* segment :
         visible<QWidget>(QStringLiteral("meetingTabPicker"))->findChildren<QAbstractButton*>()) {
        segments << segment->text();
    }
    EXPECT_EQ(segments, (QStringList{QStringLiteral("Transcript"), QStringLiteral("Summary"),
                                     QStringLiteral("Intelligence")}));
    // Nothing has chosen a tab yet, so this is the starting one when the process environment is
    // empty.
    EXPECT_EQ(view->selectedTab(), MeetingDetailTab::transcript);
    EXPECT_NE(visible<QWidget>(QStringLiteral("meetingTranscriptView")), nullptr);
    EXPECT_EQ(visible<QLineEdit>(QStringLiteral("transcriptSearch"))->placeholderText(),
              QStringLiteral("Search transcript\u2026"));
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("meeting-detail-transcript")));

    click(QStringLiteral("meetingTab_summary"));
    EXPECT_EQ(view->selectedTab(), MeetingDetailTab::summary);
    EXPECT_NE(visible<QWidget>(QStringLiteral("meetingSummaryView")), nullptr);
    // A null result means not visible; the page may still exist, hidden, so that it can be shown
    // again.
    EXPECT_EQ(visible<QWidget>(QStringLiteral("transcriptPage")), nullptr);
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("meeting-detail-summary")));

    click(QStringLiteral("meetingTab_intelligence"));
    EXPECT_NE(visible<QWidget>(QStringLiteral("meetingIntelligenceView")), nullptr);
    EXPECT_EQ(visible<QWidget>(QStringLiteral("meetingSummaryView")), nullptr);
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("meeting-detail-intelligence")));
}

// The same view steps through the cases, so a tint or spinner left over from the case before would
// show up as a failure.
TEST_F(MeetingDetailViewTest, StatusBadgeTintsAndTheSpinner) {
    showView();
    struct Case {
        const char* name;
        MeetingCaptureStatus status;
        std::optional<QString> reason;
        QColor tint;
        bool spinner;
    };
    // The spinner belongs to processing, transcribing and summarizing. Recording and captured
    // share their blue tint but must not spin, so the tint alone can't decide it. Ready appears
    // twice because a reason turns its tint from success to warning.
    const Case cases[] = {
        {"draft", MeetingCaptureStatus::draft, std::nullopt, VLColor::textTertiary(), false},
        {"recording", MeetingCaptureStatus::recording, std::nullopt, VLColor::processingBlue(),
         false},
        {"captured", MeetingCaptureStatus::captured, std::nullopt, VLColor::processingBlue(),
         false},
        {"processing", MeetingCaptureStatus::processing, std::nullopt, VLColor::processingBlue(),
         true},
        {"transcribing", MeetingCaptureStatus::transcribing, std::nullopt,
         VLColor::processingBlue(), true},
        {"summarizing", MeetingCaptureStatus::summarizing, std::nullopt, VLColor::processingBlue(),
         true},
        {"ready", MeetingCaptureStatus::ready, std::nullopt, VLColor::success(), false},
        {"ready, needs review", MeetingCaptureStatus::ready,
         QStringLiteral("The remote side was silent."), VLColor::warning(), false},
        {"failed", MeetingCaptureStatus::failed, QStringLiteral("Transcription failed"),
         VLColor::warning(), false},
    };
    for (const Case& c : cases) {
        // Names the failing row, since the expectations are the same lines for all cases.
        SCOPED_TRACE(c.name);
        view->setMeeting(test::meetingRecord(QStringLiteral("Standup"), c.status, c.reason));
        EXPECT_EQ(statusBadgeColor(), c.tint);
        EXPECT_EQ(visible<QProgressBar>(QStringLiteral("processingIndicator")) != nullptr,
                  c.spinner);
    }
    // Needs review also says so.
    view->setMeeting(test::meetingRecord(QStringLiteral("Standup"), MeetingCaptureStatus::ready,
                                         QStringLiteral("The remote side was silent.")));
    // Index 1 is the status badge as long as the source badge before it is visible. value()
    // returns an empty string when the list is too short, where operator[] would assert.
    EXPECT_EQ(visibleBadges().value(1), QStringLiteral("Needs review"));

    // Without start and end, no duration; without a template, none.
    MeetingCaptureRecord bare = MeetingCaptureRecord::make(
        QStringLiteral("Bare"), test::meetingNow, std::nullopt, std::nullopt,
        MeetingCaptureStatus::ready, std::nullopt, QString(), std::nullopt);
    view->setMeeting(bare);
    EXPECT_EQ(visibleBadges(), (QStringList{QStringLiteral("Meeting"), QStringLiteral("Ready")}));
}

// Follows a failed meeting through three states of its source audio: present on disk, never
// recorded, and recorded but missing. Retry button and footer must agree in each of them.
TEST_F(MeetingDetailViewTest, RetryWarningsAndFooterFollowTheRecord) {
    showView();
    // Collects over the whole test, so the size check at the end also catches a handler called by
    // a mere change of record or handler.
    std::vector<QUuid> retried;
    view->setOnRetryProcessing(
        [&](const MeetingCaptureRecord& meeting) { retried.push_back(meeting.id); });

    // Failed with its source audio still there: retry offered, the hint below.
    const QString source = path(QStringLiteral("microphone.wav"));
    // The file has to exist on disk, since an asset whose path leads nowhere gets no retry, as the
    // last part of this test shows.
    test::touchFile(source);
    MeetingCaptureRecord retryable =
        test::meetingRecord(QStringLiteral("Call"), MeetingCaptureStatus::failed,
                            QStringLiteral("  \nTranscription failed: No speech detected\n "));
    retryable.setAssets({test::asset(MeetingAssetKind::microphone, source)});
    view->setMeeting(retryable);
    EXPECT_EQ(actionButtons().value(0), QStringLiteral("Retry processing"));
    // The reason was given with blanks and line breaks around it; the notice shows it trimmed.
    EXPECT_EQ(noticeText(QStringLiteral("failureReasonWarning")),
              QStringLiteral("Transcription failed: No speech detected"));
    // Ten characters, "Review the", are enough to tell the hint from the two footers about source
    // audio, which begin with "This meeting" and "Dantrel can't".
    EXPECT_EQ(labelText(QStringLiteral("meetingDetailFooter")).left(10),
              QStringLiteral("Review the"));
    click(QStringLiteral("retryProcessingButton"));
    EXPECT_EQ(retried, std::vector<QUuid>{retryable.id});
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("meeting-detail-failed-retryable")));

    // No handler: no button, nothing else changes.
    view->setOnRetryProcessing({});
    EXPECT_EQ(visible<QAbstractButton>(QStringLiteral("retryProcessingButton")), nullptr);

    // Failed without source audio: the reason instead of the hint.
    view->setOnRetryProcessing(
        [&](const MeetingCaptureRecord& meeting) { retried.push_back(meeting.id); });
    const MeetingCaptureRecord noSource = test::meetingRecord(
        QStringLiteral("Lost"), MeetingCaptureStatus::failed, QStringLiteral(" \n "));
    view->setMeeting(noSource);
    EXPECT_EQ(visible<QAbstractButton>(QStringLiteral("retryProcessingButton")), nullptr);
    EXPECT_EQ(visible<QAbstractButton>(QStringLiteral("revealSourceButton")), nullptr);
    EXPECT_EQ(visible<QAbstractButton>(QStringLiteral("sourcePlaybackButton")), nullptr);
    EXPECT_EQ(labelText(QStringLiteral("meetingDetailFooter")),
              QStringLiteral("This meeting has no source audio to retry from."));
    // A reason of blanks shows no warning.
    EXPECT_EQ(visible<MeetingNotice>(QStringLiteral("failureReasonWarning")), nullptr);
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("meeting-detail-failed-no-source")));

    // Its file gone since.
    MeetingCaptureRecord gone = retryable;
    gone.setAssets({test::asset(MeetingAssetKind::microphone, path(QStringLiteral("gone.wav")))});
    view->setMeeting(gone);
    EXPECT_EQ(visible<QAbstractButton>(QStringLiteral("retryProcessingButton")), nullptr);
    EXPECT_EQ(labelText(QStringLiteral("meetingDetailFooter")),
              QStringLiteral("Dantrel can't find the source audio for this meeting anymore."));
    // Still the one click from the start of the test.
    EXPECT_EQ(retried.size(), 1U);
}

// The view may skip work for an equal record, but what it shows also depends on the disk. This
// test holds both sides: an equal copy keeps the widgets, while a vanished file or a new title
// must come through.
TEST_F(MeetingDetailViewTest, TheSameRecordAgainKeepsThePageUnlessWhatItShowsChanged) {
    showView();
    view->setOnRetryProcessing([](const MeetingCaptureRecord&) {});
    const QString source = path(QStringLiteral("microphone.wav"));
    test::touchFile(source);
    MeetingCaptureRecord meeting = test::meetingRecord(
        QStringLiteral("Call"), MeetingCaptureStatus::failed, QStringLiteral("No speech"));
    meeting.setAssets({test::asset(MeetingAssetKind::microphone, source)});
    view->setMeeting(meeting);
    // A QPointer turns null when its widget is destroyed, so a rebuilt row can't be mistaken for
    // this one even if the new widget got the same address.
    const QPointer<QWidget> topRow = view->findChild<QWidget*>("meetingDetailTopRow");
    ASSERT_NE(topRow, nullptr);

    // A refetch hands an equal copy: nothing is rebuilt.
    view->setMeeting(MeetingCaptureRecord(meeting));
    // The flag was never turned on in this test, so passing false is no change either and must not
    // rebuild the page.
    view->setTestCaptureProof(false);
    // deleteLater() destroys a widget when its DeferredDelete event is delivered. Delivering those
    // events now makes a discarded row disappear before the comparison instead of lingering as a
    // child that findChild() could still return.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->findChild<QWidget*>("meetingDetailTopRow"), topRow.data());

    // The same record once its source audio is gone no longer offers a retry.
    ASSERT_TRUE(QFile::remove(source));
    // The record equals the one on show; just the disk has changed. A view that compared records
    // alone would keep offering the retry.
    view->setMeeting(meeting);
    EXPECT_EQ(visible<QAbstractButton>(QStringLiteral("retryProcessingButton")), nullptr);
    EXPECT_EQ(labelText(QStringLiteral("meetingDetailFooter")),
              QStringLiteral("Dantrel can't find the source audio for this meeting anymore."));

    // A changed title is shown.
    meeting.title = QStringLiteral("Renamed call");
    view->setMeeting(meeting);
    EXPECT_NE(view->findChild<QLabel*>("meetingTitle"), nullptr);
    EXPECT_EQ(view->findChild<QLabel*>("meetingTitle")->text(), "Renamed call");
}

// Runs the confirmation twice, first cancelled and then confirmed, and expects the host to be
// called for the second answer alone. It also shows that the dialog can be opened again after a
// cancel.
TEST_F(MeetingDetailViewTest, DeleteAsksFirstAndHandsTheRecordToTheHost) {
    showView();
    const MeetingCaptureRecord meeting = test::stagedMeetingRecord();
    view->setMeeting(meeting);
    // Without a delete handler the button isn't offered.
    EXPECT_EQ(visible<QAbstractButton>(QStringLiteral("deleteMeetingButton")), nullptr);
    std::vector<QUuid> deleted;
    view->setOnDeleteMeeting(
        [&](const MeetingCaptureRecord& record) { deleted.push_back(record.id); });

    // Opens the confirmation, checks its words, presses the named button and waits until the
    // dialog is gone. The click on delete has to return while the dialog is open, so a blocking
    // exec() would keep the test from reaching it. The assertions leave this lambda, not the test.
    const auto answer = [&](const QString& button) {
        click(QStringLiteral("deleteMeetingButton"));
        QMessageBox* alert = nullptr;
        // The condition also stores the dialog it finds, so alert is set once the wait succeeds.
        ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] {
            return (alert = visible<QMessageBox>(QStringLiteral("deleteMeetingConfirmation"))) !=
                   nullptr;
        }));
        EXPECT_EQ(alert->windowTitle(), QStringLiteral("Delete Meeting?"));
        EXPECT_EQ(alert->text(), QStringLiteral("This removes the meeting, its captured source "
                                                "files, and linked Library records."));
        alert->findChild<QAbstractButton*>(button)->click();
        // Waits for the closing too, otherwise the next round could find the old dialog.
        ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] {
            return visible<QMessageBox>(QStringLiteral("deleteMeetingConfirmation")) == nullptr;
        }));
    };
    answer(QStringLiteral("deleteMeetingCancelButton"));
    EXPECT_TRUE(deleted.empty());
    answer(QStringLiteral("deleteMeetingConfirmButton"));
    EXPECT_EQ(deleted, std::vector<QUuid>{meeting.id});
}

// The proof flag chooses between two banners by whether the meeting has source audio. Without the
// flag neither is wanted, so the record with audio is shown once before the flag is set.
TEST_F(MeetingDetailViewTest, ProofBannersAndOpenAudioDevices) {
    showView();
    MeetingCaptureRecord captured = test::stagedMeetingRecord();
    const QString microphone = path(QStringLiteral("mic.wav"));
    test::touchFile(microphone);
    captured.setAssets({test::asset(MeetingAssetKind::microphone, microphone)});
    view->setMeeting(captured);
    EXPECT_EQ(visible<QWidget>(QStringLiteral("proofReadyBanner")), nullptr);

    // Set after the meeting, so the banner has to appear on a page that is already up.
    view->setTestCaptureProof(true);
    EXPECT_EQ(noticeText(QStringLiteral("proofReadyBanner")),
              QStringLiteral("Test capture proof ready. Play the source to confirm audio, then "
                             "review the local transcript below."));
    EXPECT_EQ(visible<MeetingNotice>(QStringLiteral("proofReadyBanner"))->label().symbol(),
              QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(visible<QAbstractButton>(QStringLiteral("openAudioDevicesButton")), nullptr);
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("meeting-detail-proof-ready")));

    MeetingCaptureRecord silent = captured;
    // A new id makes this another meeting and not an update of the one on show.
    silent.id = QUuid::createUuid();
    silent.setAssets({});
    // The flag is still on from above, so the lack of assets alone swaps the banner.
    view->setMeeting(silent);
    EXPECT_EQ(visible<QWidget>(QStringLiteral("proofReadyBanner")), nullptr);
    EXPECT_EQ(noticeText(QStringLiteral("proofMissingAudioBanner")),
              QStringLiteral("No source audio was saved. Open Audio Devices, check microphone and "
                             "system-audio levels, then run another test capture."));
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("meeting-detail-proof-missing-audio")));
    click(QStringLiteral("openAudioDevicesButton"));
    // The fixture's navigation environment records the tab, so this covers the way from the button
    // through the environment to the host window.
    EXPECT_EQ(navigated, std::vector<MainWindowTab>{MainWindowTab::audioSources});
}

// A test capture whose tracks failed in the engine says why, with the fix,
// keeps the engine's words folded away, and never claims its proof is ready.
TEST_F(MeetingDetailViewTest, AFailedTestCaptureSaysWhyAndNeverClaimsItsProof) {
    showView();
    // Just a path inside the reason text; no such file is created.
    const QString modelFile = path(QStringLiteral("Models/ggml-small.bin"));
    const QString sentence =
        QStringLiteral("Dantrel couldn't transcribe either live meeting track.");
    MeetingCaptureRecord failed = test::meetingRecord(
        QStringLiteral("Test capture"), MeetingCaptureStatus::failed,
        sentence + QStringLiteral("\nFailed to load whisper model at: ") + modelFile);
    const QString microphone = path(QStringLiteral("mic.wav"));
    test::touchFile(microphone);
    failed.setAssets({test::asset(MeetingAssetKind::microphone, microphone)});
    view->setMeeting(failed);
    view->setTestCaptureProof(true);

    // The first line of the reason is kept and the engine's second line is reworded: "Failed to
    // load whisper model at:" with a path ending in ggml-small.bin becomes "The Small model could
    // not be loaded."
    EXPECT_EQ(noticeText(QStringLiteral("failureReasonWarning")),
              sentence + QStringLiteral(" The Small model could not be loaded."));
    auto* recovery = visible<QAbstractButton>(QStringLiteral("failureRecoveryButton"));
    ASSERT_NE(recovery, nullptr);
    EXPECT_EQ(recovery->text(), QStringLiteral("Open Dictation Settings"));
    // The proof flag is on and the microphone file exists, which is enough for the ready banner on
    // a ready meeting. Here the failed status has to hold it back.
    EXPECT_EQ(visible<QWidget>(QStringLiteral("proofReadyBanner")), nullptr);
    EXPECT_EQ(visible<QWidget>(QStringLiteral("failureTechnicalDetail")), nullptr);
    // findChild() also finds hidden widgets, so the detail is shown to exist although the lookup
    // above didn't see it.
    auto* technical = view->findChild<QLabel*>(QStringLiteral("failureTechnicalDetail"));
    ASSERT_NE(technical, nullptr);
    EXPECT_TRUE(technical->text().endsWith(modelFile));
    for (QLabel* label : view->findChildren<QLabel*>()) {
        // isVisibleTo(view) asks whether the label would show whenever the view does, so labels on
        // hidden pages or in folded parts are skipped. The rest must not leak the model path.
        if (label != technical && label->isVisibleTo(view)) {
            EXPECT_FALSE(label->text().contains(modelFile)) << label->objectName().toStdString();
        }
    }
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("meeting-detail-failed-engine")));
}

// Tab and search text belong to the view, not to the meeting, and survive a change of meeting. The
// proof flag is the exception: turning it on, or changing the meeting while it is on, goes back to
// the transcript with an empty search.
TEST_F(MeetingDetailViewTest, TabAndSearchCarryOverUnlessTheProofFlagTurnsOn) {
    showView();
    const MeetingCaptureRecord first = test::stagedMeetingRecord();
    MeetingCaptureRecord second = test::stagedMeetingRecord();
    second.title = QStringLiteral("Second sync");
    view->setMeeting(first);

    // Typing narrows the transcript cards at once.
    auto* search = visible<QLineEdit>(QStringLiteral("transcriptSearch"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    for (const QChar character : QStringLiteral("glossary")) {
        // QLineEdit inserts the text carried by the event, so the key code doesn't matter.
        // sendEvent() delivers directly to the field and returns after it is handled, so nothing
        // has to wait.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(search, &press);
    }
    EXPECT_EQ(view->searchText(), QStringLiteral("glossary"));
    // This count includes hidden widgets, so cards that don't match must be gone from the window,
    // not just hidden.
    EXPECT_EQ(window->findChildren<QWidget*>(QStringLiteral("transcriptCard")).size(), 1);
    // The same field all along: typing never rebuilds it.
    EXPECT_EQ(visible<QLineEdit>(QStringLiteral("transcriptSearch")), search);

    click(QStringLiteral("meetingTab_intelligence"));
    view->setMeeting(second);
    EXPECT_EQ(view->selectedTab(), MeetingDetailTab::intelligence);
    EXPECT_EQ(view->searchText(), QStringLiteral("glossary"));
    // The pointer was taken before the tab and meeting changed, so the field itself has to outlive
    // both.
    EXPECT_EQ(search->text(), QStringLiteral("glossary"));

    view->setTestCaptureProof(true);
    EXPECT_EQ(view->selectedTab(), MeetingDetailTab::transcript);
    EXPECT_EQ(view->searchText(), QString());
    // The field is checked apart from searchText(), since clearing the stored text alone would
    // leave old words on show.
    EXPECT_EQ(search->text(), QString());
    EXPECT_TRUE(visible<QAbstractButton>(QStringLiteral("meetingTab_transcript"))->isChecked());

    // While the flag stays on, another meeting resets again.
    view->setSelectedTab(MeetingDetailTab::summary);
    view->setSearchText(QStringLiteral("pricing"));
    view->setMeeting(first);
    EXPECT_EQ(view->selectedTab(), MeetingDetailTab::transcript);
    EXPECT_EQ(view->searchText(), QString());

    // Turning it off keeps what there is.
    view->setSelectedTab(MeetingDetailTab::summary);
    view->setTestCaptureProof(false);
    EXPECT_EQ(view->selectedTab(), MeetingDetailTab::summary);
}

// The starting tab is read from the process environment that the view gets when it is built, so
// each case needs a new view.
TEST_F(MeetingDetailViewTest, TheMeetingScreenshotSceneOpensOnTheSummary) {
    struct Case {
        QString scene;
        MeetingDetailTab tab;
    };
    // The blanks and the capital in " Meeting " require a match that trims and ignores case.
    const Case cases[] = {
        {QStringLiteral(" Meeting "), MeetingDetailTab::summary},
        {QStringLiteral("home"), MeetingDetailTab::transcript},
        {QString(), MeetingDetailTab::transcript},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene.toStdString());
        QProcessEnvironment process;
        // A null scene stands for a variable that isn't set at all, which differs from one set to
        // an empty value.
        if (!c.scene.isNull()) {
            process.insert(QStringLiteral("DANTREL_SCREENSHOT_SCENE"), c.scene);
        }
        // Replaces the window of the round before, and view then points at the new one.
        showView(environment(process));
        view->setMeeting(test::stagedMeetingRecord());
        EXPECT_EQ(view->selectedTab(), c.tab);
        // The button name is built from the raw value of the tab, so the picker is checked against
        // the same tab as selectedTab().
        EXPECT_TRUE(visible<QAbstractButton>(QStringLiteral("meetingTab_") + toRawValue(c.tab))
                        ->isChecked());
    }
}

// Checks the copied text and then the short-lived "Copied" label, with time moved by hand so that
// no real waiting is involved.
TEST_F(MeetingDetailViewTest, CopyPutsTheWholeMeetingOnTheClipboardAndSaysCopied) {
    showView();
    const MeetingCaptureRecord meeting = test::stagedMeetingRecord();
    view->setMeeting(meeting);
    // Built with the same fixed now that the fixture gives the view, so text that depends on the
    // current time comes out equal.
    const QString expected = MeetingTranscriptExportSupport::fullMeetingMarkdown(
        MeetingPresentationSupport::snapshot(meeting, test::meetingNow));
    EXPECT_EQ(
        visible<QAbstractButton>(QStringLiteral("copyMeetingButton"))->toolTip(),
        QStringLiteral("Copy the whole meeting \u2014 transcript, summary, and action items"));

    click(QStringLiteral("copyMeetingButton"));
    EXPECT_EQ(copied, QStringList{expected});
    // Makes sure the expected text really holds the action items, as equality alone would also
    // pass if both sides lacked them.
    EXPECT_TRUE(expected.contains(QStringLiteral("## Tracked Action Items")));
    EXPECT_EQ(buttonText(QStringLiteral("copyMeetingButton")), QStringLiteral("Copied"));
    // The second click comes at 1000 ms and must restart the countdown. At 2000 ms the label still
    // reads "Copied", although 1500 ms have passed since the first click; at 2500 ms, 1500 after
    // the second, it is back to "Copy Meeting".
    clock.advance(std::chrono::milliseconds(1000));
    click(QStringLiteral("copyMeetingButton"));
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(buttonText(QStringLiteral("copyMeetingButton")), QStringLiteral("Copied"));
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(buttonText(QStringLiteral("copyMeetingButton")), QStringLiteral("Copy Meeting"));
    EXPECT_EQ(copied.size(), 2);
}

// Follows a recommendation from the transcript artifact to the host, which gets the meeting and
// the recommendation together.
TEST_F(MeetingDetailViewTest, AReprocessRequestReachesTheHostWithTheMeeting) {
    showView();
    MeetingCaptureRecord imported =
        test::meetingRecord(QStringLiteral("Imported call"), MeetingCaptureStatus::ready);
    MeetingTranscriptArtifact artifact =
        test::transcript(QStringLiteral("Imported file"), QStringLiteral("Hello there."));
    const TranscriptionReprocessRecommendation recommendation =
        test::recommendation(QStringLiteral("speech-aware"), QStringLiteral("Speech-aware pass"),
                             QStringLiteral("Skips the long silences."));
    // Filled in before the artifact is put into the record below.
    artifact.reprocessRecommendations = {recommendation};
    imported.setTranscriptArtifacts({artifact});
    view->setMeeting(imported);

    // Without a host action the button still works, and nothing happens.
    auto* button = visible<QAbstractButton>(QStringLiteral("reprocessButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    button->click();

    std::vector<std::pair<QUuid, QString>> requests;
    view->setOnReprocessRecommendation(
        [&](const MeetingCaptureRecord& meeting, const TranscriptionReprocessRecommendation& r) {
            requests.emplace_back(meeting.id, r.id());
        });
    // Looks the button up again instead of using the earlier pointer, since setting the handler
    // may have rebuilt the page.
    click(QStringLiteral("reprocessButton"));
    // Exactly one request: the click made before there was a handler is not kept and delivered
    // later.
    EXPECT_EQ(requests, (std::vector<std::pair<QUuid, QString>>{
                            {imported.id, QStringLiteral("speech-aware")}}));
}

} // namespace
} // namespace velmora
