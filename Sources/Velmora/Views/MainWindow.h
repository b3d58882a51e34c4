#pragma once

#include <QMainWindow>

namespace velmora {

// The main window. Its workspaces are added as they are built.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace velmora
