#pragma once

#include "OnboardingStepContext.h"
#include "OnboardingStepHeader.h"
#include "SonarMark.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Models/AppState.h"

#include <QVBoxLayout>
#include <QWidget>

namespace velmora {

// The third step: which microphone dictation records from. For now only
// its header, whose mark listens to the input level.
class OnboardingMicrophoneStep : public QWidget {
public:
    explicit OnboardingMicrophoneStep(const OnboardingStepContext& context,
                                      QWidget* parent = nullptr)
        : QWidget(parent) {
        setObjectName(QStringLiteral("onboardingMicrophoneStep"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(VLSpacing::large);
        AppState& appState = context.appState;
        auto* header = new OnboardingStepHeader(
            context, SonarMarkState::listening(appState.audioLevel()),
            QStringLiteral("Check your microphone path"), std::nullopt, false, this);
        column->addWidget(header);
        connect(&appState, &AppState::audioLevelChanged, this, [header, &appState] {
            header->mark().setState(SonarMarkState::listening(appState.audioLevel()));
        });
    }
};

} // namespace velmora
