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
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Presentation = MeetingLiveCapturePrepCard::StatusPresentation;

class MeetingLiveCapturePrepCardTests : public test::MeetingLiveCaptureCardsFixture {
protected:
    void TearDown() override {
        card.reset();
        MeetingLiveCaptureCardsFixture::TearDown();
    }

    MeetingLiveCapturePrepCard&
    show(AppDistributionChannel channel = AppDistributionChannel::direct, int width = 300) {
        card =
            std::make_unique<MeetingLiveCapturePrepCard>(session(), permissions(), clock_, channel);
        QObject::connect(card.get(), &MeetingLiveCapturePrepCard::startTestCaptureRequested,
                         [this] { ++testCaptureRequests; });
        test::showAtWidth(*card, width);
        return *card;
    }
    void relayout() { test::showAtWidth(*card, card->width()); }

    MeetingPermissionStatusRow& row(const QString& name) const {
        return *card->findChild<MeetingPermissionStatusRow*>(name);
    }
    // The texts of the action row's buttons that show, in order.
    QStringList buttons() const {
        QStringList texts;
        for (const QString& name : {QStringLiteral("startTestCaptureButton"),
                                    QStringLiteral("microphonePermissionButton"),
                                    QStringLiteral("screenRecordingPermissionButton")}) {
            if (const auto* button = shown<QPushButton>(*card, name)) {
                texts << button->text();
            }
        }
        return texts;
    }
    QPushButton& button(const QString& name) const { return *card->findChild<QPushButton*>(name); }
    void press(const QString& name) {
        button(name).click();
        QCoreApplication::processEvents();
    }
    const MeetingsAvailabilityBadge& badge() const {
        return *card->findChild<MeetingsAvailabilityBadge*>(QStringLiteral("readinessBadge"));
    }
    QString headline() const {
        return card->findChild<VLLabel*>(QStringLiteral("readinessHeadline"))->text();
    }

    std::unique_ptr<MeetingLiveCapturePrepCard> card;
    int testCaptureRequests = 0;
};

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

TEST_F(MeetingLiveCapturePrepCardTests, ReadinessRowsAndButtonsFollowThePermissions) {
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
        card.reset();
        restart();
        system->microphone = testCase.microphone;
        system->screenCapture = testCase.screenGranted;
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
        EXPECT_EQ(button(QStringLiteral("startTestCaptureButton")).toolTip(),
                  QStringLiteral("Run a 30-second meeting capture proof before a real call"));
        EXPECT_NE(card->findChild<MeetingFirstValueChecklist*>(), nullptr);
        EXPECT_TRUE(shown<MeetingNotice>(*card, QStringLiteral("testCaptureNotice")) == nullptr);
        for (const int width : {300, 640}) {
            test::showAtWidth(*card, width);
            test::expectWrapsFully(*card->findChild<VLLabel*>(QStringLiteral("readinessDetail")));
            dantrel::test::saveScreenshot(*card, QStringLiteral("MeetingLiveCapturePrepCard-%1-%2")
                                                     .arg(QString::fromUtf8(testCase.name))
                                                     .arg(width));
        }
    }
}

TEST_F(MeetingLiveCapturePrepCardTests, WithoutLiveCaptureOnlyImportIsOffered) {
    grantBoth();
    show(AppDistributionChannel::appStore);
    EXPECT_EQ(headline(), QStringLiteral("Import meetings today"));
    EXPECT_EQ(badge().title(), QStringLiteral("Import anytime"));
    EXPECT_EQ(badge().tint(), VLColor::accent());
    EXPECT_EQ(row(QStringLiteral("screenRecordingRow")).statusLabel(),
              QStringLiteral("Not in this build"));
    EXPECT_EQ(row(QStringLiteral("screenRecordingRow")).tint(), VLColor::warning());
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("prepActionRow")), nullptr);
    EXPECT_TRUE(card->findChildren<QPushButton*>().isEmpty());
    dantrel::test::saveScreenshot(*card, QStringLiteral("MeetingLiveCapturePrepCard-import-only"));
}

