/*
 * Shows one status item as a tile beside a title and a value, on a rounded background that changes
 * under the pointer. setItem copies the item and passes its parts to the child widgets, which draw
 * themselves. paintEvent draws the background alone. The enter and leave events flip a flag that
 * paintEvent reads, so each of them has to request a repaint.
 */
#include "HomeStatusCard.h"

#include "HomeSymbolTile.h"
#include "HomeToneColor.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

constexpr int tileSide = 30;

} // namespace

HomeStatusCard::HomeStatusCard(QWidget* parent)
    : QWidget(parent)
    , tile_(new HomeSymbolTile(tileSide, VLRadius::tile, VLTypeSize::headline, this))
    , title_(
          new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this))
    , value_(new VLLabel(QString(), VLFont::font(VLTypeSize::body), VLColor::textPrimary(), this)) {
    setAttribute(Qt::WA_Hover);
    // The value is shortened when the card is too narrow, so a long one does not force the card
    // wider.
    value_->setElided(true);
    value_->setObjectName(QStringLiteral("statusValue"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(VLSpacing::medium, VLSpacing::medium, VLSpacing::medium,
                            VLSpacing::medium);
    row->setSpacing(VLSpacing::medium);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xxSmall);
    column->addWidget(title_);
    column->addWidget(value_);
    row->addWidget(tile_, 0, Qt::AlignVCenter);
    // The stretch gives the texts the width that the tile leaves over.
    row->addLayout(column, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HomeStatusCard::setItem(const MainWindowHomeStatusItem& item) {
    // The same item again changes nothing, so repeated refreshes of the panel cost little.
    if (item == item_) {
        return;
    }
    item_ = item;
    // The name follows the title, so a title of "Model" gives "statusCardModel". The card has no
    // object name before its first new item.
    setObjectName(QStringLiteral("statusCard") + item.title);
    tile_->setSymbol(item.iconName, HomeToneColor::color(item.tone));
    title_->setText(item.title);
    value_->setText(item.value);
    setAccessibleName(item.title + QStringLiteral(": ") + item.value);
    update();
}

void HomeStatusCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // There is no outline here, so the shape uses the full rectangle without a half pixel inset.
    shape.addRoundedRect(QRectF(rect()), VLRadius::panel, VLRadius::panel);
    painter.fillPath(shape, hovered_ ? VLColor::surfaceElevated() : VLColor::surface());
}

// The base class handles the event first, then the flag is set before the repaint that depends on
// it. leaveEvent mirrors this.
void HomeStatusCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovered_ = true;
    update();
}

void HomeStatusCard::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = false;
    update();
}

} // namespace velmora
