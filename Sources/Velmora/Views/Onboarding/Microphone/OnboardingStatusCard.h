#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QHBoxLayout;

namespace velmora {

class OnboardingSymbolCircle;
class VLLabel;

// A card of the onboarding steps: a symbol in a tinted circle beside a title
// over a value that wraps to its full height, pushed to the leading edge.
class OnboardingStatusCard : public QWidget {
    Q_OBJECT

public:
    OnboardingStatusCard(const QString& title, const QString& value, const QString& icon,
                         const QColor& tint, QWidget* parent = nullptr);

    // Shows a new value, symbol and tint; unchanged parts stay as drawn.
    void setContent(const QString& value, const QString& icon, const QColor& tint);

    VLLabel& title() const { return *title_; }
    VLLabel& value() const { return *value_; }
    const OnboardingSymbolCircle& symbol() const { return *symbol_; }

private:
    QHBoxLayout* row_;
    OnboardingSymbolCircle* symbol_;
    VLLabel* title_;
    VLLabel* value_;
};

} // namespace velmora
