#pragma once

#include "Velmora/Design/DesignSystem.h"
#include "Velmora/Design/VLAlertStyle.h"
#include "Velmora/Design/VLFocusRing.h"
#include "Velmora/Design/VLWheelGuard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QIcon>
#include <QPalette>
#include <QPointF>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace velmora::test {

// The pointer entering and leaving a widget, as the window system reports it.
inline void sendEnter(QWidget& widget) {
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&widget, &event);
}

inline void sendLeave(QWidget& widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &event);
}

// The design system applied to the application for one test, and the
// application's look restored afterwards, so other tests of the program see
// what they saw before.
class DesignSystemScope {
public:
    DesignSystemScope()
        : styleName_(QApplication::style()->name())
        , palette_(QApplication::palette())
        , font_(QApplication::font())
        , themeName_(QIcon::themeName())
        , fallbackThemeName_(QIcon::fallbackThemeName())
        , windowIcon_(QApplication::windowIcon()) {
        applyDesignSystem(*qApp);
    }
    ~DesignSystemScope() {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(QStyleFactory::create(styleName_));
        QApplication::setPalette(palette_);
        // Check boxes as the other widgets again.
        QApplication::setPalette(palette_, "QCheckBox");
        QApplication::setFont(font_);
        QIcon::setThemeName(themeName_);
        QIcon::setFallbackThemeName(fallbackThemeName_);
        QApplication::setWindowIcon(windowIcon_);
        // The message-box, focus-ring and wheel watchers leave with the look.
        delete qApp->findChild<VLAlertStyle*>(QString(), Qt::FindDirectChildrenOnly);
        delete qApp->findChild<VLFocusRing*>(QString(), Qt::FindDirectChildrenOnly);
        delete qApp->findChild<VLWheelGuard*>(QString(), Qt::FindDirectChildrenOnly);
    }
    DesignSystemScope(const DesignSystemScope&) = delete;
    DesignSystemScope& operator=(const DesignSystemScope&) = delete;

private:
    QString styleName_;
    QPalette palette_;
    QFont font_;
    QString themeName_;
    QString fallbackThemeName_;
    QIcon windowIcon_;
};

} // namespace velmora::test
