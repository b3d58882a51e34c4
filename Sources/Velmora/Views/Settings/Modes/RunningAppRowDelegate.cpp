/*
 * Pads list rows around Qt's own item drawing: the size hint adds the padding, painting takes the
 * horizontal part off again, and both see the placeholder icon through initStyleOption.
 */
#include "RunningAppRowDelegate.h"

#include <QApplication>
#include <QPainter>

namespace velmora {

RunningAppRowDelegate::RunningAppRowDelegate(QIcon placeholder, QSize iconSize,
                                             int horizontalPadding, int verticalPadding,
                                             QObject* parent)
    : QStyledItemDelegate(parent)
    , placeholder_(std::move(placeholder))
    , iconSize_(iconSize)
    , horizontalPadding_(horizontalPadding)
    , verticalPadding_(verticalPadding) {}

void RunningAppRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                            const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // The base sizeHint calls this virtual as well, so a row without an icon is also measured with
    // the placeholder and its name starts where the others do.
    if (option->icon.isNull()) {
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = placeholder_;
        option->decorationSize = iconSize_;
    }
}

void RunningAppRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyleOptionViewItem inset(option);
    initStyleOption(&inset, index);
    // Background and content both move in: with a padding of 12, a row 360 wide is drawn 336 wide.
    inset.rect.adjust(horizontalPadding_, 0, -horizontalPadding_, 0);
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &inset, painter, widget);
}

QSize RunningAppRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    return QStyledItemDelegate::sizeHint(option, index) +
           QSize(2 * horizontalPadding_, 2 * verticalPadding_);
}

} // namespace velmora
