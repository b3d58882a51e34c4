#pragma once

#include "Velmora/Views/Onboarding/Ready/OnboardingReadyRules.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;

namespace velmora {

class FeaturePill;
class FirstDictationRecap;
class OnboardingInsertionNotice;
class OnboardingStepHeader;
class VLLabel;
struct OnboardingStepContext;

// The last step: how to start a recording with the permissions actually
// granted, the passing test dictation, the setup in four pills, and what is
// still missing (paste access, Input Monitoring, a local Whisper model). It
// keeps nothing of its own and follows the statuses and models as they
// change.
class OnboardingReadyStep : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingReadyStep(const OnboardingStepContext& context, QWidget* parent = nullptr);

    OnboardingStepHeader& header() const { return *header_; }
    FirstDictationRecap& recap() const { return *recap_; }
    const QList<OnboardingReadyRules::Pill>& pills() const { return pills_; }

private:
    void render();
    void showPills(const QList<OnboardingReadyRules::Pill>& pills);

    const OnboardingStepContext& context_;
    OnboardingStepHeader* header_ = nullptr;
    FirstDictationRecap* recap_ = nullptr;
    QWidget* pillRow_ = nullptr;
    QHBoxLayout* pillLayout_ = nullptr;
    QList<OnboardingReadyRules::Pill> pills_;
    OnboardingInsertionNotice* insertionNotice_ = nullptr;
    VLLabel* inputMonitoringLine_ = nullptr;
    VLLabel* modelTip_ = nullptr;
};

} // namespace velmora
