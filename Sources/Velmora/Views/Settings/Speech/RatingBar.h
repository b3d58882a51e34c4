#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace velmora {

// A model's speed, accuracy or quality rating: its label in a 44-wide column
// aligned to the trailing edge, then a 3-tall capsule track filled from the
// leading edge to the rating. Bars stacked above one another start at the
// same place. Read out as one element ("Speed: 85%").
class RatingBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int labelWidth = 44;
    static constexpr int barHeight = 3;
    static constexpr int spacing = 2;

    // `value` is a fraction from 0 to 1.
    RatingBar(const QString& label, double value, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    double value() const { return value_; }

    // Primary from 0.8 up, secondary from 0.5 up, warning below.
    static QColor fillColor(double value);
    // "<label>: <value × 100, truncated>%".
    static QString accessibleText(const QString& label, double value);
    static QFont labelFont();

    // The filled part of the track at the bar's current width.
    QRectF fillRect() const;
    QRectF trackRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString label_;
    const double value_;
};

} // namespace velmora
