/*
 * Puts the live-capture control card in a window over a real session with a scripted backend, and
 * checks how the card follows the session, the draft, the preferences and the permissions. A test
 * sets the permission answers, calls show(), which creates the session and the permissions manager
 * on first use, and then moves the session or the manual clock on. After a change that shows or
 * hides parts, it lays the window out again before reading visibility or geometry. The window has
 * to go before the session, because the card is built on references to it.
 */
#include "MeetingLiveCaptureCardsFixture.h"
#include "MeetingsTestSupport.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/RunTask.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Views/AudioSources/AudioChannelMeterView.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureAudioSourcesRow.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureControlCard.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureLevelMeters.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureSourceCard.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureStatusLine.h"
#include "Velmora/Views/Meetings/MeetingsAvailabilityBadge.h"
#include "Velmora/Views/RecordingPill/RecordingPillSpinner.h"
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora {
namespace {

// Expected in both idle cases. The label holds this text although it is hidden in idle, so its
// text and its visibility are checked separately.
const QString idleDetail = QStringLiteral(
    "Start with a 20-30 second test capture before a real meeting so Dantrel can prove playback, "
    "meters, and a local transcript in under 2 minutes.");

// Adds the card, its window and two records to the shared fixture: the tabs navigated to and the
// presses of the primary button.
class MeetingLiveCaptureControlCardTests : public test::MeetingLiveCaptureCardsFixture {
protected:
    void TearDown() override {
        // The card refers to the session and the permissions manager, which the base class drops
        // in its own TearDown. Deleting the window first deletes the card while both still exist.
        window.reset();
        MeetingLiveCaptureCardsFixture::TearDown();
    }

    // The card in a window that records where it navigates.
    MeetingLiveCaptureControlCard& show(int width = 720) {
        window = std::make_unique<QWidget>();
        // Installed on the window before the card is made, so the environment is already in place
        // when the card is built inside it.
        NavigationEnvironment::install(
            *window,
            NavigationEnvironment{[this](MainWindowTab tab) { navigated.push_back(tab); }, {}});
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The first show() after a restart creates the session and the permissions manager here.
        // Permission answers have to be set before this, or be followed by a sync. The window owns
        // the card, so the pointer is good only while that window lives.
        card = new MeetingLiveCaptureControlCard(session(), permissions(), draft, preferences,
                                                 clock_, window.get());
        layout->addWidget(card);
        // The fixture just counts the request and starts or stops nothing, so a press can be
        // checked without its handler moving the session. The connection ends with the card, its
        // sender.
        QObject::connect(card, &MeetingLiveCaptureControlCard::startOrStopRequested,
                         [this] { ++primaryPresses; });
        test::showAtWidth(*window, width);
        return *card;
    }
    // Lays the window out again at its present width, for use after a change of state has shown or
    // hidden parts of the card.
    void relayout() { test::showAtWidth(*window, window->width()); }

    template <typename Widget>
    Widget& part(const QString& name) const {
        // The name and type have to match a descendant of the card, since the result is
        // dereferenced at once. Hidden parts are found as well, which lets the tests check that
        // they are hidden.
        return *card->findChild<Widget*>(name);
    }
    const MeetingLiveCaptureStatusLine& statusLine() const {
        return part<MeetingLiveCaptureStatusLine>(QStringLiteral("liveCaptureStatusLine"));
    }
    QPushButton& openAudioDevices() const {
        return part<QPushButton>(QStringLiteral("openAudioDevicesButton"));
    }

    std::unique_ptr<QWidget> window;
    MeetingLiveCaptureControlCard* card = nullptr;
    std::vector<MainWindowTab> navigated;
    int primaryPresses = 0;
};

TEST_F(MeetingLiveCaptureControlCardTests, EachPhaseShowsItsDetailBadgeButtonAndSpinner) {
    using Kind = MeetingLiveCaptureStatusLine::Kind;
    // The microphone alone is named, because the blocked case denies that permission and leaves
    // screen capture granted.
    const QString blocked =
        QStringLiteral("Live meetings need Microphone before capture can start.");
    // One row per look of the card. Idle has two rows, since the phase alone does not settle the
    // badge, the button and the status line; the permissions have a say too.
    const struct {
        const char* name;
        // Gets the session there from idle with both permissions granted.
        std::function<void()> reach;
        MeetingLiveCapturePhase phase;
        QString detail;
        QString badge;
        QColor badgeTint;
        QString button;
        bool buttonEnabled;
        bool editable;
        bool spinner;
        Kind status;
    } cases[] = {
        {"idle-ready", [] {}, MeetingLiveCapturePhase::idle, idleDetail,
         QStringLiteral("Ready to start"), VLColor::success(), QStringLiteral("Start live capture"),
         true, true, false, Kind::none},
        {"idle-blocked",
         [this] {
             // The manager has already read the granted answers when the card was shown, so a
             // changed answer counts only after syncAll().
             system->microphone = MicrophoneAuthorization::denied;
             permissions().syncAll();
         },
         MeetingLiveCapturePhase::idle, idleDetail, QStringLiteral("Not startable yet"),
         VLColor::warning(), QStringLiteral("Start live capture"), false, true, false,
         Kind::readiness},
        {"starting",
         [this] {
             // With a gate in place before the start, the backend holds the task half-way and the
             // session stays in the starting phase while the card is examined.
             backend->startGate.emplace();
             startMeeting();
         },
         MeetingLiveCapturePhase::starting,
         QStringLiteral("Preparing the live capture session and reserving separate source assets."),
         QStringLiteral("Starting"), VLColor::processingBlue(),
         QStringLiteral("Start live capture"), false, false, true, Kind::none},
        {"capturing", [this] { startMeeting(); }, MeetingLiveCapturePhase::capturing,
         QStringLiteral("Live capture is active. Stop when you want Dantrel to hand the raw assets "
                        "to the next transcription stage."),
         QStringLiteral("Capturing"), VLColor::processingBlue(),
         QStringLiteral("Stop live capture"), true, false, false, Kind::none},
        {"stopping",
         [this] {
             // No start gate is set here, so the capture gets under way first; the stop gate then
             // holds the stop half-way.
             startMeeting();
             backend->stopGate.emplace();
             stopMeeting();
         },
         MeetingLiveCapturePhase::stopping,
         QStringLiteral("Stopping capture and finalizing the raw source assets."),
         QStringLiteral("Stopping"), VLColor::processingBlue(), QStringLiteral("Stop live capture"),
         false, false, true, Kind::none},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        window.reset();
        // Order matters in this set-up: the window goes before the session it uses, the session
        // before its backend is replaced, and both the new backend and the granted answers are in
        // place before show() builds a session on them.
        restart();
        // A new backend carries over no gates from the case before. The session takes its backend
        // when it is created, so a later swap would not reach it.
        backend = std::make_shared<test::ScriptedLiveCaptureBackend>();
        grantBoth();
        show();
        // Runs after show(), so the card has to follow the change while it is on screen and cannot
        // simply read the phase when it is built.
        testCase.reach();
        // Makes sure the case got where it meant to; otherwise the checks below would describe
        // another phase.
        ASSERT_EQ(session().phase(), testCase.phase);
        relayout();

        EXPECT_EQ(part<VLLabel>(QStringLiteral("controlTitle")).text(),
                  QStringLiteral("Live capture"));
        EXPECT_EQ(part<VLLabel>(QStringLiteral("controlDetail")).text(), testCase.detail);
        // In idle the preparation card beside it says the plan; the detail
        // speaks only once a capture is under way.
        const bool idle = testCase.phase == MeetingLiveCapturePhase::idle;
        EXPECT_EQ(part<VLLabel>(QStringLiteral("controlDetail")).isVisible(), !idle);
        EXPECT_EQ(part<VLLabel>(QStringLiteral("liveCaptureElapsed")).isVisible(),
                  testCase.phase == MeetingLiveCapturePhase::capturing);
        const auto& badge = part<MeetingsAvailabilityBadge>(QStringLiteral("controlBadge"));
        EXPECT_EQ(badge.title(), testCase.badge);
        EXPECT_EQ(badge.tint(), testCase.badgeTint);
        const auto& primary = part<QPushButton>(QStringLiteral("liveCapturePrimaryButton"));
        EXPECT_EQ(primary.text(), testCase.button);
        EXPECT_EQ(primary.isEnabled(), testCase.buttonEnabled);
        EXPECT_EQ(part<QLineEdit>(QStringLiteral("meetingTitleField")).isEnabled(),
                  testCase.editable);
        EXPECT_EQ(part<QComboBox>(QStringLiteral("templatePicker")).isEnabled(), testCase.editable);
        // The sources are locked together with the title and the template: they can be changed in
        // idle and in no other phase. The tooltip gives the matching reason.
        EXPECT_EQ(openAudioDevices().isEnabled(), testCase.editable);
        EXPECT_EQ(openAudioDevices().toolTip(),
                  testCase.editable
                      ? QStringLiteral("Open Audio Devices before starting live capture")
                      : QStringLiteral("Stop live capture before changing sources"));
        EXPECT_EQ(part<RecordingPillSpinner>(QStringLiteral("liveCaptureSpinner")).isVisible(),
                  testCase.spinner);
        EXPECT_EQ(statusLine().kind(), testCase.status);
        // The line takes part in the layout just when it has something to say.
        EXPECT_EQ(statusLine().isVisible(), testCase.status != Kind::none);
        if (testCase.status == Kind::readiness) {
            EXPECT_EQ(statusLine().label().text(), blocked);
            EXPECT_EQ(statusLine().label().symbol(), QStringLiteral("info.circle.fill"));
            EXPECT_EQ(statusLine().label().color(), VLColor::textSecondary());
        }

        // Reset for each case, because the fixture's counter runs on through the whole table.
        primaryPresses = 0;
        if (primary.isEnabled()) {
            part<QPushButton>(QStringLiteral("liveCapturePrimaryButton")).click();
        }
        // A disabled button is not clicked, so zero is expected for the blocked, starting and
        // stopping cases, and one for ready and capturing.
        EXPECT_EQ(primaryPresses, testCase.buttonEnabled ? 1 : 0);

        for (const int width : {640, 900}) {
            test::showAtWidth(*window, width);
            // The detail label is hidden in idle, so its wrapping is not examined there.
            if (!idle) {
                test::expectWrapsFully(part<VLLabel>(QStringLiteral("controlDetail")));
            }
            dantrel::test::saveScreenshot(*card,
                                          QStringLiteral("MeetingLiveCaptureControlCard-%1-%2")
                                              .arg(QString::fromUtf8(testCase.name))
                                              .arg(width));
        }
        // Releases a start or stop still waiting at its gate before the next round drops the
        // session it belongs to.
        if (backend->startGate) {
            backend->startGate->open();
        }
        if (backend->stopGate) {
            backend->stopGate->open();
        }
    }
}

// An error with text wins whatever the phase. An error that is an empty string counts as no error.
// The readiness message appears in idle alone, so the third and fourth rows differ in nothing but
// the idle flag and give readiness and nothing.
TEST_F(MeetingLiveCaptureControlCardTests, TheStatusLineShowsOneMessageByItsRules) {
    using Kind = MeetingLiveCaptureStatusLine::Kind;
    const QString error = QStringLiteral("The audio server stopped the capture.");
    const QString readiness =
        QStringLiteral("Live meetings need Microphone before capture can start.");
    const struct {
        std::optional<QString> error;
        std::optional<QString> readiness;
        bool idle;
        Kind kind;
        QString text;
    } cases[] = {
        {error, readiness, true, Kind::error, error},
        {error, std::nullopt, false, Kind::error, error},
        {QString(), readiness, true, Kind::readiness, readiness},
        {QString(), readiness, false, Kind::none, QString()},
        {std::nullopt, std::nullopt, true, Kind::none, QString()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        MeetingLiveCaptureStatusLine line;
        line.present(testCase.error, testCase.readiness, testCase.idle);
        EXPECT_EQ(line.kind(), testCase.kind);
        EXPECT_EQ(line.isHidden(), testCase.kind == Kind::none);
        // A hidden line has no text, symbol or colour worth comparing.
        if (testCase.kind == Kind::none) {
            continue;
        }
        EXPECT_EQ(line.label().text(), testCase.text);
        const bool isError = testCase.kind == Kind::error;
        EXPECT_EQ(line.label().symbol(), isError ? QStringLiteral("exclamationmark.triangle.fill")
                                                 : QStringLiteral("info.circle.fill"));
        EXPECT_EQ(line.label().color(), isError ? VLColor::warning() : VLColor::textSecondary());
    }
}

TEST_F(MeetingLiveCaptureControlCardTests, AFailedStartShowsTheSessionMessageAndDropsTheFocus) {
    // The keyboard focus is the display's: tests side by side would take it.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        // Without a display of its own, this process checks nothing further in this test.
        return;
    }
    grantBoth();
    // Set before the session starts; the backend then refuses the capture.
    backend->startFailure = "The audio server refused the capture.";
    show();
    window->activateWindow();
    // Activation is granted by the window system some time after the request, and a field has no
    // focus in Qt until its window is active. Waiting here keeps the focus check below from
    // depending on timing.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([this] { return window->isActiveWindow(); }));
    auto& field = part<QLineEdit>(QStringLiteral("meetingTitleField"));
    // The focus is asked for through the draft, not the field, which checks that the card passes
    // the draft's flag on to the widget.
    draft.setLiveMeetingTitleFocused(true);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&field] { return field.hasFocus(); }));
    QTest::keyClicks(&field, QStringLiteral("Quarterly review"));
    EXPECT_EQ(draft.liveMeetingTitle(), QStringLiteral("Quarterly review"));

    // What the workspace does when the start fails.
    try {
        // Runs the start to its end and rethrows its exception here. begin() would not do, as it
        // keeps the task without looking at its result.
        dantrel::test::runTask(
            session().start(draft.liveMeetingTitle(), draft.selectedTemplateID()));
        // Reached when nothing was thrown; without it a start that succeeds would slip past the
        // catch.
        ADD_FAILURE() << "the start did not fail";
    } catch (const std::exception&) {
        draft.setLiveMeetingTitleFocused(false);
    }
    QCoreApplication::processEvents();
    relayout();
    ASSERT_TRUE(session().lastErrorMessage().has_value());
    EXPECT_EQ(statusLine().kind(), MeetingLiveCaptureStatusLine::Kind::error);
    // Compared with the session's own message, not the backend's words, because the session
    // decides what the user is told.
    EXPECT_EQ(statusLine().label().text(), *session().lastErrorMessage());
    EXPECT_TRUE(statusLine().isVisible());
    EXPECT_FALSE(field.hasFocus());
    EXPECT_FALSE(draft.liveMeetingTitleFocused());
    // The typed title outlives the failure, so the user can try again without entering it a second
    // time.
    EXPECT_EQ(field.text(), QStringLiteral("Quarterly review"));
    EXPECT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    dantrel::test::saveScreenshot(*card,
                                  QStringLiteral("MeetingLiveCaptureControlCard-start-failed"));
}

