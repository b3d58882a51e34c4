/*
 * Lays out a header above one wrapped line that estimates how long setup takes, and keeps that
 * line current. The wording comes from a single static function that reads the context, so the
 * text set at construction and the text set later cannot drift apart. It runs once while the label
 * is built and again whenever the model manager or the flow state signals a change.
 */
#include "OnboardingWelcomeStep.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepHeader.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepStage.h"
#include "Velmora/Views/Onboarding/OnboardingFlowRules.h"
#include "Velmora/Views/Onboarding/OnboardingFlowState.h"
#include "Velmora/Views/Onboarding/OnboardingStepContext.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Onboarding/OnboardingFlowSupport.h"

#include <QVBoxLayout>

namespace velmora {

OnboardingWelcomeStep::OnboardingWelcomeStep(const OnboardingStepContext& context, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingWelcomeStep"));
    OnboardingStepStage::centreVertically(*this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xLarge);
    column->addWidget(new OnboardingStepHeader(
        context, SonarMarkState::dormant(),
        QStringLiteral("Welcome to ") + AppBranding::displayName, body, true, this));
    estimate_ = new VLLabel(estimatedSetupTimeCopy(context), VLFont::font(VLTypeSize::body),
                            VLColor::textSecondary(), this);
    estimate_->setObjectName(QStringLiteral("estimatedSetupTime"));
    estimate_->setAlignment(Qt::AlignHCenter);
    estimate_->setWordWrap(true);
    column->addWidget(estimate_);

    // The lambda keeps a reference to the context, not a copy, so the context must outlive this
    // widget. Passing this widget as the receiver below makes Qt drop both connections when the
    // widget is destroyed.
    const auto refresh = [this, &context] {
        estimate_->setText(estimatedSetupTimeCopy(context));
    };
    connect(&context.modelManager, &WhisperModelManager::downloadedModelsChanged, this, refresh);
    connect(&context.state, &OnboardingFlowState::changed, this, refresh);
}

QString OnboardingWelcomeStep::estimatedSetupTimeCopy(const OnboardingStepContext& context) {
    // A download counts as needed while no usable local engine is found. The selected model's size
    // is passed along either way, and the flag tells the callee whether a download is due.
    const bool needsModelDownload =
        !OnboardingFlowRules::hasUsableLocalEngine(context.appState.engineFactory());
    return OnboardingFlowSupport::estimatedSetupTimeCopy(
        context.appState.preferences().guidedOnboardingVerificationEnabled(), needsModelDownload,
        OnboardingFlowRules::selectedLocalModel(context.state.selectedLocalModelID()).sizeBytes);
}

} // namespace velmora
