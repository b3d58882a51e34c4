/*
 * Draws a symbol and caption itself and runs a callback when clicked. Enter and leave events set
 * the hover flag and request a repaint, which reads the flag to colour both parts alike. The size
 * hint and the painting rely on the same symbol side and gap, so the two must change together.
 */
#include "BottomBarButton.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QPainter>

namespace velmora {

BottomBarButton::BottomBarButton(QString icon, QString label, std::function<void()> action,
                                 QWidget* parent)
    : QAbstractButton(parent)
    , icon_(std::move(icon))
    , label_(std::move(label))
    , action_(std::move(action)) {
    // The base class gets the label as well, so that text() and accessibility tools can read it;
    // painting uses label_.
    setText(label_);
    setFont(VLFont::font(VLTypeSize::caption));
    // With both directions fixed, layouts hold the button at its sizeHint(), which is measured
    // with the font set just above.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    VLPointerStyle::apply(*this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty action makes the click do nothing; calling it would throw.
        if (action_) {
            action_();
        }
    });
}

QColor BottomBarButton::foregroundColor() const {
    return isHovered_ ? VLColor::textPrimary() : VLColor::textTertiary();
}

QSize BottomBarButton::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // The width is symbol, gap and caption in a row; the height is the larger of text and symbol,
    // so neither is cut off.
    return {VLTypeSize::tag + VLSpacing::xSmall + metrics.horizontalAdvance(label_),
            std::max(metrics.height(), static_cast<int>(VLTypeSize::tag))};
}

void BottomBarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = foregroundColor();
    const int symbolSide = VLTypeSize::tag;
    // The pixel ratio is passed along so that the symbol can be rendered for the screen's density.
    const QPixmap symbol = SymbolIcon::pixmap(icon_, color, symbolSide, devicePixelRatioF());
    // Centres the symbol vertically: a side of 12 in a height of 20 would start at y = 4.
    painter.drawPixmap(QRect(0, (height() - symbolSide) / 2, symbolSide, symbolSide), symbol);
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(rect().adjusted(symbolSide + VLSpacing::xSmall, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, label_);
}

void BottomBarButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    isHovered_ = true;
    // The colour is chosen during painting, so without this request the old one would remain until
    // some other repaint.
    update();
}

void BottomBarButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    isHovered_ = false;
    update();
}

} // namespace velmora
