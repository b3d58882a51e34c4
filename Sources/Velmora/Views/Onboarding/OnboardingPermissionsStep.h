#pragma once

#include <QWidget>

namespace velmora {

class OnboardingPermissionRow;
struct OnboardingStepContext;

// The second step: the microphone (required), paste access (recommended)
// and Input Monitoring (optional), each with its live status and the one
// control that fits it. Only the footer decides whether the user moves on.
class OnboardingPermissionsStep : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingPermissionsStep(const OnboardingStepContext& context,
                                       QWidget* parent = nullptr);

private:
    OnboardingPermissionRow* microphone_;
    OnboardingPermissionRow* accessibility_;
    OnboardingPermissionRow* inputMonitoring_;
};

} // namespace velmora
