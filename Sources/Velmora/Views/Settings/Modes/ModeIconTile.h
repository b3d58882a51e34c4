#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

namespace velmora {

// The large tile of a mode's symbol at the head of its detail: the symbol in
// the tint, centred on a rounded square of the tint at low opacity. A name
// that resolves to nothing leaves the tile empty. Left out of
// accessibility.
class ModeIconTile : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 44;
    static constexpr int glyph = 24;
    static constexpr double fillOpacity = 0.12;

    ModeIconTile(const QString& symbol, const QColor& tint, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    // Whether the symbol resolved to something drawn.
    bool showsSymbol() const { return !icon_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    const QColor tint_;
    QIcon icon_;
};

} // namespace velmora
