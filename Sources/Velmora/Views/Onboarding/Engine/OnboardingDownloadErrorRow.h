#pragma once

#include "Velmora/Views/Onboarding/OnboardingCard.h"

#include <QString>

namespace velmora {

class OnboardingFooterButton;
class VLLabel;

// The model manager's last download message on a faint warning strip, shown
// verbatim, with "Retry download" under it and, where the step allows going
// on without a model, "Skip for now" beside it.
class OnboardingDownloadErrorRow : public OnboardingCard {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.05;

    explicit OnboardingDownloadErrorRow(QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    void setSkipOffered(bool offered);

Q_SIGNALS:
    void retryRequested();
    void skipRequested();

private:
    VLLabel* message_;
    OnboardingFooterButton* retry_;
    OnboardingFooterButton* skip_;
};

} // namespace velmora
