/*
 * Paints a selectable card with a symbol, a label and a wrapping subtitle, and reports clicks
 * through a callback. Selection, enabled state and hover are kept apart, and the colour helpers
 * combine them at paint time, so each change of state has to end in a repaint. Pointer events pass
 * through setHovered() to an animation driver, whose value blends the fills in paintContent(). A
 * click does not select the card; its owner does that with setSelected().
 */
#include "ModelOptionCard.h"

#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLDisplayTypeSize.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace velmora {
namespace {

constexpr int symbolSize = VLDisplayTypeSize::emptyStateSymbol;
constexpr double outlineWidth = 1.0;
constexpr double selectionOutlineOpacity = 0.25;
constexpr double hoverFillOpacity = 0.5;
constexpr double disabledSymbolOpacity = 0.5;

QFont labelFont() {
    return VLFont::font(VLTypeSize::callout, QFont::Medium);
}

QFont subtitleFont() {
    return VLFont::font(VLTypeSize::caption);
}

} // namespace

// The hover driver starts at 0, so the card first appears with its resting fill.
ModelOptionCard::ModelOptionCard(QString icon, QString label, QString subtitle, bool isSelected,
                                 bool isEnabled, std::function<void()> onTap, QWidget* parent,
                                 ContinuousClock& clock)
    : VLInteractiveButton(parent, clock)
    , icon_(std::move(icon))
    , label_(std::move(label))
    , subtitle_(std::move(subtitle))
    , isSelected_(isSelected)
    , onTap_(std::move(onTap))
    , hoverDriver_(new VLAnimationDriver(clock, 0.0, this)) {
    setAttribute(Qt::WA_Hover);
    setFlat(true);
    setAccessibleName(label_);
    setAccessibleDescription(subtitle_);
    setFixedHeight(cardHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    VLPointerStyle::apply(*this);
    setEnabled(isEnabled);
    connect(hoverDriver_, &VLAnimationDriver::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (onTap_) {
            onTap_();
        }
    });
}

ModelOptionCard::~ModelOptionCard() = default;

void ModelOptionCard::setSelected(bool selected) {
    if (selected != isSelected_) {
        isSelected_ = selected;
        update();
    }
}

// No new layout is requested because the size hints do not depend on the subtitle. The accessible
// description has to follow the painted text.
void ModelOptionCard::setSubtitle(const QString& subtitle) {
    if (subtitle != subtitle_) {
        subtitle_ = subtitle;
        setAccessibleDescription(subtitle_);
        update();
    }
}

// The repaint comes from changeEvent(), which setEnabled() triggers when the state really changes.
void ModelOptionCard::setChoiceEnabled(bool enabled) {
    setEnabled(enabled);
}

// Disabled takes precedence over selected. The 0.5 used here multiplies with contentOpacity(), so
// a disabled symbol is fainter than the label beneath it.
QColor ModelOptionCard::iconColor() const {
    if (!isEnabled()) {
        return VLColor::withOpacity(VLColor::textTertiary(), disabledSymbolOpacity);
    }
    return isSelected_ ? VLColor::primary() : VLColor::textTertiary();
}

QColor ModelOptionCard::labelColor() const {
    if (!isEnabled()) {
        return VLColor::textTertiary();
    }
    return isSelected_ ? VLColor::primary() : VLColor::textSecondary();
}

// Gives the settled fill without the easing. paintContent() mixes the same colours by the driver's
// value, so keep the two in step.
QColor ModelOptionCard::fillColor() const {
    if (isSelected_ && isEnabled()) {
        return VLColor::surfaceRaised();
    }
    if (showsHover()) {
        return VLColor::withOpacity(VLColor::surfaceRaised(), hoverFillOpacity);
    }
    return VLColor::surfaceElevated();
}

// Unlike the fill, the outline ignores the enabled state, so a disabled card still shows that it
// is selected.
QColor ModelOptionCard::outlineColor() const {
    return isSelected_ ? VLColor::withOpacity(VLColor::primary(), selectionOutlineOpacity)
                       : QColor(Qt::transparent);
}

double ModelOptionCard::contentOpacity() const {
    return isEnabled() ? 1.0 : disabledOpacity;
}

bool ModelOptionCard::showsHover() const {
    return hovered_ && isEnabled();
}

// Measures only the label, since the subtitle wraps to whatever width the card gets.
QSize ModelOptionCard::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    return {qCeil(metrics.horizontalAdvance(label_)) + 2 * VLSpacing::large, cardHeight};
}

// Leaves room for the symbol alone, so a layout may squeeze the card below its label's width; the
// label is then elided.
QSize ModelOptionCard::minimumSizeHint() const {
    return {symbolSize + 2 * VLSpacing::large, cardHeight};
}

