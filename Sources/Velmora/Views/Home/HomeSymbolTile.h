#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace velmora {

// A symbol in its tint on a rounded square of the same tint at 12 %: the
// state icon of the readiness panel and the icons of the status cards.
// Left out of accessibility: the text beside it says the same.
class HomeSymbolTile : public QWidget {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.12;

    HomeSymbolTile(int side, double radius, int symbolSize, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, const QColor& tint);
    const QString& symbol() const { return symbol_; }
    const QColor& tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const double radius_;
    const int symbolSize_;
    QString symbol_;
    QColor tint_;
};

} // namespace velmora
