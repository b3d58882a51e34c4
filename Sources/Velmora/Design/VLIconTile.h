#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace velmora {

// A symbol on a square tile of its tint at low opacity: the leading mark of
// cards. The symbol is drawn in the tint (the brand colour unless set) at
// the card-title size; the tile is left out of accessibility.
class VLIconTile : public QWidget {
    Q_OBJECT

public:
    enum class Size {
        small,      // 32 wide, radius 6: device cards
        regular,    // 36 wide, radius 10: preset and status cards
        pageHeader, // 34 wide, radius 10: settings page headers
        summary,    // 44 wide, radius 14, a 20 symbol: the diagnostics summary
        listRow,    // 30 wide, radius 10, a 13 symbol: diagnostics rows
    };

    static constexpr double fillOpacity = 0.12;

    VLIconTile(QString symbol, Size size, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    const QColor& tint() const { return tint_; }
    void setTint(const QColor& tint);
    int side() const;
    double radius() const;
    // The symbol's size.
    int glyph() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    const Size size_;
    QColor tint_;
    // The symbol as last drawn, kept until the symbol or the pixel ratio
    // changes: rendering a theme icon costs far more than drawing a pixmap.
    QPixmap rendered_;
};

} // namespace velmora
