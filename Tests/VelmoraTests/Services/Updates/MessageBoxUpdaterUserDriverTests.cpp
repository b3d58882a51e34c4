/*
 * Drives the updater's message boxes without a network or an updater behind them: each test calls
 * a show method and then inspects the driver's current box. The driver holds one box at a time, so
 * showing another replaces it and settles an unanswered offer. The last test also follows the
 * callback that names the owner window and prepares each box.
 */
#include "Support/EventLoopWait.h"
#include "Velmora/Services/Updates/MessageBoxUpdaterUserDriver.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;

// The version and the notes reappear in the texts the tests expect.
UpdateRelease release() {
    return UpdateRelease{.version = QStringLiteral("2.1.0"),
                         .url = QUrl(QStringLiteral("https://x/dantrel-2.1.0.tar.zst")),
                         .length = 10,
                         .signature = QByteArray(64, 's'),
                         .notes = QStringLiteral("Faster start.")};
}

// Compares the whole label, including any mnemonic ampersand. Returns null when no label matches
// or when the match is not a QPushButton.
QPushButton* button(QMessageBox& box, const QString& text) {
    for (QAbstractButton* candidate : box.buttons()) {
        if (candidate->text() == text) {
            return qobject_cast<QPushButton*>(candidate);
        }
    }
    return nullptr;
}

TEST(MessageBoxUpdaterUserDriverTests, AnOfferIsAnsweredOnceByTheButtonChosen) {
    MessageBoxUpdaterUserDriver driver;
    QList<bool> answers;
    driver.showUpdateFound(release(), QStringLiteral("2.0.0"),
                           [&](bool download) { answers.append(download); });
    QMessageBox* box = driver.currentBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Dantrel 2.1.0 is available. You have 2.0.0."));
    EXPECT_EQ(box->detailedText(), QStringLiteral("Faster start."));
    QPushButton* download = button(*box, QStringLiteral("Download"));
    ASSERT_NE(download, nullptr);
    download->click();
    // The box is let go through the event loop, not within click(). Comparing the whole list
    // afterwards also catches a second answer from the closing box.
    ASSERT_TRUE(runEventLoopUntil([&] { return driver.currentBox() == nullptr; }));
    EXPECT_EQ(answers, QList<bool>{true});

    // An offer that another box replaces counts as declined.
    driver.showUpdateFound(release(), QStringLiteral("2.0.0"),
                           [&](bool download) { answers.append(download); });
    driver.showUpToDate(QStringLiteral("2.0.0"));
    // No event loop runs between the two show calls, so the refusal must be delivered before
    // showUpToDate returns.
    EXPECT_EQ(answers, (QList<bool>{true, false}));
    ASSERT_NE(driver.currentBox(), nullptr);
    EXPECT_EQ(driver.currentBox()->text(), QStringLiteral("You're up to date!"));
}

TEST(MessageBoxUpdaterUserDriverTests, AVerifiedArchiveCanBeShownInTheFileManager) {
    MessageBoxUpdaterUserDriver driver;
    driver.showDownloadedUpdate(release(), QStringLiteral("/tmp/dantrel-2.1.0.tar.zst"));
    QMessageBox* box = driver.currentBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(), QStringLiteral("/tmp/dantrel-2.1.0.tar.zst"));
    // Only the presence of the button is checked; clicking it would reach out to the desktop.
    EXPECT_NE(button(*box, QStringLiteral("Show in File Manager")), nullptr);
}

TEST(MessageBoxUpdaterUserDriverTests, EachBoxOpensAsADialogOfTheWindowNamedAsItOpens) {
    QWidget main;
    main.resize(400, 300);
    main.show();
    ASSERT_NE(main.windowHandle(), nullptr);
    // The callback reads this variable by reference each time a box opens, so changing it later
    // affects the next box only.
    QWidget* owner = nullptr;
    QList<QWidget*> prepared;
    // Declared last, so the driver is destroyed before the list and the window its callback refers
    // to.
    MessageBoxUpdaterUserDriver driver([&] {
        return MessageBoxOwner{.window = owner, .prepareWindow = [&](QWidget& box) {
                                   prepared.append(&box);
                               }};
    });

    // With no window shown, a box of its own.
    driver.showUpToDate(QStringLiteral("2.0.0"));
    QMessageBox* box = driver.currentBox();
    ASSERT_NE(box, nullptr);
    // The native window behind windowHandle() exists only once the box has been shown, so its
    // transient parent cannot be read earlier.
    ASSERT_TRUE(runEventLoopUntil([&] { return box->isVisible(); }));
    EXPECT_EQ(box->windowHandle()->transientParent(), nullptr);
    // Equality with a one-element list shows that the box was prepared exactly once.
    EXPECT_EQ(prepared, QList<QWidget*>{box});

    // Once the main window shows, the next box belongs to it.
    owner = &main;
    driver.showUpdaterError(QStringLiteral("The feed could not be read."));
    box = driver.currentBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(runEventLoopUntil([&] { return box->isVisible(); }));
    EXPECT_EQ(box->windowHandle()->transientParent(), main.windowHandle());
    // One preparation for each of the two boxes, the newer one last.
    EXPECT_EQ(prepared.size(), 2);
    EXPECT_EQ(prepared.last(), box);
}

} // namespace
} // namespace velmora
