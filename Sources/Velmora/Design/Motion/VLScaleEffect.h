#pragma once

#include <QGraphicsEffect>

namespace velmora {

// Draws a widget, its children included, scaled about its centre (1 leaves
// it unchanged), the way a card swells slightly under the pointer. The
// enlarged drawing may reach past the widget's own rectangle.
class VLScaleEffect final : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit VLScaleEffect(QObject* parent = nullptr);

    double scale() const { return scale_; }
    void setScale(double scale);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double scale_ = 1.0;
};

} // namespace velmora
