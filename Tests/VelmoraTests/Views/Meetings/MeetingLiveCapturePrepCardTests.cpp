/*
 * Exercises the card that tells the user whether live meeting capture can run, by building it on a
 * fake system, backend, store and clock and reading back its visible texts, tints and buttons. The
 * usual path is to set up state, build the card with show(), cause a change through a button, the
 * session, the store or the clock, let Qt deliver pending events, then compare the child widgets,
 * which are found by object name. State set before show() is what the new card starts from; later
 * changes need processEvents(), a clock advance or refresh() before they can be checked. The cases
 * cover permissions, the distribution channel, the phases of a running capture, the outcome of a
 * test capture and an engine that cannot transcribe.
 */
#include "MeetingLiveCaptureCardsFixture.h"
#include "MeetingsTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Views/Meetings/Detail/MeetingNotice.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingFirstValueChecklist.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCapturePrepCard.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingPermissionStatusRow.h"
#include "Velmora/Views/Meetings/MeetingsAvailabilityBadge.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Presentation = MeetingLiveCapturePrepCard::StatusPresentation;

// Owns the card under test on top of the shared fixture. GoogleTest builds a fresh fixture object
// for each test, so the counter, the verdict and the card do not carry over from one test to the
// next, though they do carry over between loop rounds inside a test.
class MeetingLiveCapturePrepCardTests : public test::MeetingLiveCaptureCardsFixture {
protected:
    // The card was built on the base fixture's session, permissions, store and clock, so it has to
    // be destroyed before the base class tears those down. Left to the member's destructor, it
    // would outlive the base TearDown().
    void TearDown() override {
        card.reset();
        MeetingLiveCaptureCardsFixture::TearDown();
    }

    // Builds a new card and shows it at the given width. A second call replaces the earlier card,
    // so references and widget pointers taken from that one dangle afterwards. The defaults,
    // direct distribution and 300 pixels, are what most tests use.
    MeetingLiveCapturePrepCard&
    show(AppDistributionChannel channel = AppDistributionChannel::direct, int width = 300) {
        // The engine verdict goes in as a callback that reads the member when it is called, so a
        // test can change engineVerdict later and have the same card pick it up on refresh().
        card = std::make_unique<MeetingLiveCapturePrepCard>(
            session(), permissions(), *store_, [this] { return engineVerdict; }, clock_, channel);
        // The card is the sender, so this connection ends with it and a replaced card can no
        // longer raise the counter.
        QObject::connect(card.get(), &MeetingLiveCapturePrepCard::startTestCaptureRequested,
                         [this] { ++testCaptureRequests; });
        test::showAtWidth(*card, width);
        return *card;
    }
    // Lays the card out again at its present width. Tests call it after a notice appears or its
    // text changes, before they look at it or take a screenshot.
    void relayout() { test::showAtWidth(*card, card->width()); }

    // Dereferences the lookup without a check, so the name must belong to a row that exists in the
    // card; a wrong name crashes the test instead of failing an expectation.
    MeetingPermissionStatusRow& row(const QString& name) const {
        return *card->findChild<MeetingPermissionStatusRow*>(name);
    }
    // The texts of the action row's buttons that show, in order.
    QStringList buttons() const {
        QStringList texts;
        // The order of the result comes from this list, not from positions on screen. Expected
        // lists therefore name the test capture button first, then the microphone button, then the
        // one for system audio.
        for (const QString& name : {QStringLiteral("startTestCaptureButton"),
                                    QStringLiteral("microphonePermissionButton"),
                                    QStringLiteral("screenRecordingPermissionButton")}) {
            if (const auto* button = shown<QPushButton>(*card, name)) {
                texts << button->text();
            }
        }
        return texts;
    }
    // Finds the button whether or not it is visible, unlike buttons(), so it can also check the
    // enabled state or tooltip of one that is hidden. The button must exist.
    QPushButton& button(const QString& name) const { return *card->findChild<QPushButton*>(name); }
    // Clicks and then drains the event loop, so that work the click has queued is done before the
    // caller's next expectation.
    void press(const QString& name) {
        button(name).click();
        QCoreApplication::processEvents();
    }
    // Looks the badge up afresh on each call, so the result belongs to the current card even after
    // show() has replaced it.
    const MeetingsAvailabilityBadge& badge() const {
        return *card->findChild<MeetingsAvailabilityBadge*>(QStringLiteral("readinessBadge"));
    }
    // Returns the text even while the headline is hidden, as it is during a capture; use shown()
    // to test visibility.
    QString headline() const {
        return card->findChild<VLLabel*>(QStringLiteral("readinessHeadline"))->text();
    }

