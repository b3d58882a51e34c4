#pragma once

#include "Velmora/Views/Onboarding/Verification/OnboardingVerificationRules.h"
#include "Velmora/Views/Onboarding/Verification/VerificationFailureContent.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace velmora {

class FirstDictationResultCard;
class OnboardingNextStepsCard;
class OnboardingStatusCard;
class VLLabel;
struct OnboardingStepContext;

// The guided test dictation: which engine and output route the test will
// use, a status line that follows the dictation (with the failure and its
// recovery after a failed attempt, kept while the application state moves
// on, and the one fix that matches its cause), and once a live dictation has
// passed, its text and where to go next. The footer starts and stops the test; this
// step only shows it.
class OnboardingVerificationStep : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingVerificationStep(const OnboardingStepContext& context,
                                        QWidget* parent = nullptr);

    static inline const QString guidedVerificationNote =
        QStringLiteral("You can turn this guided verification off later in Setup -> General if "
                       "you prefer a shorter onboarding flow.");

    // The failure shown now; null while the status line shows a text.
    VerificationFailureContent* failureContent() const { return failure_.data(); }

private:
    void render();
    void renderEngine();
    void renderOutput();
    void renderStatus();
    void dropFailure();
    // The fix the shown failure offers.
    OnboardingVerificationRules::FailureFix shownFix() const;
    // Downloads the model the chosen engine lacks (again, when it would
    // not load), or opens the place where the failure's cause is set up.
    void applyFix();

    const OnboardingStepContext& context_;
    OnboardingStatusCard* engine_;
    OnboardingStatusCard* output_;
    VLLabel* appleSpeechNote_;
    QVBoxLayout* statusArea_;
    VLLabel* statusLine_;
    QPointer<VerificationFailureContent> failure_;
    FirstDictationResultCard* result_;
    OnboardingNextStepsCard* nextSteps_;
};

} // namespace velmora
