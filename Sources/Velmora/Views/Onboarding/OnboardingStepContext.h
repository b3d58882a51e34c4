#pragma once

#include "Velmora/Views/Onboarding/OnboardingEnvironment.h"
#include "VelmoraCore/Presentation/Readiness/DictationEngineReadiness.h"

#include <QList>

#include <functional>

namespace velmora {

class AppState;
class OnboardingFlowState;
class WhisperModelManager;

// What a step's content works with: the run's shared state, the services
// (every field filled), the application state, the model manager and the
// flow operations a step's own controls call. Lives as long as the flow.
struct OnboardingStepContext {
    OnboardingFlowState& state;
    const OnboardingEnvironment& environment;
    AppState& appState;
    WhisperModelManager& modelManager;
    // The hosted-service card's action: selects the hosted route, or asks
    // for a sign-in first.
    std::function<void()> selectHostedCloudOption;
    // The engine step's "Skip for now": goes on without a model.
    std::function<void()> skipEngineSetup;

    ContinuousClock& clock() const { return *environment.clock; }
    // Whether the engine the run has chosen can transcribe now, read as the
    // home reads it: a downloaded model that would not load is no engine.
    DictationEngineReadiness chosenEngineReadiness() const;
    // The downloaded Whisper models that are not known to be damaged.
    QList<WhisperModel> usableLocalModels() const;
    QTime timeOfDay() const;
    bool reduceMotion() const { return environment.reduceMotion.value_or(false); }
};

} // namespace velmora
