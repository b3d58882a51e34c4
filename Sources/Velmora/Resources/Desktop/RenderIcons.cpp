// Writes the application's icon into a hicolor icon theme folder at every
// size the mark is drawn at: <folder>/hicolor/<n>x<n>/apps/dantrel.png.
// Run at build time; the desktop entry names the icon "dantrel".

#include "Velmora/Design/BrandIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);
    const QIcon icon = velmora::BrandIcon::icon();
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (const QSize& size : icon.availableSizes()) {
        const QString folder =
            QStringLiteral("%1/hicolor/%2x%3/apps").arg(root).arg(size.width()).arg(size.height());
        if (!QDir().mkpath(folder) ||
            !icon.pixmap(size).save(folder + QStringLiteral("/dantrel.png"), "PNG")) {
            std::fprintf(stderr, "cannot write the %dx%d icon\n", size.width(), size.height());
            return 1;
        }
    }
    return 0;
}
