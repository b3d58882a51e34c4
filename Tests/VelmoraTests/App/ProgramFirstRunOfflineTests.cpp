/*
 * Walks a first run from the welcome step to the main window while the model download is bound to
 * fail. The hub address, preferences and model placement are set first, then the program is
 * launched and its real widgets are found by type or object name. The steps share one primary
 * button, whose text and effect change with the current step, so the walk confirms the step before
 * relying on it. The offline card is tried once more and then skipped, and the state without a
 * model is followed through the ready step to the home.
 */
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepHeader.h"
#include "Velmora/Views/Onboarding/Engine/OnboardingDownloadErrorRow.h"
#include "Velmora/Views/Onboarding/OnboardingEngineStep.h"
#include "Velmora/Views/Onboarding/OnboardingReadyStep.h"
#include "Velmora/Views/Onboarding/OnboardingView.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "Views/Layout/ProgramWindowLayoutFixture.h"

#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace velmora {
namespace programFirstRunOfflineTests {

using dantrel::test::runEventLoopUntil;
using Step = OnboardingView::Step;

// The program's first run on a computer that cannot reach the model hub
// (nothing listens on its loopback port), walked with the buttons a user
// presses, from the welcome step to the home.
class ProgramFirstRunOfflineTest : public test::ProgramWindowLayoutFixture {
protected:
    // Whether all of `widget` lies within the window's sight.
    static bool wholeInView(const QWidget& widget) {
        // visibleRegion() is in the widget's own coordinates and is clipped by its parents. A
        // button 40 pixels high with its lowest 10 scrolled out of sight gives a rectangle 30
        // high, which differs from rect().
        return widget.isVisible() && widget.visibleRegion().boundingRect() == widget.rect();
    }
};

TEST_F(ProgramFirstRunOfflineTest, TheRunFinishesWithoutAnEngineAndTheHomeOffersTheModel) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    // Listening without a port lets the system choose a free one. The number must be read before
    // close(), after which serverPort() is 0; once closed, connections to that port are refused at
    // once instead of running into a timeout.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    harness.useModelHub(QStringLiteral("http://127.0.0.1:%1/hub").arg(closed.serverPort()));
    closed.close();
    harness.preferences.setDantrelCloudFeatureEnabled(false);
    AppPreferences(harness.defaults).setGuidedOnboardingVerificationEnabled(true);
    placesModel = false;
    launch(false);
    QWidget* window = nullptr;
    // The window is looked up anew in each poll, because it may not exist yet when launch returns.
    // The pointer is null until then.
    ASSERT_TRUE(runEventLoopUntil([&] {
        window = delegate->windowCoordinator().onboardingWindow();
        return window != nullptr && window->isVisible();
    }));
    auto* onboarding = window->findChild<OnboardingView*>();
    ASSERT_NE(onboarding, nullptr);
    auto* primary = window->findChild<QPushButton*>(QStringLiteral("onboardingPrimaryButton"));
    ASSERT_NE(primary, nullptr);
    // An ASSERT inside a lambda leaves the lambda, not the test. A button out of view is therefore
    // recorded as a failure and not clicked, and the step check that follows a press ends the
    // test.
    const auto press = [&](QPushButton& button) {
        ASSERT_TRUE(wholeInView(button)) << button.text().toStdString();
        button.click();
        settle();
    };
    ASSERT_EQ(onboarding->currentStepKind(), Step::welcome);
    // The failure has to be there before the walk goes on, so that the engine step shows its card
    // on arrival and not some time later.
    ASSERT_TRUE(runEventLoopUntil([&] {
        return harness.modelManager->downloadError().has_value();
    })) << "the starter model's download fails at once";

