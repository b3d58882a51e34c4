#pragma once

#include <QWidget>

class QPushButton;

namespace velmora {

class DictationInputPicker;
class OnboardingStatusCard;
struct OnboardingStepContext;

// The third step: the real state of the dictation audio path. Whether the
// microphone is allowed, which input dictation records from and whether it
// is there now, the picker that chooses it, and two ways out when a device is
// missing: the sound settings and a rescan. Nothing is captured here and
// nothing blocks the footer; the header's mark follows the input level.
class OnboardingMicrophoneStep : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingMicrophoneStep(const OnboardingStepContext& context,
                                      QWidget* parent = nullptr);

private:
    void renderPermission();
    void renderCurrentInput();

    const OnboardingStepContext& context_;
    OnboardingStatusCard* permission_;
    OnboardingStatusCard* currentInput_;
    DictationInputPicker* picker_;
};

} // namespace velmora