    std::unique_ptr<MeetingLiveCapturePrepCard> card;
    // Counts requests from any card the test has shown; show() does not set it back to zero.
    int testCaptureRequests = 0;
    // The default value counts as an engine that can transcribe, so tests that leave it alone see
    // a readiness that depends on permissions, channel and session.
    DictationEngineReadiness engineVerdict{};
};

// Checks the mapping by itself, without building a card. Denied and restricted share the warning
// tone but keep different labels, while a permission not yet requested gets the accent tone, since
// nothing has been refused.
TEST_F(MeetingLiveCapturePrepCardTests, EachPermissionStatusHasItsLabelAndTone) {
    EXPECT_EQ(MeetingLiveCapturePrepCard::permissionStatusPresentation(PermissionStatus::granted),
              (Presentation{QStringLiteral("Granted"), MeetingsWorkspaceTone::success}));
    EXPECT_EQ(MeetingLiveCapturePrepCard::permissionStatusPresentation(PermissionStatus::denied),
              (Presentation{QStringLiteral("Needs settings"), MeetingsWorkspaceTone::warning}));
    EXPECT_EQ(
        MeetingLiveCapturePrepCard::permissionStatusPresentation(PermissionStatus::notDetermined),
        (Presentation{QStringLiteral("Not requested"), MeetingsWorkspaceTone::accent}));
    EXPECT_EQ(
        MeetingLiveCapturePrepCard::permissionStatusPresentation(PermissionStatus::restricted),
        (Presentation{QStringLiteral("Restricted"), MeetingsWorkspaceTone::warning}));
}

