#pragma once

#include <QWidget>

namespace velmora {

// Where the passed test dictation went and what to try next in the main
// window: two rows of information, no actions.
class OnboardingNextStepsCard : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingNextStepsCard(QWidget* parent = nullptr);
};

} // namespace velmora
