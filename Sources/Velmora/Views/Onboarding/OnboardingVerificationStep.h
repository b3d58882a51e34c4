#pragma once

#include "OnboardingStepContext.h"
#include "OnboardingStepHeader.h"
#include "SonarMark.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Models/AppState.h"

#include <QVBoxLayout>
#include <QWidget>

namespace velmora {

// The guided test dictation. For now only its header, whose mark listens to
// the input level; the footer starts, stops and accepts the test.
class OnboardingVerificationStep : public QWidget {
public:
    explicit OnboardingVerificationStep(const OnboardingStepContext& context,
                                        QWidget* parent = nullptr)
        : QWidget(parent) {
        setObjectName(QStringLiteral("onboardingVerificationStep"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(VLSpacing::xLarge);
        AppState& appState = context.appState;
        auto* header = new OnboardingStepHeader(
            context, SonarMarkState::listening(appState.audioLevel()),
            QStringLiteral("Verify your first dictation"), std::nullopt, false, this);
        column->addWidget(header);
        connect(&appState, &AppState::audioLevelChanged, this, [header, &appState] {
            header->mark().setState(SonarMarkState::listening(appState.audioLevel()));
        });
    }
};

} // namespace velmora
