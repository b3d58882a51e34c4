/*
 * Shows a delete confirmation twice, answers it once with Return and once with Escape, and checks
 * that it takes the design's look while both keys still reach their buttons. The test makes no
 * styling call on the box: DesignSystemScope is set up before the box is shown, and the result is
 * read back from the icon and the buttons' dynamic properties. Each pass builds a new box, because
 * the key press answers and closes the old one.
 */
#include "ComponentTestSupport.h"
#include "Support/EventLoopWait.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLAlertStyle.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLStyleSheet.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace vlAlertStyleTests {

using dantrel::test::runEventLoopUntil;

// A delete confirmation as the views build them.
struct Confirmation {
    Confirmation() {
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QStringLiteral("Delete Mode"));
        box.setText(QStringLiteral("Delete \"Kept\"? This cannot be undone."));
        remove = box.addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
        keep = box.addButton(QStringLiteral("Keep"), QMessageBox::AcceptRole);
        cancel = box.addButton(QMessageBox::Cancel);
        // Return goes to the default button and Escape to the escape button, so neither key picks
        // Delete.
        box.setDefaultButton(qobject_cast<QPushButton*>(keep));
        box.setEscapeButton(cancel);
    }

    // The box owns the three buttons, so the pointers below are valid only as long as it lives.
    QMessageBox box;
    QAbstractButton* remove = nullptr;
    QAbstractButton* keep = nullptr;
    QAbstractButton* cancel = nullptr;
};

TEST(VLAlertStyleTests, AShownMessageBoxTakesTheDesignLookAndKeepsItsKeys) {
    const test::DesignSystemScope design;
    for (const auto& [key, answer] :
         {std::pair(Qt::Key_Return, "Keep"), std::pair(Qt::Key_Escape, "Cancel")}) {
        SCOPED_TRACE(answer);
        Confirmation confirmation;
        confirmation.box.show();
        ASSERT_TRUE(runEventLoopUntil([&] { return confirmation.box.isVisible(); }));
        // The design's symbol replaces the stock icon.
        EXPECT_EQ(confirmation.box.icon(), QMessageBox::NoIcon);
        EXPECT_FALSE(confirmation.box.iconPixmap().isNull());
        // Joins both properties as button/tint. A property that is not set reads as empty text, so
        // Keep, which has no tint, gives "prominent/".
        const auto look = [](QAbstractButton* button) {
            return button->property(VLStyleSheet::buttonProperty).toString() + u'/' +
                   button->property(VLStyleSheet::tintProperty).toString();
        };
        EXPECT_EQ(look(confirmation.keep), QStringLiteral("prominent/"));
        EXPECT_EQ(look(confirmation.remove), QStringLiteral("bordered/warning"));
        EXPECT_EQ(look(confirmation.cancel), QStringLiteral("bordered/plain"));
        if (key == Qt::Key_Return) {
            EXPECT_TRUE(dantrel::test::saveScreenshot(confirmation.box,
                                                      QStringLiteral("design-alert-confirmation")));
        }
        QTest::keyClick(&confirmation.box, key);
        // answer is a plain character pointer; wrapping one side in a string_view compares the
        // text and not the addresses.
        EXPECT_EQ(confirmation.box.clickedButton()->text(),
                  QString::fromLatin1(answer == std::string_view("Keep") ? "Keep" : "Cancel"));
    }
}

} // namespace vlAlertStyleTests
} // namespace velmora
