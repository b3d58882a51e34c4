#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace velmora {

class VLAnimationDriver;
class VLCardShadow;

// A card: a rounded surface (radius 18) with a soft shadow, lit by 0.03
// while the pointer is over it. Standard cards sit one step above the
// background, raised ones two. Holds whatever layout its owner gives it.
class VLCard : public QWidget {
    Q_OBJECT

public:
    enum class CardElevation { standard, raised };

    static constexpr double hoverBrightness = 0.03;

    VLCard(CardElevation elevation, QWidget* parent, ContinuousClock& clock);
    ~VLCard() override;

    CardElevation elevation() const { return elevation_; }
    bool isHovered() const { return hovered_; }
    double brightness() const;
    QColor fillColor() const;

    static double shadowRadius(CardElevation elevation);
    static QPointF shadowOffset(CardElevation elevation);
    static QColor shadowColor();

    // The shadow painted behind the card; it exists beside the card in the
    // same parent and shows only while the card has one.
    const VLCardShadow& shadow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    const CardElevation elevation_;
    VLAnimationDriver* driver_;
    // Owned by the card (deleted with it) but parented beside it.
    QPointer<VLCardShadow> shadow_;
    bool hovered_ = false;
};

} // namespace velmora