// Changes go in from each side and are read on the other: typing and choosing reach the draft, and
// setting the draft reaches the field and the picker.
TEST_F(MeetingLiveCaptureControlCardTests, TitleAndTemplateAreTheDraftsBothWays) {
    grantBoth();
    show();
    auto& field = part<QLineEdit>(QStringLiteral("meetingTitleField"));
    auto& picker = part<QComboBox>(QStringLiteral("templatePicker"));
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_EQ(field.placeholderText(), QStringLiteral("Weekly sync"));
    // The width belongs to the widget around the picker, so it is read from the parent.
    EXPECT_EQ(picker.parentWidget()->width(), 160);

    const QList<MeetingTemplate>& templates = BuiltInMeetingTemplates::all();
    ASSERT_EQ(picker.count(), templates.size());
    for (int index = 0; index < picker.count(); ++index) {
        EXPECT_EQ(picker.itemText(index), templates.at(index).name);
        // Each entry carries the template's id as its data, which identifies a template
        // independently of its name or position.
        EXPECT_EQ(picker.itemData(index).toUuid(), templates.at(index).id);
        EXPECT_FALSE(picker.itemIcon(index).isNull()) << templates.at(index).icon.toStdString();
    }
    EXPECT_EQ(picker.currentText(), QStringLiteral("General"));

    QTest::keyClicks(&field, QStringLiteral("Standup"));
    EXPECT_EQ(draft.liveMeetingTitle(), QStringLiteral("Standup"));
    draft.setLiveMeetingTitle(QStringLiteral("Client call"));
    EXPECT_EQ(field.text(), QStringLiteral("Client call"));

    picker.setCurrentIndex(2);
    // Setting the index from code does not make a combo box emit activated(), which Qt keeps for a
    // choice by the user. The test emits it by hand to stand for that choice; index 2 is the
    // stand-up template.
    Q_EMIT picker.activated(2);
    EXPECT_EQ(draft.selectedTemplateID(), BuiltInMeetingTemplates::standup().id);
    draft.setSelectedTemplateID(BuiltInMeetingTemplates::brainstorm().id);
    // The other direction: the draft's id is turned back into the matching entry of the picker.
    EXPECT_EQ(picker.currentText(), QStringLiteral("Brainstorm"));

    const QStringList titles{QStringLiteral("Microphone"), QStringLiteral("Remote/System"),
                             QStringLiteral("After capture")};
    const QStringList details{
        QStringLiteral("Your voice stays on its own raw track."),
        QStringLiteral("Meeting audio stays separate from your microphone."),
        QStringLiteral("Dantrel turns those source files into one meeting transcript, summary, and "
                       "action list.")};
    QList<MeetingLiveCaptureSourceCard*> sources =
        card->findChildren<MeetingLiveCaptureSourceCard*>();
    // Sorted by position on screen, since the object tree need not list the cards from left to
    // right. The expected titles and details are in that visual order.
    std::sort(sources.begin(), sources.end(),
              [](const QWidget* left, const QWidget* right) { return left->x() < right->x(); });
    ASSERT_EQ(sources.size(), 3);
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(sources.at(index)->title(), titles.at(index));
        EXPECT_EQ(sources.at(index)->detail(), details.at(index));
        // The texts differ in length, yet the cards have to share one height.
        EXPECT_EQ(sources.at(index)->height(), sources.first()->height());
    }
}

