/*
 * Styles a widget through its own palette and window properties, with apply() building on
 * fillBackground().
 */
#include "VLSheet.h"

#include "VLColor.h"

#include <QPalette>
#include <QWidget>

namespace velmora {

void VLSheet::fillBackground(QWidget& widget) {
    // Without this a plain child widget paints no background, and the Window colour set below
    // would not show.
    widget.setAutoFillBackground(true);
    QPalette colors = widget.palette();
    colors.setColor(QPalette::Window, VLColor::backgroundDark());
    widget.setPalette(colors);
}

void VLSheet::apply(QWidget& sheet, QSize size) {
    // Qt ignores a change of modality on a visible window, so apply() belongs before the sheet is
    // shown.
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setFixedSize(size);
    fillBackground(sheet);
}

} // namespace velmora