// Walks a table of permission states, each with a new card. Live capture counts as ready when both
// permissions are granted; one missing permission is enough to turn the headline to "Prepare live
// capture", the badge to "Import anytime" and the start button off. File import stays "Ready" in
// each case.
TEST_F(MeetingLiveCapturePrepCardTests, ReadinessRowsAndButtonsFollowThePermissions) {
    // Each row pairs the system state to set up with what the card must then show. For example, a
    // microphone not yet asked for with system audio denied gives "Allow microphone" beside "Sound
    // settings": the first can still prompt, the second can only lead to the settings.
    const struct {
        const char* name;
        MicrophoneAuthorization microphone;
        // System audio: granted, or asked for before (denied), or never
        // asked for (not requested).
        bool screenGranted;
        bool screenAsked;
        QString headline;
        QString badge;
        QColor badgeTint;
        QString microphoneLabel;
        QColor microphoneTint;
        QString screenLabel;
        QStringList buttons;
        bool startEnabled;
    } cases[] = {
        {"ready", MicrophoneAuthorization::authorized, true, false,
         QStringLiteral("Live capture is ready"), QStringLiteral("Live capture ready"),
         VLColor::success(), QStringLiteral("Granted"), VLColor::success(),
         QStringLiteral("Granted"), QStringList{QStringLiteral("Start test capture")}, true},
        {"microphone-unasked-screen-denied", MicrophoneAuthorization::notDetermined, false, true,
         QStringLiteral("Prepare live capture"), QStringLiteral("Import anytime"),
         VLColor::accent(), QStringLiteral("Not requested"), VLColor::accent(),
         QStringLiteral("Needs settings"),
         QStringList{QStringLiteral("Start test capture"), QStringLiteral("Allow microphone"),
                     QStringLiteral("Sound settings")},
         false},
        {"microphone-denied-screen-unasked", MicrophoneAuthorization::denied, false, false,
         QStringLiteral("Prepare live capture"), QStringLiteral("Import anytime"),
         VLColor::accent(), QStringLiteral("Needs settings"), VLColor::warning(),
         QStringLiteral("Not requested"),
         QStringList{QStringLiteral("Start test capture"), QStringLiteral("Microphone settings"),
                     QStringLiteral("Allow system audio")},
         false},
        {"microphone-restricted", MicrophoneAuthorization::restricted, true, false,
         QStringLiteral("Prepare live capture"), QStringLiteral("Import anytime"),
         VLColor::accent(), QStringLiteral("Restricted"), VLColor::warning(),
         QStringLiteral("Granted"),
         QStringList{QStringLiteral("Start test capture"), QStringLiteral("Microphone settings")},
         false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The previous round's card goes before restart(), because it was built on the fixture's
        // objects from that round.
        card.reset();
        restart();
        system->microphone = testCase.microphone;
        system->screenCapture = testCase.screenGranted;
        // A missing screen capture grant alone does not tell a refusal from a request never made;
        // this stored flag does. With no grant, true gives "Needs settings" and false gives "Not
        // requested". With a grant the flag does not matter: the "ready" case leaves it false and
        // still expects "Granted".
        defaults->setBoolean(QString(PermissionsManager::Keys::requestedScreenRecordingPermission),
                             testCase.screenAsked);
        show();

        EXPECT_EQ(headline(), testCase.headline);
        EXPECT_EQ(badge().title(), testCase.badge);
        EXPECT_EQ(badge().tint(), testCase.badgeTint);
        EXPECT_EQ(row(QStringLiteral("fileImportRow")).statusLabel(), QStringLiteral("Ready"));
        EXPECT_EQ(row(QStringLiteral("fileImportRow")).tint(), VLColor::success());
        EXPECT_EQ(row(QStringLiteral("microphoneRow")).statusLabel(), testCase.microphoneLabel);
        EXPECT_EQ(row(QStringLiteral("microphoneRow")).tint(), testCase.microphoneTint);
        EXPECT_EQ(row(QStringLiteral("screenRecordingRow")).statusLabel(), testCase.screenLabel);
        EXPECT_EQ(buttons(), testCase.buttons);
        // Only a capture that could start now may be tested.
        EXPECT_EQ(button(QStringLiteral("startTestCaptureButton")).isEnabled(),
                  testCase.startEnabled);
        // The tooltip is the same whether the button is enabled or not, so it is checked in each
        // case.
        EXPECT_EQ(button(QStringLiteral("startTestCaptureButton")).toolTip(),
                  QStringLiteral("Run a 30-second meeting capture proof before a real call"));
        EXPECT_NE(card->findChild<MeetingFirstValueChecklist*>(), nullptr);
        EXPECT_TRUE(shown<MeetingNotice>(*card, QStringLiteral("testCaptureNotice")) == nullptr);
        // Checks wrapping at a narrow and a wide size, as the detail text differs with the state.
        // The file name carries both case and width, for example
        // MeetingLiveCapturePrepCard-ready-300.
        for (const int width : {300, 640}) {
            test::showAtWidth(*card, width);
            test::expectWrapsFully(*card->findChild<VLLabel*>(QStringLiteral("readinessDetail")));
            dantrel::test::saveScreenshot(*card, QStringLiteral("MeetingLiveCapturePrepCard-%1-%2")
                                                     .arg(QString::fromUtf8(testCase.name))
                                                     .arg(width));
        }
    }
}

// Both permissions are granted first, so the import-only state can come from nothing but the
// distribution channel. The screen recording row says "Not in this build" despite the grant.
TEST_F(MeetingLiveCapturePrepCardTests, WithoutLiveCaptureOnlyImportIsOffered) {
    grantBoth();
    show(AppDistributionChannel::appStore);
    EXPECT_EQ(headline(), QStringLiteral("Import meetings today"));
    EXPECT_EQ(badge().title(), QStringLiteral("Import anytime"));
    EXPECT_EQ(badge().tint(), VLColor::accent());
    EXPECT_EQ(row(QStringLiteral("screenRecordingRow")).statusLabel(),
              QStringLiteral("Not in this build"));
    EXPECT_EQ(row(QStringLiteral("screenRecordingRow")).tint(), VLColor::warning());
    // findChild also returns hidden widgets, so a null result means that the action row was never
    // created, not that it is merely invisible. The same holds for the empty list of buttons
    // below.
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("prepActionRow")), nullptr);
    EXPECT_TRUE(card->findChildren<QPushButton*>().isEmpty());
    dantrel::test::saveScreenshot(*card, QStringLiteral("MeetingLiveCapturePrepCard-import-only"));
}

