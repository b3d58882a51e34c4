/*
 * Paints a rounded, single-colour background behind whatever layout the widget holds, and offers a
 * ready-made version with one selectable label.
 */
#include "MeetingCapsule.h"

#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

MeetingCapsule::MeetingCapsule(QColor fill, int horizontalPadding, int verticalPadding,
                               QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)) {
    // The padding sits on the widget, not on its layout. With paddings 10 and 4, a 60 by 16 label
    // gives an 80 by 24 capsule.
    setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

MeetingCapsule* MeetingCapsule::text(const QString& text, const QFont& font, const QColor& color,
                                     const QColor& fill, int horizontalPadding, int verticalPadding,
                                     QWidget* parent) {
    auto* capsule = new MeetingCapsule(fill, horizontalPadding, verticalPadding, parent);
    auto* row = new QHBoxLayout(capsule);
    // Zeroed because the widget's margins already give the padding; the layout's default margins
    // would add to it.
    row->setContentsMargins(0, 0, 0, 0);
    capsule->label_ = new VLLabel(text, font, color, capsule);
    capsule->label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(capsule->label_);
    capsule->setAccessibleName(text);
    return capsule;
}

QString MeetingCapsule::labelText() const {
    return label_ != nullptr ? label_->text() : QString();
}

void MeetingCapsule::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Uses the full rect, not the contents rect, so the fill also covers the padding.
    const QRectF bounds(rect());
    const double radius = VLRadius::capsule(bounds);
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, fill_);
}

} // namespace velmora
