#include "Support/EventLoopWait.h"
#include "Velmora/Services/Updates/MessageBoxUpdaterUserDriver.h"

#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;

UpdateRelease release() {
    return UpdateRelease{.version = QStringLiteral("2.1.0"),
                         .url = QUrl(QStringLiteral("https://x/dantrel-2.1.0.tar.zst")),
                         .length = 10,
                         .signature = QByteArray(64, 's'),
                         .notes = QStringLiteral("Faster start.")};
}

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
    ASSERT_TRUE(runEventLoopUntil([&] { return driver.currentBox() == nullptr; }));
    EXPECT_EQ(answers, QList<bool>{true});

    // An offer that another box replaces counts as declined.
    driver.showUpdateFound(release(), QStringLiteral("2.0.0"),
                           [&](bool download) { answers.append(download); });
    driver.showUpToDate(QStringLiteral("2.0.0"));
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
    EXPECT_NE(button(*box, QStringLiteral("Show in File Manager")), nullptr);
}

} // namespace
} // namespace velmora
