#pragma once

#include "Velmora/Design/VLLabel.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora::test {

// Shows `widget` as a window `width` wide and as tall as its layout needs at
// that width, laid out.
inline void showAtWidth(QWidget& widget, int width) {
    widget.show();
    QCoreApplication::processEvents();
    const int needed =
        widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
    widget.resize(width,
                  std::max({needed, widget.minimumHeight(), widget.minimumSizeHint().height()}));
    QCoreApplication::processEvents();
}

// Whether `label` shows its whole text on as many lines as it needs: it
// wraps, is tall enough for its text at its width, and stays inside its
// window.
inline void expectWrapsFully(const VLLabel& label) {
    SCOPED_TRACE(label.objectName().toStdString());
    EXPECT_TRUE(label.wordWrap());
    EXPECT_FALSE(label.isElided());
    EXPECT_GE(label.height(), label.heightForWidth(label.width()));
    const QRect inWindow(label.mapTo(label.window(), QPoint(0, 0)), label.size());
    EXPECT_TRUE(label.window()->rect().contains(inWindow));
}

// A detail long enough to need several lines in any card.
inline QString longDetail() {
    return QStringLiteral("This detail keeps going so that it needs several lines: ").repeated(6);
}

} // namespace velmora::test
