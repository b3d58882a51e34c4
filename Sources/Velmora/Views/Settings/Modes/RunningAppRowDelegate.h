#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

namespace velmora {

// Draws the app picker's rows inset from the sheet's edges; an app without an
// icon shows the placeholder, so every name starts in one column.
class RunningAppRowDelegate final : public QStyledItemDelegate {
public:
    RunningAppRowDelegate(QIcon placeholder, QSize iconSize, int horizontalPadding,
                          int verticalPadding, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QIcon placeholder_;
    QSize iconSize_;
    int horizontalPadding_;
    int verticalPadding_;
};

} // namespace velmora
