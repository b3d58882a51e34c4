#pragma once

#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QWidget>

namespace velmora {

class AccountManager;
class ModelOptionCard;
class OnboardingDownloadErrorRow;
class OnboardingFlowState;
class OnboardingFooterButton;
class OnboardingModelCard;
class OnboardingStepHeader;
class VLLabel;
class VLSymbolLabel;
class WhisperModelManager;
struct OnboardingStepContext;

// The fourth step: how the first dictations are transcribed. A Whisper model
// on this computer (with the model to start with and its download), a cloud
// provider whose key is already stored, or the hosted service, which needs a
// sign-in. The choice stays in the flow's state; the footer applies it.
class OnboardingEngineStep : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingEngineStep(const OnboardingStepContext& context, QWidget* parent = nullptr);

    ModelOptionCard& automaticCard() const { return *automaticCard_; }
    ModelOptionCard& hostedCard() const { return *hostedCard_; }
    OnboardingFooterButton& ownKeysLink() const { return *ownKeysLink_; }
    OnboardingModelCard& modelCard() const { return *modelCard_; }
    OnboardingDownloadErrorRow& errorRow() const { return *errorRow_; }

protected:
    // Takes in a model file put into the models folder meanwhile.
    void showEvent(QShowEvent* event) override;

private:
    void buildRouteCards(QWidget* parent);
    void buildHostedDetails(QWidget* parent);
    void downloadSelectedModel();
    // Brings every part in line with the flow's state, the downloads and
    // the account.
    void render();
    // Scrolls the step area to the download error row that just appeared.
    void revealErrorRow();

    const OnboardingStepContext& context_;
    OnboardingFlowState& state_;
    WhisperModelManager& modelManager_;
    AccountManager& accounts_;

    OnboardingStepHeader* header_ = nullptr;
    VLLabel* cloudNote_ = nullptr;
    QWidget* routeCards_ = nullptr;
    ModelOptionCard* automaticCard_ = nullptr;
    ModelOptionCard* hostedCard_ = nullptr;
    OnboardingFooterButton* ownKeysLink_ = nullptr;
    QWidget* hostedDetails_ = nullptr;
    VLSymbolLabel* signedIn_ = nullptr;
    OnboardingModelCard* modelCard_ = nullptr;
    OnboardingDownloadErrorRow* errorRow_ = nullptr;
    // Whether the last render showed the error row: a row that appears, on
    // arrival as later, is scrolled into view once.
    bool errorRowShown_ = false;
    // When the last failed download ended, as shown ("14:03:12"); empty
    // before any.
    QString lastTry_;
    // That failure never reached the model hub: its retry says it tries
    // to reach the hub.
    bool lastFailureOffline_ = false;
    // A retry after a failed download is under way: from the download's
    // start until its outcome.
    bool retryRunning_ = false;
    // The retry's "trying" stays up a moment, however soon its outcome came.
    bool holdingTry_ = false;
    DelayedMainActorTask::Handle tryHold_;
    VLLabel* setupNote_ = nullptr;
};

} // namespace velmora