TEST_F(MeetingLiveCapturePrepCardTests, PermissionButtonsAskOnceThenOpenTheSettings) {
    show();
    ASSERT_EQ(buttons(),
              (QStringList{QStringLiteral("Start test capture"), QStringLiteral("Allow microphone"),
                           QStringLiteral("Allow system audio")}));

    // A refused request changes the row and the button, nothing else.
    press(QStringLiteral("microphonePermissionButton"));
    EXPECT_EQ(system->microphoneRequests, 1);
    system->answerMicrophonePrompt(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(row(QStringLiteral("microphoneRow")).statusLabel(), QStringLiteral("Needs settings"));
    EXPECT_EQ(button(QStringLiteral("microphonePermissionButton")).text(),
              QStringLiteral("Microphone settings"));
    press(QStringLiteral("microphonePermissionButton"));
    EXPECT_EQ(system->microphoneRequests, 1);

    press(QStringLiteral("screenRecordingPermissionButton"));
    EXPECT_EQ(system->screenCaptureRequests, 1);
    EXPECT_EQ(row(QStringLiteral("screenRecordingRow")).statusLabel(),
              QStringLiteral("Needs settings"));
    EXPECT_EQ(button(QStringLiteral("screenRecordingPermissionButton")).text(),
              QStringLiteral("Sound settings"));
    press(QStringLiteral("screenRecordingPermissionButton"));
    EXPECT_EQ(system->screenCaptureRequests, 1);
    EXPECT_EQ(system->openedAnchors,
              (std::vector<QString>{QStringLiteral("Privacy_Microphone"),
                                    QStringLiteral("Privacy_ScreenCapture")}));
    EXPECT_EQ(headline(), QStringLiteral("Prepare live capture"));
    EXPECT_EQ(testCaptureRequests, 0);

    // Granted in the settings: the poll finds it and the buttons go.
    grantBoth();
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
    const auto readinessShown = [this] {
        return shown<VLLabel>(*card, QStringLiteral("readinessHeadline")) != nullptr &&
               shown<VLLabel>(*card, QStringLiteral("readinessDetail")) != nullptr;
    };
    ASSERT_TRUE(readinessShown());
    ASSERT_EQ(badge().title(), QStringLiteral("Live capture ready"));

    const QColor processing = VLColor::processingBlue();
    backend->startGate.emplace();
    begin(session().startTestCapture(BuiltInMeetingTemplates::general().id, 30.0));
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::starting);
    EXPECT_FALSE(readinessShown());
    EXPECT_EQ(badge().title(), QStringLiteral("Starting"));
    EXPECT_EQ(badge().tint(), processing);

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

TEST_F(MeetingLiveCapturePrepCardTests, TheNoticeShowsAfterATestCaptureUntilTheNextCapture) {
    grantBoth();
    show();
    EXPECT_EQ(shown<MeetingNotice>(*card, QStringLiteral("testCaptureNotice")), nullptr);

    begin(session().startTestCapture(BuiltInMeetingTemplates::general().id, 30.0));
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::capturing);
    EXPECT_FALSE(button(QStringLiteral("startTestCaptureButton")).isEnabled());
    clock_.advance(30s);
    QCoreApplication::processEvents();
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    ASSERT_EQ(backend->stops, 1);
    relayout();
    const auto* notice = shown<MeetingNotice>(*card, QStringLiteral("testCaptureNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), MeetingLiveCapturePrepCard::testCaptureNoticeText);
    EXPECT_EQ(notice->label().symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(notice->label().color(), VLColor::success());
    EXPECT_TRUE(button(QStringLiteral("startTestCaptureButton")).isEnabled());
    dantrel::test::saveScreenshot(*card, QStringLiteral("MeetingLiveCapturePrepCard-after-test"));

    // The next capture clears it; a meeting that completes brings no notice.
    startMeeting();
    EXPECT_EQ(shown<MeetingNotice>(*card, QStringLiteral("testCaptureNotice")), nullptr);
    stopMeeting();
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::idle);
    EXPECT_EQ(shown<MeetingNotice>(*card, QStringLiteral("testCaptureNotice")), nullptr);
}

} // namespace
} // namespace velmora
