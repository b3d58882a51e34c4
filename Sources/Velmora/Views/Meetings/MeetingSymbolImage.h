#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace velmora {

// A symbol in one colour, centred in a fixed square frame; decoration only,
// so it is left out of accessibility.
class MeetingSymbolImage : public QWidget {
    Q_OBJECT

public:
    MeetingSymbolImage(QString symbol, QColor color, int glyphSize, int frameSide,
                       QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    const QColor& color() const { return color_; }
    void setSymbol(const QString& symbol, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QColor color_;
    const int glyphSize_;
    // Kept until the pixel ratio changes: rendering a theme icon costs far
    // more than drawing a pixmap.
    QPixmap rendered_;
};

} // namespace velmora