// Follows both permission buttons from first request to settings to grant. The request counters
// and the list of opened settings pages together show which of the two actions each press took.
TEST_F(MeetingLiveCapturePrepCardTests, PermissionButtonsAskOnceThenOpenTheSettings) {
    show();
    ASSERT_EQ(buttons(),
              (QStringList{QStringLiteral("Start test capture"), QStringLiteral("Allow microphone"),
                           QStringLiteral("Allow system audio")}));

    // A refused request changes the row and the button, nothing else.
    press(QStringLiteral("microphonePermissionButton"));
    EXPECT_EQ(system->microphoneRequests, 1);
    // The microphone request stays open until this answer arrives, so the refusal reaches the card
    // through the event loop and not within the click.
    system->answerMicrophonePrompt(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(row(QStringLiteral("microphoneRow")).statusLabel(), QStringLiteral("Needs settings"));
    EXPECT_EQ(button(QStringLiteral("microphonePermissionButton")).text(),
              QStringLiteral("Microphone settings"));
    // The second press must not prompt again: the request count stays at 1 and the settings page
    // opens instead, which the openedAnchors check below confirms.
    press(QStringLiteral("microphonePermissionButton"));
    EXPECT_EQ(system->microphoneRequests, 1);

    // No answer is supplied here, unlike for the microphone. Once the request has been made and
    // access is still missing, the row already reads "Needs settings".
    press(QStringLiteral("screenRecordingPermissionButton"));
    EXPECT_EQ(system->screenCaptureRequests, 1);
    EXPECT_EQ(row(QStringLiteral("screenRecordingRow")).statusLabel(),
              QStringLiteral("Needs settings"));
    EXPECT_EQ(button(QStringLiteral("screenRecordingPermissionButton")).text(),
              QStringLiteral("Sound settings"));
    press(QStringLiteral("screenRecordingPermissionButton"));
    EXPECT_EQ(system->screenCaptureRequests, 1);
    // Four presses, two on each button, leave exactly two entries in this order: the first press
    // of each button asked, and the second opened a page.
    EXPECT_EQ(system->openedAnchors,
              (std::vector<QString>{QStringLiteral("Privacy_Microphone"),
                                    QStringLiteral("Privacy_ScreenCapture")}));
    EXPECT_EQ(headline(), QStringLiteral("Prepare live capture"));
    EXPECT_EQ(testCaptureRequests, 0);

    // Granted in the settings: the poll finds it and the buttons go.
    grantBoth();
    // Nothing tells the card about the grant directly. Moving the fake clock on by ten seconds
    // lets the poll run, and the event loop then delivers the result.
    clock_.advance(10s);
    QCoreApplication::processEvents();
    EXPECT_EQ(buttons(), QStringList{QStringLiteral("Start test capture")});
    EXPECT_EQ(row(QStringLiteral("microphoneRow")).statusLabel(), QStringLiteral("Granted"));
    EXPECT_TRUE(button(QStringLiteral("startTestCaptureButton")).isEnabled());
    press(QStringLiteral("startTestCaptureButton"));
    EXPECT_EQ(testCaptureRequests, 1);
}

// A running capture is not "ready": the header follows the session through
// starting, capturing and stopping, and the readiness returns after it.
TEST_F(MeetingLiveCapturePrepCardTests, WhileACaptureRunsTheHeaderShowsTheSessionsState) {
    grantBoth();
    show();
    // True only if headline and detail are both visible; the badge is left out because it stays on
    // show during a capture and carries the session's state.
    const auto readinessShown = [this] {
        return shown<VLLabel>(*card, QStringLiteral("readinessHeadline")) != nullptr &&
               shown<VLLabel>(*card, QStringLiteral("readinessDetail")) != nullptr;
    };
    ASSERT_TRUE(readinessShown());
    ASSERT_EQ(badge().title(), QStringLiteral("Live capture ready"));

    const QColor processing = VLColor::processingBlue();
    // The gate holds the backend's start open, so the session can be observed in the starting
    // phase. Without it the start could run through to capturing before the first check.
    backend->startGate.emplace();
    begin(session().startTestCapture(BuiltInMeetingTemplates::general().id, 30.0));
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::starting);
    EXPECT_FALSE(readinessShown());
    EXPECT_EQ(badge().title(), QStringLiteral("Starting"));
    EXPECT_EQ(badge().tint(), processing);

    // Opening the gate lets the start go on, and processEvents() carries the session to capturing
    // and the card along with it.
    backend->startGate->open();
    QCoreApplication::processEvents();
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::capturing);
    EXPECT_FALSE(readinessShown());
    EXPECT_EQ(badge().title(), QStringLiteral("Capturing"));
    EXPECT_EQ(badge().tint(), processing);
    for (const int width : {300, 640}) {
        test::showAtWidth(*card, width);
        dantrel::test::saveScreenshot(
            *card, QStringLiteral("MeetingLiveCapturePrepCard-capturing-%1").arg(width));
    }

    // Set before stopMeeting() for the same reason as the start gate: it keeps the session in
    // stopping long enough to check the badge.
    backend->stopGate.emplace();
    stopMeeting();
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::stopping);
    EXPECT_FALSE(readinessShown());
    EXPECT_EQ(badge().title(), QStringLiteral("Stopping"));

    backend->stopGate->open();
    QCoreApplication::processEvents();
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    EXPECT_TRUE(readinessShown());
    EXPECT_EQ(headline(), QStringLiteral("Live capture is ready"));
    EXPECT_EQ(badge().title(), QStringLiteral("Live capture ready"));
    EXPECT_EQ(badge().tint(), VLColor::success());
}

