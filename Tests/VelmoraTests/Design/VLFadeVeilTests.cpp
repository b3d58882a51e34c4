#include "Velmora/Design/Motion/VLFadeVeil.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A black column holding a white button that fills it, as a page fills
// the main window's detail column.
struct VeiledColumn {
    VeiledColumn() {
        column.resize(200, 120);
        QPalette black = column.palette();
        black.setColor(QPalette::Window, Qt::black);
        column.setPalette(black);
        column.setAutoFillBackground(true);
        QPalette white = page.palette();
        white.setColor(QPalette::Button, Qt::white);
        white.setColor(QPalette::Window, Qt::white);
        page.setPalette(white);
        page.setAutoFillBackground(true);
        page.setFlat(true);
        page.setGeometry(column.rect());
    }

    int greyAt(QPoint point) { return column.grab().toImage().pixelColor(point).red(); }

    QWidget column;
    QPushButton page{&column};
    VLFadeVeil veil{column};
};

TEST(VLFadeVeilTests, ThePageShowsThroughAsTheCoverLiftsAndTakesEveryClick) {
    struct Case {
        const char* name;
        double cover;
        int grey;
    };
    const Case cases[] = {
        {"covered, the column's own colour", 1.0, 0},
        {"half covered, half way to the page", 0.5, 128},
        {"uncovered, the page itself", 0.0, 255},
        {"a spring past its end leaves the page uncovered", -0.1, 255},
    };
    for (const Case& test : cases) {
        VeiledColumn scene;
        scene.veil.setCover(test.cover);
        EXPECT_NEAR(scene.greyAt({100, 60}), test.grey, 2) << test.name;
        // The pointer over the column finds the page under the cover.
        EXPECT_EQ(scene.column.childAt(100, 60), &scene.page) << test.name;
    }
}

TEST(VLFadeVeilTests, ACoverReachesTheWholeOfAColumnThatGrows) {
    VeiledColumn scene;
    scene.veil.setCover(1.0);
    // Past a new window's first size, as a maximised window's column is.
    const QSize grown(1200, 900);
    scene.column.resize(grown);
    scene.page.setGeometry(scene.column.rect());
    EXPECT_NEAR(scene.greyAt({grown.width() - 10, grown.height() - 10}), 0, 2);
}

} // namespace
} // namespace velmora
