#pragma once

#include "Velmora/Views/Onboarding/OnboardingCard.h"

#include <QString>

namespace velmora {

class OnboardingFooterButton;
class VLLabel;

// The model manager's last download message on a faint warning strip, shown
// verbatim, with "Retry download" under it.
class OnboardingDownloadErrorRow : public OnboardingCard {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.05;

    explicit OnboardingDownloadErrorRow(QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;

Q_SIGNALS:
    void retryRequested();

private:
    VLLabel* message_;
    OnboardingFooterButton* retry_;
};

} // namespace velmora