// The notice follows the test capture's meeting as the store has it: being
// transcribed, transcribed (the only success mark), or failed with its
// reason; the checklist ticks what is really done.
TEST_F(MeetingLiveCapturePrepCardTests, TheNoticeSaysWhatCameOfTheTestCaptureUntilTheNextCapture) {
    grantBoth();
    show();
    EXPECT_EQ(shown<MeetingNotice>(*card, QStringLiteral("testCaptureNotice")), nullptr);
    const auto* checklist =
        card->findChild<MeetingFirstValueChecklist*>(QStringLiteral("firstValueChecklist"));
    EXPECT_EQ(checklist->completedSteps(), QStringList{QStringLiteral("permissions")});

    begin(session().startTestCapture(BuiltInMeetingTemplates::general().id, 30.0));
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::capturing);
    EXPECT_FALSE(button(QStringLiteral("startTestCaptureButton")).isEnabled());
    // The capture was started with a limit of 30.0 seconds, so advancing the clock by 30 seconds
    // ends it without a stop call from the test. The single backend stop checked below confirms
    // that.
    clock_.advance(30s);
    QCoreApplication::processEvents();
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    ASSERT_EQ(backend->stops, 1);
    // The id of the saved meeting is needed to change its record in the store, which is what
    // drives the notice from here on.
    const QUuid id = session().lastCompletedMeetingID().value();
    relayout();
    const auto* notice = shown<MeetingNotice>(*card, QStringLiteral("testCaptureNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("Test capture saved and selected above. Its local "
                                             "transcript is being made."));
    EXPECT_EQ(notice->label().color(), VLColor::processingBlue());
    // While the transcript is still being made the success symbol must not appear, although the
    // test capture step is already ticked.
    EXPECT_NE(notice->label().symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(checklist->completedSteps(),
              (QStringList{QStringLiteral("permissions"), QStringLiteral("test-capture")}));
    EXPECT_TRUE(button(QStringLiteral("startTestCaptureButton")).isEnabled());

    // Only the store record changes; the card is not called. The new text, symbol and third tick
    // show that it follows the store.
    store_->modify(
        id, [](MeetingCaptureRecord& record) { record.setStatus(MeetingCaptureStatus::ready); });
    QCoreApplication::processEvents();
    relayout();
    EXPECT_EQ(notice->text(), QStringLiteral("Test capture saved and selected above. Play the "
                                             "source and review the local transcript before a "
                                             "real call."));
    EXPECT_EQ(notice->label().symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(notice->label().color(), VLColor::success());
    EXPECT_EQ(checklist->completedSteps(),
              (QStringList{QStringLiteral("permissions"), QStringLiteral("test-capture"),
                           QStringLiteral("local-transcript")}));
    dantrel::test::saveScreenshot(*card, QStringLiteral("MeetingLiveCapturePrepCard-after-test"));

    // A failure after success takes back both later ticks and leaves only the permissions step.
    // The reason holds a line break, which the notice shows as a space: "track.\nThe Small"
    // becomes "track. The Small", after the prefix "The test capture failed: ".
    store_->modify(id, [](MeetingCaptureRecord& record) {
        record.setStatus(MeetingCaptureStatus::failed);
        record.failureReason = QStringLiteral(
            "Dantrel couldn't transcribe either live meeting track.\nThe Small model could not "
            "be loaded.");
    });
    QCoreApplication::processEvents();
    relayout();
    EXPECT_EQ(notice->text(), QStringLiteral("The test capture failed: Dantrel couldn't "
                                             "transcribe either live meeting track. The Small "
                                             "model could not be loaded."));
    EXPECT_EQ(notice->label().symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(notice->label().color(), VLColor::warning());
    EXPECT_EQ(checklist->completedSteps(), QStringList{QStringLiteral("permissions")});
    dantrel::test::saveScreenshot(*card,
                                  QStringLiteral("MeetingLiveCapturePrepCard-after-failed-test"));

    // The next capture clears it; a meeting that completes brings no notice.
    startMeeting();
    EXPECT_EQ(shown<MeetingNotice>(*card, QStringLiteral("testCaptureNotice")), nullptr);
    stopMeeting();
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    EXPECT_EQ(shown<MeetingNotice>(*card, QStringLiteral("testCaptureNotice")), nullptr);
}

// With no usable engine the card claims no readiness: the engine's own
// headline, its status on the badge and the one fix, which asks the
// workspace for the Dictation settings.
TEST_F(MeetingLiveCapturePrepCardTests, AnEngineThatCannotTranscribeIsNamedWithItsFix) {
    grantBoth();
    // Dereferenced without a check, so the catalog must contain this model id.
    const WhisperModel small = *WhisperModelCatalog::model(QStringLiteral("ggml-small"));
    struct Case {
        const char* name;
        DictationEngineReadiness::Inputs inputs;
    };
    // Three ways to have no usable engine. In the damaged case the same model is active,
    // downloaded and damaged, so being downloaded is not enough. In the cloud case the missing key
    // decides. Inputs that are not named keep their defaults.
    const Case cases[] = {
        {"no model", {.recommendedModel = small}},
        {"damaged model",
         {.activeModelId = small.id,
          .downloadedModels = {small},
          .damagedModelIds = {small.id},
          .recommendedModel = small}},
        {"cloud without key",
         {.selectedBackend = TranscriptionBackend::cloudOpenAI, .hasCloudKey = false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Evaluated before show(), so the new card reads this verdict while it is being built. The
        // expected texts below come from the same verdict, which ties the card to the engine's own
        // wording.
        engineVerdict = DictationEngineReadiness::evaluate(c.inputs);
        show();
        EXPECT_EQ(headline(), engineVerdict.headline());
        EXPECT_NE(headline(), QStringLiteral("Live capture is ready"));
        EXPECT_NE(badge().title(), QStringLiteral("Live capture ready"));
        EXPECT_EQ(badge().title(), engineVerdict.statusValue());
        EXPECT_EQ(badge().tint(), VLColor::warning());
        // The start button stays visible beside the fix, and no permission buttons appear since
        // both permissions are granted.
        EXPECT_EQ(buttons(), QStringList{QStringLiteral("Start test capture")});
        auto* fix = shown<QPushButton>(*card, QStringLiteral("engineSettingsButton"));
        ASSERT_NE(fix, nullptr);
        EXPECT_EQ(fix->text(), QStringLiteral("Open Dictation Settings"));
        // Counts for this round's card alone; the connection made below ends when the next show()
        // replaces that card.
        int asked = 0;
        QObject::connect(card.get(), &MeetingLiveCapturePrepCard::openDictationSettingsRequested,
                         [&asked] { ++asked; });
        fix->click();
        EXPECT_EQ(asked, 1);
        // Hidden labels are skipped, since they may still hold a text that is not on show. No
        // visible label may claim readiness, wherever it sits in the card.
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            if (label->isVisible()) {
                EXPECT_FALSE(label->text().contains(QStringLiteral("is ready")))
                    << label->text().toStdString();
            }
        }
    }
    // Taken after the loop, so it shows the card of the last case, the cloud engine without a key.
    dantrel::test::saveScreenshot(*card, QStringLiteral("MeetingLiveCapturePrepCard-no-engine"));

    // Once the engine can transcribe and the card is told, it is ready.
    engineVerdict = DictationEngineReadiness{};
    card->refresh();
    EXPECT_EQ(headline(), QStringLiteral("Live capture is ready"));
    EXPECT_EQ(badge().title(), QStringLiteral("Live capture ready"));
    EXPECT_EQ(shown<QPushButton>(*card, QStringLiteral("engineSettingsButton")), nullptr);
}

} // namespace
} // namespace velmora
