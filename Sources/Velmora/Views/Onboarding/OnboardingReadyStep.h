#pragma once

#include "OnboardingStepContext.h"
#include "OnboardingStepHeader.h"
#include "Velmora/Design/VLSpacing.h"

#include <QVBoxLayout>
#include <QWidget>

namespace velmora {

// The last step, before the footer finishes onboarding. For now only its
// header.
class OnboardingReadyStep : public QWidget {
public:
    explicit OnboardingReadyStep(const OnboardingStepContext& context, QWidget* parent = nullptr)
        : QWidget(parent) {
        setObjectName(QStringLiteral("onboardingReadyStep"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(VLSpacing::xLarge);
        column->addWidget(new OnboardingStepHeader(context, SonarMarkState::awake(),
                                                   QStringLiteral("You're all set!"), std::nullopt,
                                                   true, this));
    }
};

} // namespace velmora