    // The step is checked before each press, so a skipped or repeated step is caught where it
    // happens. The third press, on the microphone step, leads to the engine step.
    for (const Step passing : {Step::welcome, Step::permissions, Step::microphone}) {
        ASSERT_EQ(onboarding->currentStepKind(), passing);
        press(*primary);
    }
    ASSERT_EQ(onboarding->currentStepKind(), Step::engine);
    auto* engine = window->findChild<OnboardingEngineStep*>();
    ASSERT_NE(engine, nullptr);
    OnboardingDownloadErrorRow& card = engine->errorRow();
    const QString offline =
        QStringLiteral("Downloading a Whisper model needs a network connection. Connect to the "
                       "internet and retry, or skip for now and download a model later in "
                       "Setup.");
    EXPECT_EQ(card.message(), offline);
    EXPECT_TRUE(wholeInView(card)) << "the offline card is in view on arrival";
    EXPECT_EQ(primary->text(), QStringLiteral("Retry download"))
        << "the button under the card belongs to it";
    look(*window, QStringLiteral("engine-offline"), QStringLiteral("ProgramFirstRunOffline-"));

    auto* retry = card.findChild<QPushButton*>(QStringLiteral("onboardingRetryDownloadButton"));
    ASSERT_NE(retry, nullptr);
    // Clicked directly and not through press(), which would call settle() before the trying state
    // could be checked.
    retry->click();
    EXPECT_TRUE(card.isTrying());
    EXPECT_EQ(card.message(), QStringLiteral("Trying to reach the model hub again…"));
    EXPECT_TRUE(wholeInView(card));
    // "Trying" holds a moment on the program's clock, however soon the
    // refusal came.
    ASSERT_TRUE(runEventLoopUntil([&] {
        // Real waiting does not move the program's clock, so each poll pushes it on by 100 ms; ten
        // polls make one second for the card.
        harness.clock.advance(std::chrono::milliseconds(100));
        return !card.isTrying();
    }));
    settle();
    EXPECT_EQ(card.message(), offline);
    // Only the fixed beginning is compared, since the time after it differs from run to run.
    EXPECT_TRUE(card.lastTry().startsWith(QStringLiteral("Last tried at ")))
        << card.lastTry().toStdString();
    EXPECT_TRUE(wholeInView(card));

    auto* skip = card.findChild<QPushButton*>(QStringLiteral("onboardingSkipDownloadButton"));
    ASSERT_NE(skip, nullptr);
    press(*skip);
    ASSERT_EQ(onboarding->currentStepKind(), Step::modes);
    // One press leads from modes straight to ready. Guided verification was switched on before the
    // launch, yet without an engine no step for it comes in between.
    press(*primary);
    ASSERT_EQ(onboarding->currentStepKind(), Step::ready) << "nothing to test with";
    auto* ready = window->findChild<OnboardingReadyStep*>();
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->header().title().text(), QStringLiteral("Nothing can transcribe yet"));
    EXPECT_EQ(primary->text(), QStringLiteral("Finish without an engine"));
    look(*window, QStringLiteral("ready"), QStringLiteral("ProgramFirstRunOffline-"));
    press(*primary);

    QWidget* main = nullptr;
    // Both conditions are needed: the main window is visible and the onboarding window is gone.
    // From here on the pointers into the onboarding window must not be used, so the checks below
    // start from main.
    ASSERT_TRUE(runEventLoopUntil([&] {
        main = delegate->windowCoordinator().mainWindow();
        return main != nullptr && main->isVisible() &&
               delegate->windowCoordinator().onboardingWindow() == nullptr;
    })) << "the main window replaces onboarding";
    settle();
    auto* headline = main->findChild<QLabel*>(QStringLiteral("readinessHeadline"));
    ASSERT_NE(headline, nullptr);
    // Finishing without an engine must not hide the gap: the home names the missing model and
    // offers a visible button to fetch one.
    EXPECT_EQ(headline->text(), QStringLiteral("Choose a Whisper model"));
    auto* download = main->findChild<QPushButton*>(QStringLiteral("downloadModelButton"));
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(download->isVisible());
    EXPECT_EQ(download->text(), QStringLiteral("Download Balanced"))
        << "the home offers the balanced profile";
    look(*main, QStringLiteral("home"), QStringLiteral("ProgramFirstRunOffline-"));
    expectNoFindings();
}

} // namespace programFirstRunOfflineTests
} // namespace velmora
