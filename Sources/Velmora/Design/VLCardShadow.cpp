#include "VLCardShadow.h"

#include "ImageBlur.h"
#include "Velmora/Design/Motion/VLTransitionEffect.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <qdrawutil.h>

#include <cmath>

namespace velmora {

VLCardShadow::VLCardShadow(QWidget& card, double blurRadius, QPointF offset, QColor color,
                           double cornerRadius)
    : QWidget(card.parentWidget())
    , card_(&card)
    , blurRadius_(blurRadius)
    , offset_(offset)
    , color_(color)
    , cornerRadius_(cornerRadius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    card.installEventFilter(this);
    followParent();
}

int VLCardShadow::margin() const {
    // Three standard deviations hold all but a trace of the blur.
    const double sigma = blurRadius_ / 2;
    return static_cast<int>(
        std::ceil(3 * sigma + std::max(std::abs(offset_.x()), std::abs(offset_.y()))));
}

bool VLCardShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == card_) {
        switch (event->type()) {
        case QEvent::ParentChange:
            followParent();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            followGeometry();
            break;
        case QEvent::Show:
        case QEvent::Hide:
            followVisibility();
            break;
        case QEvent::Paint:
            // The card entering or leaving through a transition repaints
            // at every step; its shadow follows the step.
            if (transitionFrame() != paintedFrame_) {
                update();
            }
            break;
        case QEvent::ZOrderChange:
            if (parentWidget() != nullptr) {
                stackUnder(card_);
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VLCardShadow::followParent() {
    if (card_ == nullptr) {
        return;
    }
    if (parentWidget() != card_->parentWidget()) {
        setParent(card_->parentWidget());
    }
    followGeometry();
    if (parentWidget() != nullptr) {
        stackUnder(card_);
    }
    followVisibility();
}

void VLCardShadow::followGeometry() {
    if (card_ == nullptr) {
        return;
    }
    const int spread = margin();
    setGeometry(card_->geometry().adjusted(-spread, -spread, spread, spread));
}

void VLCardShadow::followVisibility() {
    // A card without a parent is a window of its own: a shadow beside it
    // would be a second window, so it stays hidden.
    const bool visible = card_ != nullptr && parentWidget() != nullptr && !card_->isHidden();
    if (isHidden() == visible) {
        setVisible(visible);
    }
}

namespace {

// Sides longer than this are drawn from a stretched copy of their ends.
constexpr int longSide = 1024;

} // namespace

QSize VLCardShadow::renderedSize() const {
    // Past the rounded corner and the blur's reach, every line across the
    // shadow is the same.
    const int end = 2 * margin() + static_cast<int>(std::ceil(cornerRadius_)) + 1;
    const auto along = [end](int length) {
        return length > longSide ? 2 * end + 1 : length;
    };
    return {along(width()), along(height())};
}

const QImage& VLCardShadow::renderedShadow() {
    const qreal ratio = devicePixelRatioF();
    const QSize logical = renderedSize();
    const QSize pixels = (QSizeF(logical) * ratio).toSize();
    if (cache_.size() == pixels && cache_.devicePixelRatio() == ratio) {
        return cache_;
    }
    QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        const int spread = margin();
        QPainterPath outline;
        const QRectF cardRect = QRectF(QPointF(), QSizeF(logical))
                                    .adjusted(spread, spread, -spread, -spread)
                                    .translated(offset_);
        outline.addRoundedRect(cardRect, cornerRadius_, cornerRadius_);
        QColor opaque = color_;
        opaque.setAlphaF(1.0);
        painter.fillPath(outline, opaque);
    }
    // The shape is blurred at full strength and faded afterwards, so the soft
    // edge keeps all its shades.
    const QImage blurred = ImageBlur::gaussian(std::move(shape), blurRadius_ / 2 * ratio);
    cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    cache_.fill(Qt::transparent);
    {
        QPainter painter(&cache_);
        painter.setOpacity(color_.alphaF());
        painter.drawImage(0, 0, blurred);
    }
    cache_.setDevicePixelRatio(ratio);
    slices_ = logical == size() ? QPixmap() : QPixmap::fromImage(cache_);
    ++renderCount_;
    return cache_;
}

void VLCardShadow::paintEvent(QPaintEvent* event) {
    if (size().isEmpty()) {
        return;
    }
    const QImage& image = renderedShadow();
    QPainter painter(this);
    paintedFrame_ = transitionFrame();
    if (!paintedFrame_.isIdentity()) {
        // Faded and scaled as the card is. The card moves only inside its
        // own frame, so the shadow of that frame stays where it is.
        const QPointF centre = QRectF(rect()).center();
        painter.setOpacity(paintedFrame_.opacity);
        painter.translate(centre);
        painter.scale(paintedFrame_.scale, paintedFrame_.scale);
        painter.translate(-centre);
    }
    if (!slices_.isNull()) {
        // Both ends as rendered, the uniform line between them stretched.
        const QSize ends = renderedSize() / 2;
        const QMargins margins(ends.width(), ends.height(), ends.width(), ends.height());
        qDrawBorderPixmap(&painter, rect(), margins, slices_);
        return;
    }
    if (!paintedFrame_.isIdentity()) {
        painter.drawImage(QRectF(rect()), image);
        return;
    }
    const QRect exposed = event->rect();
    const qreal ratio = image.devicePixelRatio();
    const QRectF source(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio);
    painter.drawImage(QRectF(exposed), image, source);
}

VLTransition::Frame VLCardShadow::transitionFrame() const {
    if (card_ != nullptr) {
        if (const auto* effect = qobject_cast<const VLTransitionEffect*>(card_->graphicsEffect())) {
            return effect->frame();
        }
    }
    return {};
}

} // namespace velmora
