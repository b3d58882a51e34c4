#pragma once

#include "Velmora/Views/Onboarding/SonarMark/SonarMarkState.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace velmora {

class SonarMark;
class VLLabel;
struct OnboardingStepContext;

// The head of every onboarding step: the logo mark in the step's state, the
// title (larger on the first and last steps) and, when given, a body line,
// all centred and shown verbatim.
class OnboardingStepHeader : public QWidget {
    Q_OBJECT

public:
    OnboardingStepHeader(const OnboardingStepContext& context, SonarMarkState mark,
                         const QString& title, const std::optional<QString>& body, bool isBookend,
                         QWidget* parent = nullptr);

    SonarMark& mark() const { return *mark_; }
    VLLabel& title() const { return *title_; }
    VLLabel* body() const { return body_; }

private:
    SonarMark* mark_;
    VLLabel* title_;
    VLLabel* body_ = nullptr;
};

} // namespace velmora
