#pragma once

#include "WidgetTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace dantrel::test {

// Where view tests leave pictures of what they drew, for people to look at.
inline QString screenshotFolder() {
    return QStringLiteral(DANTREL_BUILD_DIR) + QStringLiteral("/screenshots");
}

// Saves `image` as <build>/screenshots/<name>.png; returns whether it was
// written.
inline bool saveScreenshot(const QImage& image, const QString& name) {
    QDir().mkpath(screenshotFolder());
    return image.save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Saves what `widget` draws (QWidget::grab()), laid out at its current size:
// layouts still waiting for the event loop are done first, as they would be
// before the window is painted. The texts it shows are checked for words of
// the original platform and "1 items"-style counts (expectLinuxTexts).
//
// Kept in this header alone: the support library is built without Qt
// Widgets; the test programs that use it link them.
inline bool saveScreenshot(QWidget& widget, const QString& name) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    expectLinuxTexts(widget, name);
    return saveScreenshot(widget.grab().toImage(), name);
}

} // namespace dantrel::test
