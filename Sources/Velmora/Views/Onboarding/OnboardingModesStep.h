#pragma once

#include <QString>
#include <QWidget>

namespace velmora {

class OnboardingModeOption;
struct OnboardingStepContext;

// The fifth step: Smart (recommended) and Voice as selectable cards, three
// more built-in modes as tiles and a closing line. Choosing a card only
// changes the run's chosen mode; the footer applies it when the user
// continues.
class OnboardingModesStep : public QWidget {
    Q_OBJECT

public:
    static inline const QString body =
        QStringLiteral("Modes control what happens to your voice. You can switch anytime from "
                       "the recording pill or the home screen.");
    static inline const QString closingLine =
        QStringLiteral("All 8 modes are available from the home screen. Smart mode is "
                       "recommended for most workflows.");

    explicit OnboardingModesStep(const OnboardingStepContext& context, QWidget* parent = nullptr);

private:
    QWidget* makeHint(const QString& icon, const QString& name, const QString& detail);

    OnboardingModeOption* smart_;
    OnboardingModeOption* voice_;
};

} // namespace velmora
