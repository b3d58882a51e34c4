#pragma once

#include "VelmoraCore/Audio/Sources/AudioInputDevice.h"
#include "VelmoraCore/Onboarding/OnboardingBackendPreference.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

namespace velmora {

// What one onboarding run remembers across its steps: the step shown, the
// user's choices, the test-dictation progress and the sheet and completion
// flags. The flow and its step views read and write it; every write that
// changes a value announces `changed`, and the step, engine choice, sheet and
// completion flags announce their own signal too. A new run starts from a new
// state. Moving to another step drops the test dictation's failure. Main
// thread only.
class OnboardingFlowState final : public QObject {
    Q_OBJECT

public:
    OnboardingFlowState(OnboardingBackendPreference initialBackendPreference,
                        QString initialLocalModelID, QUuid initialMode, QObject* parent = nullptr);

    int currentStep() const { return currentStep_; }
    void setCurrentStep(int step);
    OnboardingBackendPreference selectedBackendPreference() const {
        return selectedBackendPreference_;
    }
    void setSelectedBackendPreference(OnboardingBackendPreference preference);
    const QString& selectedLocalModelID() const { return selectedLocalModelID_; }
    void setSelectedLocalModelID(const QString& id);
    const QList<AudioInputDevice>& audioDevices() const { return audioDevices_; }
    void setAudioDevices(const QList<AudioInputDevice>& devices);
    bool hasVerifiedFirstDictation() const { return hasVerifiedFirstDictation_; }
    void setHasVerifiedFirstDictation(bool verified);
    bool verificationAttempted() const { return verificationAttempted_; }
    void setVerificationAttempted(bool attempted);
    const std::optional<int>& verificationBaselineVersion() const {
        return verificationBaselineVersion_;
    }
    void setVerificationBaselineVersion(std::optional<int> version);
    // The failure of the last test dictation: shown until the user starts
    // another, changes the dictation input or leaves the step, whatever the
    // recording state does meanwhile.
    const std::optional<RecordingFailure>& verificationFailure() const {
        return verificationFailure_;
    }
    void setVerificationFailure(std::optional<RecordingFailure> failure);
    const std::optional<QString>& verifiedFirstDictationPreview() const {
        return verifiedFirstDictationPreview_;
    }
    void setVerifiedFirstDictationPreview(std::optional<QString> preview);
    bool showSignInSheet() const { return showSignInSheet_; }
    void setShowSignInSheet(bool show);
    bool pendingHostedCloudSelection() const { return pendingHostedCloudSelection_; }
    void setPendingHostedCloudSelection(bool pending);
    bool isCompletingOnboarding() const { return isCompletingOnboarding_; }
    void setIsCompletingOnboarding(bool completing);
    const QUuid& selectedOnboardingMode() const { return selectedOnboardingMode_; }
    // The user went on from the engine step without a model (the download
    // could not run): the run may finish without a usable engine.
    bool engineSetupSkipped() const { return engineSetupSkipped_; }
    void setEngineSetupSkipped(bool skipped);
    // The test dictation was skipped this run; the setting stays as it was.
    bool verificationSkipped() const { return verificationSkipped_; }
    void setVerificationSkipped(bool skipped);
    void setSelectedOnboardingMode(const QUuid& mode);

Q_SIGNALS:
    void changed();
    void currentStepChanged(int step);
    void selectedBackendPreferenceChanged(velmora::OnboardingBackendPreference preference);
    void showSignInSheetChanged(bool show);
    void isCompletingOnboardingChanged(bool completing);

private:
    // Stores `value` and announces the change; false when nothing changed.
    template <typename Value>
    bool assign(Value& field, Value value) {
        if (field == value) {
            return false;
        }
        field = std::move(value);
        Q_EMIT changed();
        return true;
    }

    int currentStep_ = 0;
    OnboardingBackendPreference selectedBackendPreference_;
    QString selectedLocalModelID_;
    QList<AudioInputDevice> audioDevices_;
    bool hasVerifiedFirstDictation_ = false;
    bool verificationAttempted_ = false;
    std::optional<int> verificationBaselineVersion_;
    std::optional<RecordingFailure> verificationFailure_;
    std::optional<QString> verifiedFirstDictationPreview_;
    bool showSignInSheet_ = false;
    bool pendingHostedCloudSelection_ = false;
    bool isCompletingOnboarding_ = false;
    QUuid selectedOnboardingMode_;
    bool engineSetupSkipped_ = false;
    bool verificationSkipped_ = false;
};

} // namespace velmora
