#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// A flat rounded surface in one colour, with an optional hairline border:
// the tinted strips and fields that sit inside a workspace (a notice, a
// search field, a selected row). Holds whatever layout its owner gives it.
class VLTintedPanel : public QWidget {
    Q_OBJECT

public:
    VLTintedPanel(QColor fill, double radius, QWidget* parent = nullptr);

    const QColor& fill() const { return fill_; }
    void setFill(const QColor& fill);
    double radius() const { return radius_; }
    // A 1-pixel border in `color`; an invalid colour draws none.
    void setBorder(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    QColor border_;
    const double radius_;
};

} // namespace velmora
