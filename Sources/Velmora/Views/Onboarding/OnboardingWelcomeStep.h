#pragma once

#include <QString>
#include <QWidget>

namespace velmora {

class VLLabel;
struct OnboardingStepContext;

// The first step: the welcome header and how long setup should take, which
// depends on the guided test and on whether a large model must download.
class OnboardingWelcomeStep : public QWidget {
    Q_OBJECT

public:
    static inline const QString body = QStringLiteral(
        "Set up dictation, local transcription, and the transcript workspace. Optional "
        "upgrades stay in your control.");

    explicit OnboardingWelcomeStep(const OnboardingStepContext& context, QWidget* parent = nullptr);

    // The estimate for the current preference, models and offered model.
    static QString estimatedSetupTimeCopy(const OnboardingStepContext& context);

private:
    VLLabel* estimate_;
};

} // namespace velmora
