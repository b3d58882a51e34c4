/*
 * Paints a rounded card with a diagonal gradient and lets a drop shadow effect add the shadow
 * around it. The tint colours the gradient's far end; changing it schedules a repaint, which reads
 * the new colour.
 */
#include "HomeHeroCard.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"

#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

constexpr double shadowOpacity = 0.12;
constexpr double shadowBlur = 8;
constexpr double shadowDrop = 2;

} // namespace

HomeHeroCard::HomeHeroCard(QWidget* parent) : QWidget(parent), tint_(VLColor::primary()) {
    setObjectName(QStringLiteral("workspaceHeroCard"));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(VLColor::withOpacity(VLColor::backgroundDark(), shadowOpacity));
    shadow->setBlurRadius(shadowBlur);
    shadow->setOffset(0, shadowDrop);
    // The widget takes ownership of the effect. The shadow follows the alpha of what is painted,
    // so it takes the rounded outline from paintEvent rather than the widget's rectangle.
    setGraphicsEffect(shadow);
}

void HomeHeroCard::setTint(const QColor& tint) {
    // Setting the tint already in use costs no repaint, so callers may set it on every refresh.
    if (tint != tint_) {
        tint_ = tint;
        update();
    }
}

void HomeHeroCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QLinearGradient fill(bounds.topLeft(), bounds.bottomRight());
    fill.setColorAt(0, VLColor::surfaceElevated());
    fill.setColorAt(1, VLColor::withOpacity(tint_, tintOpacity));
    QPainterPath card;
    card.addRoundedRect(bounds, VLRadius::card, VLRadius::card);
    painter.fillPath(card, fill);
}

} // namespace velmora
