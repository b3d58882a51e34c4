#include "AppDelegate.h"

#include "Velmora/Design/BrandIcon.h"
#include "Velmora/Views/MainWindow.h"

#include <QLoggingCategory>
#include <QSystemTrayIcon>

namespace velmora {
namespace {
Q_LOGGING_CATEGORY(appLog, "com.dantrel.app")
}

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent), mainWindow_(std::make_unique<MainWindow>()) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    statusItem_ = std::make_unique<QSystemTrayIcon>(BrandIcon::icon());
    statusItem_->setToolTip(QStringLiteral("Dantrel"));
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qCInfo(appLog) << "No system tray is available; the icon appears when one starts";
    }
    statusItem_->show();
    mainWindow_->show();
}

} // namespace velmora
