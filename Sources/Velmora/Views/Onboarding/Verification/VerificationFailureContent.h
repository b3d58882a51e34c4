#pragma once

#include "Velmora/Views/Onboarding/OnboardingEnvironment.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"

#include <QWidget>

class QPushButton;

namespace velmora {

class DictationInputPicker;
class OnboardingFlowState;
class VLLabel;

// What a failed test dictation shows: the failure's message and, when the
// current input device could not be opened, the current input, the input
// picker and the ways to recover: rescan the inputs, open the sound
// settings, or go back to the computer's default input. Where the cause can
// be fixed elsewhere (the engine's model is missing or would not load, its
// key or set-up is missing), the one action that fixes it, as the step
// names it.
class VerificationFailureContent : public QWidget {
    Q_OBJECT

public:
    VerificationFailureContent(RecordingFailure failure, OnboardingFlowState& state,
                               AppPreferences preferences,
                               OnboardingEnvironment::InputDeviceLister listInputDevices,
                               QWidget* parent = nullptr);

    const RecordingFailure& failure() const { return failure_; }
    // The recovery's parts; null when the failure is not the input's.
    DictationInputPicker* picker() const { return picker_; }
    VLLabel* currentInput() const { return currentInput_; }
    QPushButton* useDefaultButton() const { return useDefault_; }
    // The cause's fix ("Download again", "Open Dictation Settings"); hidden
    // when empty.
    void setFixTitle(const QString& title);
    QPushButton& fixButton() const { return *fix_; }

Q_SIGNALS:
    void fixRequested();

private:
    void buildInputRecovery();
    void renderInput();

    const RecordingFailure failure_;
    OnboardingFlowState& state_;
    const AppPreferences preferences_;
    const OnboardingEnvironment::InputDeviceLister listInputDevices_;
    DictationInputPicker* picker_ = nullptr;
    VLLabel* currentInput_ = nullptr;
    QPushButton* useDefault_ = nullptr;
    QPushButton* fix_ = nullptr;
};

} // namespace velmora
