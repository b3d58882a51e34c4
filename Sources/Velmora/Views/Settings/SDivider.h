#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// A hairline between the rows of a section: 1 pixel of the primary text
// colour at 12 % opacity, as wide as its container offers.
class SDivider : public QWidget {
    Q_OBJECT

public:
    static constexpr double opacity = 0.12;

    explicit SDivider(QWidget* parent = nullptr);

    static QColor color();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
