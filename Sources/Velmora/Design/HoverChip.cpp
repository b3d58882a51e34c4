/*
 * Paints a capsule button from two states: the checked state, which the owner sets, and a hover
 * value that an animation driver moves between 0 and 1. Entering or leaving the widget starts the
 * driver, its value changes request a repaint, and painting reads the colours and the font anew.
 * The size hint and the painting lay out the same paddings, symbol and label separately, so a
 * change to one needs the same change in the other.
 */
#include "HoverChip.h"

#include "SymbolIcon.h"
#include "VLColor.h"
#include "VLFont.h"
#include "VLPointerStyle.h"
#include "VLRadius.h"
#include "VLSpacing.h"
#include "VLTypeSize.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace velmora {
namespace {

constexpr int horizontalPadding = VLSpacing::medium;
constexpr int verticalPadding = VLSpacing::small;
constexpr int iconSpacing = VLSpacing::xSmall;

// Blends linearly, alpha included: 0 gives `from`, 1 gives `to`, and a channel going from 0.2 to
// 0.6 is 0.4 at an amount of 0.5.
QColor mix(const QColor& from, const QColor& to, double amount) {
    const auto blend = [amount](float a, float b) {
        return static_cast<float>(a + (b - a) * amount);
    };
    return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
                            blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
}

} // namespace

HoverChip::HoverChip(QString label, std::optional<QString> icon, bool isSelected,
                     QColor selectedColor, std::function<void()> action, QWidget* parent,
                     ContinuousClock& clock)
    : VLInteractiveButton(parent, clock)
    , label_(std::move(label))
    , icon_(std::move(icon))
    , selectedColor_(std::move(selectedColor))
    , action_(std::move(action))
    , hoverDriver_(new VLAnimationDriver(clock, 0.0, this)) {
    setAttribute(Qt::WA_Hover);
    // Has to come before setChecked(), which does nothing on a button that is not checkable.
    setCheckable(true);
    setChecked(isSelected);
    setAccessibleName(label_);
    setFlat(true);
    VLPointerStyle::apply(*this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(hoverDriver_, &VLAnimationDriver::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a chip without an action ignores the
        // click.
        if (action_) {
            action_();
        }
    });
}

HoverChip::~HoverChip() = default;

// Does not run the action: that hangs on clicked, which setChecked() does not emit. The owner can
// therefore call this from within the action.
void HoverChip::setSelected(bool selected) {
    setChecked(selected);
    update();
}

// A selected chip ignores the hover value, but the driver still follows the pointer, so a chip
// deselected under the pointer shows its hovered surface.
QColor HoverChip::backgroundColor() const {
    if (isSelected()) {
        return selectedColor_;
    }
    return mix(VLColor::surface(), VLColor::surfaceElevated(), hoverDriver_->value());
}

QColor HoverChip::foregroundColor() const {
    return isSelected() ? VLColor::backgroundDark() : VLColor::textSecondary();
}

QFont HoverChip::labelFont() const {
    return VLFont::font(VLTypeSize::body, isSelected() ? QFont::DemiBold : QFont::Normal);
}

QSize HoverChip::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    double width = metrics.horizontalAdvance(label_);
    if (icon_) {
        width += VLTypeSize::caption + iconSpacing;
    }
    const double height = std::max<double>(metrics.height(), VLTypeSize::caption);
    // Rounded up so that a fractional text width is not cut off: 40.2 becomes 41 before the
    // padding is added on both sides.
    return QSize(qCeil(width) + 2 * horizontalPadding, qCeil(height) + 2 * verticalPadding);
}

void HoverChip::paintContent(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    const double radius = VLRadius::capsule(bounds);
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, backgroundColor());

    const QRectF content =
        bounds.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    double x = content.left();
    if (icon_) {
        const int side = VLTypeSize::caption;
        const QPixmap symbol =
            SymbolIcon::pixmap(*icon_, foregroundColor(), side, devicePixelRatioF());
        painter.drawPixmap(QPointF(x, content.center().y() - side / 2.0), symbol);
        x += side + iconSpacing;
    }
    painter.setFont(labelFont());
    painter.setPen(foregroundColor());
    painter.drawText(QRectF(x, content.top(), content.right() - x, content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label_);
}

void HoverChip::enterEvent(QEnterEvent* event) {
    setHovered(true);
    VLInteractiveButton::enterEvent(event);
}

void HoverChip::leaveEvent(QEvent* event) {
    setHovered(false);
    VLInteractiveButton::leaveEvent(event);
}

// A checkable button would toggle itself here on a click, before clicked is emitted; with nothing
// done, the action still sees the old selection.
void HoverChip::nextCheckState() {
    // The owner decides the selection through setSelected().
}

void HoverChip::setHovered(bool hovered) {
    // A repeated enter or leave must not start the animation again.
    if (hovered == hovered_) {
        return;
    }
    hovered_ = hovered;
    hoverDriver_->animateTo(hovered ? 1.0 : 0.0, VLAnimation::quick());
}

} // namespace velmora
