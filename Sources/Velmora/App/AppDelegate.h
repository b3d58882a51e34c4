#pragma once

#include <QObject>

#include <memory>

class QSystemTrayIcon;

namespace velmora {

class MainWindow;

// Owns what the running application shows: the tray icon and the main window.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();

    MainWindow& mainWindow() const { return *mainWindow_; }

private:
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
};

} // namespace velmora
