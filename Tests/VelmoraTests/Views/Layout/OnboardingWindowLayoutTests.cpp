/*
 * Walks the program's onboarding window through its steps on a display of its own, picturing and
 * auditing it at each one. openOnboarding() turns the verification step on and launches the
 * program as one not yet onboarded; the tests then move by index and name each step through
 * stepName(). look() only gathers what the audit finds, so trouble in one step does not keep the
 * later ones from being looked at, and expectNoFindings() judges the whole list at the end. The
 * second suite repeats the walk once per screen size, adding checks of the frame, the logo mark
 * and the scrolled content.
 */
#include "ProgramWindowLayoutFixture.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Velmora/App/AppWindowCoordinator.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepStage.h"
#include "Velmora/Views/Onboarding/OnboardingView.h"
#include "Velmora/Views/Onboarding/SonarMark/SonarMark.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace onboardingWindowLayoutTests {

using dantrel::test::runEventLoopUntil;
using Step = OnboardingView::Step;

// The names go into picture names and findings, and the first test compares them with the expected
// order. The switch has no default, so a compiler can warn when a new step is left out; none falls
// through to the last return.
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
        // Set ahead of the launch, so the preference is in place when the program makes its
        // window.
        AppPreferences(harness.defaults).setGuidedOnboardingVerificationEnabled(true);
        launch(false);
        QWidget* window = nullptr;
        // An ASSERT cannot be used in a function that returns a value, so a timeout is recorded
        // here and the callers check for null themselves.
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
    // False means the body must not run in this process, so it has to be asked before anything is
    // launched.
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
    // Compares order and completeness at once: a step that is missing, added or moved fails here
    // even if its layout is fine.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("welcome"), QStringLiteral("permissions"),
                                  QStringLiteral("microphone"), QStringLiteral("engine"),
                                  QStringLiteral("modes"), QStringLiteral("verification"),
                                  QStringLiteral("ready")}));
    expectNoFindings();
}

// The onboarding window on screens of the sizes users have, under a window
// manager that frames it: it fits the screen's free area, and every step,
// at its top and scrolled to its bottom, keeps the logo mark whole and the
// progress header clear of the content scrolling under it.
class OnboardingWindowOnScreenTest : public OnboardingWindowLayoutTest,
                                     public testing::WithParamInterface<QSize> {};

TEST_P(OnboardingWindowOnScreenTest, EveryStepFitsTheScreenAtItsTopAndScrolledToItsBottom) {
    const QSize screen = GetParam();
    if (!dantrel::test::runsOnPrivateDisplay(true, screen)) {
        return;
    }
    QWidget* window = openOnboarding();
    ASSERT_NE(window, nullptr);
    // The two rectangles are equal until the window manager adds its frame. Going on sooner would
    // measure the window against the screen without its title bar.
    ASSERT_TRUE(runEventLoopUntil([&] { return window->frameGeometry() != window->geometry(); }))
        << "the window manager frames the window";
    auto* onboarding = window->findChild<OnboardingView*>();
    ASSERT_NE(onboarding, nullptr);
    auto* stage = onboarding->findChild<OnboardingStepStage*>();
    ASSERT_NE(stage, nullptr);
    // Keeps the sizes from overwriting each other's pictures: on 800 by 600 the first is named
    // OnboardingWindowOnScreen-welcome-800x600.
    const QString suffix = QStringLiteral("-%1x%2").arg(screen.width()).arg(screen.height());
    for (int index = 0; index < onboarding->totalSteps(); ++index) {
        onboarding->advanceToStep(index);
        const QString name = stepName(onboarding->currentStepKind()) + suffix;
        look(*window, name, QStringLiteral("OnboardingWindowOnScreen-"));
        for (const QString& finding : test::LayoutAudit::screenFindings(*window)) {
            findings.append(name + ": " + finding);
        }
        ASSERT_NE(stage->currentContent(), nullptr);
        const auto* mark = stage->currentContent()->findChild<SonarMark*>();
        ASSERT_NE(mark, nullptr) << name.toStdString();
        // The visible region leaves out what parent widgets clip, so its bounds equal the full
        // rectangle only if no edge is cut. This is checked before scrolling, which may carry the
        // mark out of view.
        EXPECT_EQ(mark->visibleRegion().boundingRect(), mark->rect())
            << name.toStdString() << ": the logo mark is cut";
        QScrollBar& bar = *stage->verticalScrollBar();
        // A maximum of 0 means the step fits without scrolling, and a second picture would show
        // the same thing.
        if (bar.maximum() > 0) {
            bar.setValue(bar.maximum());
            look(*window, name + QStringLiteral("-bottom"),
                 QStringLiteral("OnboardingWindowOnScreen-"));
        }
    }
    expectNoFindings();
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, OnboardingWindowOnScreenTest,
                         testing::ValuesIn(test::layoutWindowSizes),
                         [](const testing::TestParamInfo<QSize>& size) {
                             // Test names may hold only letters, digits and underscores, hence
                             // 800x600 without any other sign.
                             return std::to_string(size.param.width()) + "x" +
                                    std::to_string(size.param.height());
                         });

} // namespace onboardingWindowLayoutTests
} // namespace velmora
