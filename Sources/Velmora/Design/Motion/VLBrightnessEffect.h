#pragma once

#include <QGraphicsEffect>

namespace velmora {

// Draws a widget with a brightness added to each colour channel of its
// pixels (0 leaves it unchanged), the way the hover styles light a control.
class VLBrightnessEffect final : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit VLBrightnessEffect(QObject* parent = nullptr);

    double brightness() const { return brightness_; }
    void setBrightness(double brightness);

    // `image` (premultiplied) with `amount` added to red, green and blue of
    // every pixel in proportion to its coverage; transparent pixels stay so.
    static QImage brightened(QImage image, double amount);

protected:
    void draw(QPainter* painter) override;

private:
    double brightness_ = 0;
};

} // namespace velmora
