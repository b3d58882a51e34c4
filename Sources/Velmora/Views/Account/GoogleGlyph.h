#pragma once

#include <QWidget>

namespace velmora {

// The Google mark of the sign-in button: the letter "G" on a small light
// rounded square.
class GoogleGlyph final : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 18;

    explicit GoogleGlyph(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
