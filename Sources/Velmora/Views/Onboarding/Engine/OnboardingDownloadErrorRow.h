#pragma once

#include "Velmora/Views/Onboarding/OnboardingCard.h"

#include <QString>

namespace velmora {

class ContinuousClock;
class OnboardingFooterButton;
class VLLabel;

// The model manager's last download message on a faint warning strip, shown
// verbatim, with "Retry download" under it and, where the step allows going
// on without a model, "Skip for now" beside it.
class OnboardingDownloadErrorRow : public OnboardingCard {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.05;

    // Its buttons fade on hover with `clock`.
    OnboardingDownloadErrorRow(QWidget* parent, ContinuousClock& clock);

    void setMessage(const QString& message);
    QString message() const;
    void setSkipOffered(bool offered);
    // While a retry runs: "Retry download" reads "Trying again…" and takes
    // no clicks, and Skip waits.
    void setTrying(bool trying);
    bool isTrying() const { return trying_; }
    // "Last tried at <time>." under the message; nothing when empty.
    void setLastTry(const QString& time);
    QString lastTry() const;

Q_SIGNALS:
    void retryRequested();
    void skipRequested();

private:
    VLLabel* message_;
    VLLabel* lastTry_;
    bool trying_ = false;
    bool skipOffered_ = false;
    OnboardingFooterButton* retry_;
    OnboardingFooterButton* skip_;
};

} // namespace velmora
