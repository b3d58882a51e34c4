#include "VLMenuButton.h"

#include "SymbolIcon.h"
#include "VLPointerStyle.h"
#include "VLStyleSheet.h"

#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace velmora {

VLMenuButton::VLMenuButton(const QString& title, QWidget* parent) : QToolButton(parent) {
    setText(title);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    VLPointerStyle::apply(*this);
    VLStyleSheet::applyBorderedButton(*this);
}

QSize VLMenuButton::sizeHint() const {
    // The room a bordered push button leaves around its label, so the
    // button stands as tall as the push buttons beside it; the style's own
    // tool-button measure adds a few pixels of its own and no indicator is
    // drawn.
    QStyleOptionButton option;
    option.initFrom(this);
    const QSize label(contentWidth(), fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, label, this);
}

int VLMenuButton::contentWidth() const {
    return fontMetrics().horizontalAdvance(text()) + caretGap + caretSide;
}

int VLMenuButton::contentLeft() const {
    return std::max(0, (width() - contentWidth()) / 2);
}

QRect VLMenuButton::titleRect() const {
    const int titleWidth = fontMetrics().horizontalAdvance(text());
    const int lineHeight = fontMetrics().height();
    return {contentLeft(), (height() - lineHeight) / 2, titleWidth, lineHeight};
}

QRect VLMenuButton::caretRect() const {
    const QRect title = titleRect();
    // Centred on the middle of the small letters, where a reader's eye runs
    // along the line, not on the line box that descenders stretch.
    const int middle = title.top() + fontMetrics().ascent() - (fontMetrics().xHeight() + 1) / 2;
    return {title.right() + 1 + caretGap, middle - caretSide / 2, caretSide, caretSide};
}

void VLMenuButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws the panel (hover, press, focus); the title and the
    // caret are drawn here.
    option.features &= ~QStyleOptionToolButton::HasMenu;
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    const QColor color =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.drawPixmap(caretRect(), SymbolIcon::pixmap(QStringLiteral("chevron.down"), color,
                                                       caretSide, devicePixelRatioF()));
}

} // namespace velmora
