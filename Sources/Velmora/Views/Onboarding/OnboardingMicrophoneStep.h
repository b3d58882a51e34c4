#pragma once

#include <QWidget>

#include <memory>

class QPushButton;

namespace velmora {

class AudioSourceDiagnosticsSession;
class DictationInputPicker;
class OnboardingStepHeader;
class OnboardingStatusCard;
struct OnboardingStepContext;

// The third step: the real state of the dictation audio path. Whether the
// microphone is allowed, which input dictation records from and whether it
// is there now, the picker that chooses it, and two ways out when a device is
// missing: the sound settings and a rescan. Nothing is recorded here and
// nothing blocks the footer; while the step is shown it listens to the
// dictation input, and the header's mark follows its level.
class OnboardingMicrophoneStep : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingMicrophoneStep(const OnboardingStepContext& context,
                                      QWidget* parent = nullptr);
    ~OnboardingMicrophoneStep() override;

    // The input level the mark shows (0 to 1).
    double markLevel() const { return markLevel_; }
    // Whether the step is listening to the input now.
    bool isListening() const;

private:
    void renderPermission();
    void renderCurrentInput();
    // Listens to the dictation input anew (after a change of input); a
    // missing input leaves the mark still.
    void listen();
    void showLevel(double level);

    const OnboardingStepContext& context_;
    OnboardingStatusCard* permission_;
    OnboardingStatusCard* currentInput_;
    DictationInputPicker* picker_;
    OnboardingStepHeader* header_;
    std::unique_ptr<AudioSourceDiagnosticsSession> levelSession_;
    double markLevel_ = 0.0;
};

} // namespace velmora
