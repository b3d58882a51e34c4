#include "ProgramWindowLayoutFixture.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Velmora/App/AppWindowCoordinator.h"
#include "Velmora/Views/Onboarding/OnboardingView.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace onboardingWindowLayoutTests {

using dantrel::test::runEventLoopUntil;
using Step = OnboardingView::Step;

QString stepName(Step step) {
    switch (step) {
    case Step::welcome:
        return QStringLiteral("welcome");
    case Step::permissions:
        return QStringLiteral("permissions");
    case Step::microphone:
        return QStringLiteral("microphone");
    case Step::engine:
        return QStringLiteral("engine");
    case Step::modes:
        return QStringLiteral("modes");
    case Step::verification:
        return QStringLiteral("verification");
    case Step::ready:
        return QStringLiteral("ready");
    case Step::none:
        break;
    }
    return QStringLiteral("none");
}

// The onboarding window the program opens on a first run, with the guided
// test dictation on, so every step is there to be looked at.
class OnboardingWindowLayoutTest : public test::ProgramWindowLayoutFixture {
protected:
    QWidget* openOnboarding() {
        AppPreferences(harness.defaults).setGuidedOnboardingVerificationEnabled(true);
        launch(false);
        QWidget* window = nullptr;
        EXPECT_TRUE(runEventLoopUntil([&] {
            window = delegate->windowCoordinator().onboardingWindow();
            return window != nullptr && window->isVisible();
        }));
        return window;
    }
};

// The window keeps the flow's fixed 520 × 660 size, so each step is looked at
// in that one size.
TEST_F(OnboardingWindowLayoutTest, EveryStepHoldsItsContentInTheWindow) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    QWidget* window = openOnboarding();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), AppWindowCoordinator::onboardingWindowSize);
    auto* onboarding = window->findChild<OnboardingView*>();
    ASSERT_NE(onboarding, nullptr);
    QStringList shown;
    for (int index = 0; index < onboarding->totalSteps(); ++index) {
        onboarding->advanceToStep(index);
        const QString name = stepName(onboarding->currentStepKind());
        shown.append(name);
        look(*window, name, QStringLiteral("OnboardingWindowLayout-"));
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("welcome"), QStringLiteral("permissions"),
                                  QStringLiteral("microphone"), QStringLiteral("engine"),
                                  QStringLiteral("modes"), QStringLiteral("verification"),
                                  QStringLiteral("ready")}));
    expectNoFindings();
}

} // namespace onboardingWindowLayoutTests
} // namespace velmora
