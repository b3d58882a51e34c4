#pragma once

#include <QWidget>

namespace velmora {

// "Beta" in small semibold accent type on a capsule of the accent colour
// at low opacity, beside a switch whose feature is still in testing.
class ExperimentalBetaBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.12;
    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 2;

    explicit ExperimentalBetaBadge(QWidget* parent = nullptr);

    static QString text();
    static QFont textFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
