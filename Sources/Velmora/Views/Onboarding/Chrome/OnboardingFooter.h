#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QWidget>

namespace velmora {

class OnboardingFooterButton;

// The footer under the steps: the primary action, "Back" from the second
// step on, and "Skip test" while the guided test can be skipped. It shows
// what the flow tells it and reports the presses.
class OnboardingFooter : public QWidget {
    Q_OBJECT

public:
    static inline const QString skipHelp =
        QStringLiteral("Turn off the guided dictation test and finish setup now");

    explicit OnboardingFooter(ContinuousClock& clock, QWidget* parent = nullptr);

    void setPrimary(const QString& label, bool disabled);
    void setShowsBack(bool shows);
    void setShowsSkip(bool shows);

    OnboardingFooterButton& primaryButton() const { return *primary_; }

Q_SIGNALS:
    void primaryClicked();
    void backClicked();
    void skipClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OnboardingFooterButton* primary_;
    OnboardingFooterButton* back_;
    OnboardingFooterButton* skip_;
};

} // namespace velmora
