#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// A small tag: dark semibold text on a colour, in a rectangle with corner
// radius 4.
class TagBadge : public QWidget {
    Q_OBJECT

public:
    TagBadge(QString label, QColor color, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    const QColor& color() const { return color_; }

    static QFont labelFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString label_;
    const QColor color_;
};

} // namespace velmora