// The row is shown first and the preferences change afterwards, so this checks that the row keeps
// up with them, not just that it reads them once.
TEST_F(MeetingLiveCaptureControlCardTests, TheAudioSourcesRowNamesTheStoredMicrophone) {
    grantBoth();
    show();
    const auto& row =
        part<MeetingLiveCaptureAudioSourcesRow>(QStringLiteral("liveCaptureAudioSourcesRow"));
    EXPECT_EQ(row.microphoneText(), QStringLiteral("Microphone: System Default"));
    EXPECT_EQ(part<VLLabel>(QStringLiteral("audioDevicesGuidance")).text(),
              MeetingLiveCaptureAudioSourcesRow::guidance);

    AudioSourceConfiguration stored =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::meetingMicrophone);
    // The last value is the name that turns up in the row.
    stored.source = AudioSourceIdentity{7, QStringLiteral("source.7"), std::nullopt,
                                        QStringLiteral("Desk USB mic")};
    preferences.setAudioSourceConfiguration(stored, AudioCaptureIntent::meetingMicrophone);
    // Another purpose's source is not the meeting microphone.
    AudioSourceConfiguration dictation =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
    dictation.source =
        AudioSourceIdentity{3, std::nullopt, std::nullopt, QStringLiteral("Headset")};
    // Stored after the microphone, so a row that took the latest change of any kind would now read
    // "Headset".
    preferences.setAudioSourceConfiguration(dictation, AudioCaptureIntent::dictation);
    QCoreApplication::processEvents();
    EXPECT_EQ(row.microphoneText(), QStringLiteral("Microphone: Desk USB mic"));

    openAudioDevices().click();
    // One click gives exactly one navigation, to the audio sources tab. It goes through the
    // environment installed on the window.
    EXPECT_EQ(navigated, std::vector<MainWindowTab>{MainWindowTab::audioSources});
    dantrel::test::saveScreenshot(*card,
                                  QStringLiteral("MeetingLiveCaptureControlCard-stored-mic"));
}

