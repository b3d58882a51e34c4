#include "Velmora/Design/VLColumnLayout.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace vlColumnLayoutTests {

// A page with a column of fixed width and a long wrapped text in it, laid
// out at the height the page's layout asks for at a much wider width.
struct Page {
    explicit Page(bool capped) {
        auto* pageLayout = new QVBoxLayout(&page);
        auto* column = new QWidget(&page);
        column->setFixedWidth(200);
        QVBoxLayout* columnLayout = capped ? new VLColumnLayout(column) : new QVBoxLayout(column);
        text = new QLabel(QStringLiteral("words ").repeated(60), column);
        text->setWordWrap(true);
        columnLayout->addWidget(text);
        pageLayout->addWidget(column, 0, Qt::AlignLeft | Qt::AlignTop);
        // Laid out but never mapped, so no window manager on the test
        // display can change the page's size while the test reads it.
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.show();
        page.resize(900, page.heightForWidth(900));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }

    QWidget page;
    QLabel* text = nullptr;
};

TEST(VLColumnLayoutTests, AskedForItsHeightAtAWiderWidthItAnswersForItsOwn) {
    Page capped(true);
    ASSERT_EQ(capped.text->width(),
              200 - 2 * capped.text->parentWidget()->layout()->contentsMargins().left());
    EXPECT_GE(capped.text->height(), capped.text->heightForWidth(capped.text->width()));
    // What a plain box layout does in the same place.
    Page plain(false);
    EXPECT_LT(plain.text->height(), plain.text->heightForWidth(plain.text->width()));
}

} // namespace vlColumnLayoutTests
} // namespace velmora