void ModelOptionCard::paintContent(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(contentOpacity());
    // A stroke is centred on its path, so the path is pulled in by half the outline width. On a
    // card 200 wide it runs from 0.5 to 199.5 and the 1.0 stroke covers exactly 0 to 200.
    const QRectF bounds = QRectF(rect()).adjusted(outlineWidth / 2, outlineWidth / 2,
                                                  -outlineWidth / 2, -outlineWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(bounds, VLRadius::card, VLRadius::card);

    // The hover fill eases in over the resting one.
    const double hover = isEnabled() && !(isSelected_ && isEnabled()) ? hoverDriver_->value() : 0;
    // A selected card shows no hover fill, but the driver keeps running. If it is deselected under
    // the pointer, the hover fill is there at once.
    if (isSelected_ && isEnabled()) {
        painter.fillPath(shape, VLColor::surfaceRaised());
    } else {
        painter.save();
        // setOpacity() replaces the current value instead of multiplying it, so the content
        // opacity is included both times. On an enabled card with hover at 0.25, the resting fill
        // is drawn at 0.75 and the raised one at 0.25 times its own 0.5, which is 0.125.
        painter.setOpacity(contentOpacity() * (1.0 - hover));
        painter.fillPath(shape, VLColor::surfaceElevated());
        painter.setOpacity(contentOpacity() * hover);
        painter.fillPath(shape, VLColor::withOpacity(VLColor::surfaceRaised(), hoverFillOpacity));
        painter.restore();
    }
    painter.strokePath(shape, QPen(VLColor::surfaceRaised(), outlineWidth));
    // Drawn over the neutral outline, which shows through because the selection colour has an
    // opacity of only 0.25.
    if (isSelected_) {
        painter.strokePath(shape, QPen(outlineColor(), outlineWidth));
    }

    // Symbol, then title and subtitle, centred as one column.
    const QRectF content = QRectF(rect()).adjusted(VLSpacing::large, VLSpacing::medium,
                                                   -VLSpacing::large, -VLSpacing::medium);
    const QFontMetricsF labelMetrics(labelFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    // Measured with the width and wrapping used for drawing, so that the column height counts
    // every subtitle line.
    const QRectF subtitleBounds =
        subtitleMetrics.boundingRect(QRectF(0, 0, content.width(), content.height()),
                                     Qt::AlignHCenter | Qt::TextWordWrap, subtitle_);
    const double columnHeight = symbolSize + VLSpacing::medium + labelMetrics.height() +
                                VLSpacing::xSmall + subtitleBounds.height();
    // With 100 of height, a column of 84 starts 8 down. One of 120 starts at 0 instead of -10, so
    // symbol and label stay in place and the subtitle runs short of room at the bottom.
    double y = content.top() + std::max(0.0, (content.height() - columnHeight) / 2);

    const QPixmap symbol = SymbolIcon::pixmap(icon_, iconColor(), symbolSize, devicePixelRatioF());
    painter.drawPixmap(QPointF(content.center().x() - symbolSize / 2.0, y), symbol);
    y += symbolSize + VLSpacing::medium;

    painter.setFont(labelFont());
    painter.setPen(labelColor());
    // A label wider than the card ends in an ellipsis rather than being cut
    // at both sides.
    painter.drawText(QRectF(content.left(), y, content.width(), labelMetrics.height()),
                     Qt::AlignHCenter | Qt::AlignVCenter,
                     labelMetrics.elidedText(label_, Qt::ElideRight, content.width()));
    y += labelMetrics.height() + VLSpacing::xSmall;

    painter.setFont(subtitleFont());
    painter.setPen(VLColor::textTertiary());
    painter.drawText(QRectF(content.left(), y, content.width(), content.bottom() - y),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, subtitle_);
}

void ModelOptionCard::enterEvent(QEnterEvent* event) {
    setHovered(true);
    VLInteractiveButton::enterEvent(event);
}

void ModelOptionCard::leaveEvent(QEvent* event) {
    setHovered(false);
    VLInteractiveButton::leaveEvent(event);
}

// Colours, opacity and hover all depend on isEnabled(), which can also change through a parent
// widget, so the repaint hangs on the event and not on setChoiceEnabled().
void ModelOptionCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
    VLInteractiveButton::changeEvent(event);
}

void ModelOptionCard::setHovered(bool hovered) {
    // A repeated state must not start the animation again.
    if (hovered == hovered_) {
        return;
    }
    hovered_ = hovered;
    hoverDriver_->animateTo(hovered ? 1.0 : 0.0, VLAnimation::quick());
}

} // namespace velmora
