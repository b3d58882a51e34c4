#include "MainWindow.h"

#include "Velmora/Design/BrandIcon.h"

#include <QWidget>

namespace velmora {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Dantrel"));
    setWindowIcon(BrandIcon::icon());
    setCentralWidget(new QWidget(this));
    resize(960, 640);
}

} // namespace velmora
