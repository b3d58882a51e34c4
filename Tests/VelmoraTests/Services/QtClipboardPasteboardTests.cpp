/*
 * Exercises the clipboard class against a real X server: it reads what another process offers,
 * reads back what it wrote itself, and keeps PRIMARY apart from CLIPBOARD. Each test passes the
 * private-display gate before it touches the clipboard. Where a second X client is needed, a
 * target process takes text commands and answers with a line whose expected start is given in the
 * request.
 */
#include "PrivateDisplayRerun.h"
#include "Support/Desktop/PasteTargetProcess.h"
#include "Support/Desktop/PasteTargetWindow.h"
#include "Support/EventLoopWait.h"
#include "Velmora/Services/QtClipboardPasteboard.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::PasteTargetProcess;

// Keeps the order of the forms and drops their bytes.
QStringList types(const PasteboardItemData& item) {
    QStringList result;
    for (const auto& form : item) {
        result.append(form.first);
    }
    return result;
}

TEST(QtClipboardPasteboardTests, ReadsEveryFormAnotherApplicationOffers) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    PasteTargetProcess target;
    ASSERT_TRUE(target.waitUntilReady());
    // Waiting for the reply makes sure the offer stands before the pasteboard is read.
    ASSERT_TRUE(target.request("offer-clipboard", "OFFERED"));
    const QtClipboardPasteboard pasteboard;

    const QList<PasteboardItemData> items = pasteboard.items();
    // All forms of one offer belong to a single item. The check has to stop the test, since
    // front() of an empty list is undefined.
    ASSERT_EQ(items.size(), 1);
    const QStringList offered = types(items.front());
    EXPECT_TRUE(offered.contains(QStringLiteral("image/png"))) << offered.join(u' ').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("text/plain")));
    // These belong to the X selection protocol and are not data formats, so they must be filtered
    // out of the types an owner lists.
    for (const char* protocolTarget : {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS"}) {
        EXPECT_FALSE(offered.contains(QLatin1String(protocolTarget))) << protocolTarget;
    }
    EXPECT_EQ(pasteboard.string(),
              QString::fromLatin1(dantrel::test::PasteTargetWindow::earlierClipboardText));
}

TEST(QtClipboardPasteboardTests, WritesTextOrItemsAndClears) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    QtClipboardPasteboard pasteboard;
    pasteboard.setString(QStringLiteral("plain"));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("plain"));

    // Two items go in and one comes out: the first, with both forms in the order written. "second
    // item" is not kept.
    pasteboard.writeItems({{{QStringLiteral("text/html"), QByteArray("<b>bold</b>")},
                            {QStringLiteral("text/plain"), QByteArray("bold")}},
                           {{QStringLiteral("text/plain"), QByteArray("second item")}}});
    const QList<PasteboardItemData> items = pasteboard.items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.front(),
              (PasteboardItemData{{QStringLiteral("text/html"), QByteArray("<b>bold</b>")},
                                  {QStringLiteral("text/plain"), QByteArray("bold")}}));

    pasteboard.clearContents();
    // A cleared clipboard reads as no text at all, which differs from an empty string.
    EXPECT_EQ(pasteboard.string(), std::nullopt);
    EXPECT_TRUE(pasteboard.items().isEmpty());
}

// What Shift+Insert pastes in xterm: another application reads it.
TEST(QtClipboardPasteboardTests, SetsThePrimarySelectionBesideTheClipboard) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    PasteTargetProcess target;
    ASSERT_TRUE(target.waitUntilReady());
    QtClipboardPasteboard pasteboard;
    pasteboard.setString(QStringLiteral("on the clipboard"));

    EXPECT_TRUE(pasteboard.setPrimarySelection(QStringLiteral("selected")));

    // Taking PRIMARY must leave the text set on CLIPBOARD before it untouched.
    EXPECT_EQ(pasteboard.string(), QStringLiteral("on the clipboard"));
    // The target learns of the new owner through an X event of its own: ask
    // until it has.
    std::optional<QByteArray> primary;
    // The last answer is kept outside the lambda, so if the wait runs out the expectation after it
    // fails and shows what the target reported.
    dantrel::test::runEventLoopUntil([&] {
        primary = target.request("report-primary", "PRIMARY ");
        return primary == "selected";
    });
    EXPECT_EQ(primary, "selected");
}

} // namespace
} // namespace velmora
