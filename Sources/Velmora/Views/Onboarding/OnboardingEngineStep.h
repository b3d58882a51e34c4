#pragma once

#include "OnboardingStepContext.h"
#include "OnboardingStepHeader.h"
#include "Velmora/Design/VLSpacing.h"
#include "VelmoraCore/Configuration/AppProfile/AppBranding.h"

#include <QVBoxLayout>
#include <QWidget>

namespace velmora {

// The fourth step: how dictation starts (on this computer, a cloud
// provider or the hosted service). For now only its header.
class OnboardingEngineStep : public QWidget {
public:
    explicit OnboardingEngineStep(const OnboardingStepContext& context, QWidget* parent = nullptr)
        : QWidget(parent) {
        setObjectName(QStringLiteral("onboardingEngineStep"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(VLSpacing::xLarge);
        column->addWidget(new OnboardingStepHeader(context, SonarMarkState::thinking(),
                                                   QStringLiteral("Choose how ") +
                                                       AppBranding::displayName +
                                                       QStringLiteral(" should start"),
                                                   std::nullopt, false, this));
    }
};

} // namespace velmora
