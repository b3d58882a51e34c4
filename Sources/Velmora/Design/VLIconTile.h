#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace velmora {

// A symbol on a square tile of the brand colour at low opacity: the
// leading mark of cards. The symbol is drawn in the brand colour at the
// card-title size; the tile is left out of accessibility.
class VLIconTile : public QWidget {
    Q_OBJECT

public:
    enum class Size {
        small,  // 32 wide, radius 6: device cards
        regular // 36 wide, radius 10: preset and status cards
    };

    static constexpr double fillOpacity = 0.12;

    VLIconTile(QString symbol, Size size, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    int side() const;
    double radius() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    const Size size_;
    // The symbol as last drawn, kept until the symbol or the pixel ratio
    // changes: rendering a theme icon costs far more than drawing a pixmap.
    QPixmap rendered_;
};

} // namespace velmora
