#include "Services/PrivateDisplayRerun.h"
#include "Velmora/Design/VLClipboard.h"
#include "Velmora/Services/QtClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The desktop clipboard installed as the general pasteboard, as the program
// does at start-up; the earlier one back afterwards.
class VLClipboardTests : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = Pasteboard::general();
        Pasteboard::setGeneral(std::make_shared<QtClipboardPasteboard>());
    }
    void TearDown() override { Pasteboard::setGeneral(previous_); }

private:
    std::shared_ptr<Pasteboard> previous_;
};

TEST_F(VLClipboardTests, ReplacesTheClipboardWithThePlainText) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }

    auto data = std::make_unique<QMimeData>();
    data->setHtml(QStringLiteral("<b>earlier</b>"));
    data->setText(QStringLiteral("earlier"));
    QGuiApplication::clipboard()->setMimeData(data.release());

    VLClipboard::copy(QStringLiteral("Dictated words"));

    const QtClipboardPasteboard pasteboard;
    EXPECT_EQ(pasteboard.string(), QStringLiteral("Dictated words"));
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(now->hasHtml());
}

TEST_F(VLClipboardTests, CopyingEmptyTextStillReplacesTheContents) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }

    VLClipboard::copy(QStringLiteral("something"));
    VLClipboard::copy(QString());
    const QtClipboardPasteboard pasteboard;
    // The earlier text is gone; the desktop may report empty text as none.
    const std::optional<QString> text = pasteboard.string();
    EXPECT_TRUE(!text || text->isEmpty()) << text->toStdString();
}

} // namespace
} // namespace velmora
