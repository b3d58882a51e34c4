#pragma once

#include "Velmora/Views/Onboarding/OnboardingCard.h"

class QPushButton;

namespace velmora {

class PermissionsManager;

// Shown on the ready step while paste access is missing: transcripts will
// only reach the clipboard. Its button asks for Accessibility access and
// opens the desktop's settings page for it.
class OnboardingInsertionNotice : public OnboardingCard {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.05;

    explicit OnboardingInsertionNotice(PermissionsManager& permissions, QWidget* parent = nullptr);

    QPushButton& openSettingsButton() const { return *openSettings_; }

private:
    QPushButton* openSettings_;
};

} // namespace velmora
