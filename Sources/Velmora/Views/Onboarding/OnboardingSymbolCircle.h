#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace velmora {

// A symbol in its tint centred in a circle of the tint at 12 % opacity: the
// leading mark of onboarding's permission rows and status cards.
class OnboardingSymbolCircle : public QWidget {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.12;

    OnboardingSymbolCircle(QString symbol, QColor tint, int diameter, int symbolSize,
                           QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    const QColor& tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString symbol_;
    const QColor tint_;
    const int symbolSize_;
};

} // namespace velmora