TEST_F(MeetingLiveCaptureControlCardTests, WhileCapturingAMeterPerSourceFollowsTheLevels) {
    grantBoth();
    // The backend's levels feed the meters through the session. The second source is present but
    // silent, which is different from being absent: it still gets a meter.
    backend->levelsValue = {.microphone = MeetingLiveSourceLevel{.rms = 0.2F, .peak = 0.6F},
                            .systemAudio = MeetingLiveSourceLevel{}};
    show();
    const auto& meters =
        part<MeetingLiveCaptureLevelMeters>(QStringLiteral("liveCaptureLevelMeters"));
    // Levels are already available, but before a capture starts the meters stay hidden.
    EXPECT_FALSE(meters.isVisible());

    // What each meter shows: its name, the state word and the bar.
    const auto expectMeter = [](const AudioChannelMeterView& meter, const QString& title,
                                const QString& word, int bar) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_TRUE(meter.isVisible());
        EXPECT_EQ(meter.findChild<VLLabel*>(QStringLiteral("meterInputLabel"))->text(), title);
        EXPECT_EQ(meter.findChild<VLLabel*>(QStringLiteral("meterStateLabel"))->text(), word);
        const auto* level = meter.findChild<QProgressBar*>(QStringLiteral("meterBar"));
        EXPECT_EQ(level->value(), bar);
        EXPECT_EQ(level->accessibleName(), title + QStringLiteral(" level"));
    };
    startMeeting();
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::capturing);
    relayout();
    EXPECT_TRUE(meters.isVisible());
    // The bar shows the peak in thousandths, not the rms: a peak of 0.6 gives 600, where the rms
    // of 0.2 would give 200. A source with default levels reads SILENT at 0.
    expectMeter(meters.microphone(), QStringLiteral("Microphone"), QStringLiteral("ACTIVE"), 600);
    expectMeter(meters.systemAudio(), QStringLiteral("Remote/System"), QStringLiteral("SILENT"), 0);
    for (const int width : {640, 900}) {
        test::showAtWidth(*window, width);
        for (const QWidget* meter : {static_cast<const QWidget*>(&meters.microphone()),
                                     static_cast<const QWidget*>(&meters.systemAudio())}) {
            // Maps the meter into the card's coordinates and requires its whole rectangle to fit,
            // so a narrow card may not cut a meter off.
            EXPECT_TRUE(card->rect().contains(QRect(meter->mapTo(card, QPoint()), meter->size())));
        }
        dantrel::test::saveScreenshot(
            *card, QStringLiteral("MeetingLiveCaptureControlCard-meters-%1").arg(width));
    }

    // The meters read the session again a tenth of a second later.
    backend->levelsValue = {.microphone = MeetingLiveSourceLevel{.rms = 0.4F, .peak = 1.0F},
                            .systemAudio = MeetingLiveSourceLevel{.rms = 0.1F, .peak = 0.35F}};
    // Half an interval is too short for a refresh: the backend already reports a peak of 1.0, but
    // the bar still stands at 600.
    clock_.advance(MeetingLiveCaptureControlCard::levelRefreshInterval / 2);
    expectMeter(meters.microphone(), QStringLiteral("Microphone"), QStringLiteral("ACTIVE"), 600);
    // The second half completes the interval, and the new levels arrive together: a peak of 1.0
    // turns the word to CLIPPING with the bar at 1000, while 0.35 gives ACTIVE at 350.
    clock_.advance(MeetingLiveCaptureControlCard::levelRefreshInterval / 2);
    expectMeter(meters.microphone(), QStringLiteral("Microphone"), QStringLiteral("CLIPPING"),
                1000);
    expectMeter(meters.systemAudio(), QStringLiteral("Remote/System"), QStringLiteral("ACTIVE"),
                350);
    dantrel::test::saveScreenshot(*card,
                                  QStringLiteral("MeetingLiveCaptureControlCard-meters-loud"));

    // A source the capture does not record has no meter.
    backend->levelsValue.systemAudio.reset();
    clock_.advance(MeetingLiveCaptureControlCard::levelRefreshInterval);
    EXPECT_TRUE(meters.microphone().isVisible());
    EXPECT_FALSE(meters.systemAudio().isVisible());

    // Once stopped, the meters go and stay gone.
    dantrel::test::runTask(session().stop());
    relayout();
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    EXPECT_FALSE(meters.isVisible());
    // A refresh still scheduled after the stop would have three intervals in which to bring the
    // meters back.
    clock_.advance(MeetingLiveCaptureControlCard::levelRefreshInterval * 3);
    EXPECT_FALSE(meters.isVisible());
    dantrel::test::saveScreenshot(*card, QStringLiteral("MeetingLiveCaptureControlCard-stopped"));
}

} // namespace
} // namespace velmora
