/*
 * Checks a label whose line break gives way to a space when the width is too small. The static
 * arranging function is tried first on plain strings, and then a label in a resized window must
 * show the same text at a matching height.
 */
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLSoftBreakLabel.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetrics>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace vLSoftBreakLabelTests {

// The break stands while both lines fit; once the first would wrap the text
// flows as one paragraph, and the height asked for is that of what is shown.
TEST(VLSoftBreakLabelTests, TheLineBreakStandsOnlyWhileEveryLineFits) {
    const QString first = QStringLiteral("Optional. Lets the global shortcut (Alt+Space) work");
    const QString text = first + QStringLiteral("\noutside Dantrel.");
    const QFont font = VLFont::font(VLTypeSize::body);
    // Measured from the font in use, so the widths below fall on the intended side of the limit
    // whatever font the machine has.
    const int firstWidth = QFontMetrics(font).horizontalAdvance(first);

    EXPECT_EQ(VLSoftBreakLabel::arranged(text, font, firstWidth + 40), text);
    EXPECT_EQ(
        VLSoftBreakLabel::arranged(text, font, firstWidth - 20),
        QStringLiteral("Optional. Lets the global shortcut (Alt+Space) work outside Dantrel."));
    // Text without a break comes back unchanged, even at a width far too small for it.
    EXPECT_EQ(VLSoftBreakLabel::arranged(QStringLiteral("One line"), font, 10),
              QStringLiteral("One line"));

    QWidget window;
    auto* label = new VLSoftBreakLabel(text, font, VLColor::textSecondary(), &window);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(label);
    column->addStretch(1);
    const int lineHeight = QFontMetrics(font).lineSpacing();
    for (const auto& [width, shown, lines] :
         {std::tuple{firstWidth + 40, text, 2},
          std::tuple{firstWidth - 20, VLSoftBreakLabel::arranged(text, font, firstWidth - 20), 2},
          std::tuple{firstWidth / 2, VLSoftBreakLabel::arranged(text, font, firstWidth / 2), 3}}) {
        SCOPED_TRACE(width);
        // The same label goes from wide to narrow, so each width has to be arranged anew from the
        // full text, not from what was shown before.
        window.resize(width, 400);
        window.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        EXPECT_EQ(label->text(), shown);
        EXPECT_EQ(label->fullText(), text);
        // With a line height of 20, two lines must give a height from 38 to 57: room for the text,
        // but not for a third line.
        EXPECT_GE(label->height(), lines * lineHeight - 2);
        EXPECT_LT(label->height(), (lines + 1) * lineHeight - 2);
    }
}

} // namespace vLSoftBreakLabelTests
} // namespace velmora
