/*
 * Runs the data-control pasteboard against a headless sway, and in two tests against a bare
 * compositor, and checks it from both sides of the clipboard. What the pasteboard sets is read
 * back through its own calls and by wl-paste as a separate client; what another client copies is
 * read through the pasteboard. The pasteboard lives in the test process and needs its event loop,
 * so outside readers run while that loop turns, and changes made by other clients are awaited
 * before they are checked.
 */
#include "HeadlessSwayTest.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/Wayland/BareWaylandCompositor.h"
#include "Support/Wayland/OtherClipboardOwner.h"
#include "Support/Wayland/ServedCommand.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "VelmoraCore/Platform/Wayland/WaylandDataControlPasteboard.h"
#include "VelmoraCore/Platform/Wayland/WaylandVirtualKeyboardRoad.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace dantrel::test {
namespace WaylandDataControlPasteboardTests {

using velmora::PasteboardItemData;
using velmora::PasteboardSnapshot;
using velmora::SyntheticKeystroke;
using velmora::TextInsertionService;
using velmora::WaylandConnection;
using velmora::WaylandDataControlPasteboard;
using velmora::WaylandVirtualKeyboardRoad;

// What another client reads from the clipboard (wl-paste), while the test's
// event loop serves it.
std::optional<QByteArray> readByAnotherClient(const HeadlessSway& sway,
                                              const QStringList& arguments = {}) {
    // A plain blocking wait for wl-paste would stall, because the text it asks for comes from this
    // same process. --no-newline keeps wl-paste from adding a line end, so the bytes can be
    // compared exactly.
    const ServedCommandResult result = runWhileServing(
        QStringLiteral("wl-paste"), QStringList{QStringLiteral("--no-newline")} + arguments,
        sway.clientEnvironment());
    // A reader that never finished and one that exited with an error both give nullopt; a
    // successful read of no bytes would be an empty array instead. wl-paste exits with an error
    // when nothing is copied, which the test of the emptied clipboard relies on.
    if (!result.finished || result.exitCode != 0) {
        return std::nullopt;
    }
    return result.standardOutput;
}

// Gives the condition five seconds of event loop to come true. Callers check the result, so a
// change that never arrives fails the test instead of hanging it.
bool waitUntil(const std::function<bool()>& condition) {
    return runEventLoopUntil(condition, std::chrono::seconds(5));
}

} // namespace WaylandDataControlPasteboardTests

using namespace WaylandDataControlPasteboardTests;

class WaylandDataControlPasteboardTest : public HeadlessSwayTest {};

TEST_F(WaylandDataControlPasteboardTest, OwnTextIsReadBackAndServedToOtherClients) {
    WaylandDataControlPasteboard pasteboard(connectToSway(), waylandTestLog());
    ASSERT_TRUE(pasteboard.isOffered());
    // The characters take two, three and four bytes in UTF-8 (é, 日, 😀), and the emoji is a
    // surrogate pair in the QString, so a slip in either encoding shows up.
    const QString text = QStringLiteral("Dantrel's text, é ü ß 日本語 😀");

    pasteboard.setString(text);

    // Ownership and text are checked with no wait in between: the pasteboard has to know its own
    // selection as soon as setString returns.
    EXPECT_TRUE(pasteboard.ownsSelection());
    EXPECT_EQ(pasteboard.string(), text);
    ASSERT_EQ(pasteboard.items().size(), 1);
    // One item with five forms, one for each type asked for in the loop below.
    EXPECT_EQ(pasteboard.items().first().size(), 5);
    EXPECT_EQ(readByAnotherClient(sway()), text.toUtf8());
    for (const char* type :
         {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(readByAnotherClient(sway(), {QStringLiteral("--type"), QLatin1StringView(type)}),
                  text.toUtf8());
    }
}

TEST_F(WaylandDataControlPasteboardTest, AnotherClientsTextIsRead) {
    WaylandDataControlPasteboard pasteboard(connectToSway(), waylandTestLog());
    // On Wayland a selection is served by the client that set it, so this owner stays in scope
    // until the checks are done.
    const OtherClipboardOwner other(sway().clientEnvironment(),
                                    QStringLiteral("copied elsewhere, 日本語"));

    // The other client's selection is announced through events on the pasteboard's connection, so
    // an immediate read could still see the clipboard as it was before.
    EXPECT_TRUE(waitUntil([&pasteboard] {
        return pasteboard.string() == QStringLiteral("copied elsewhere, 日本語");
    }));
    EXPECT_FALSE(pasteboard.ownsSelection());
}

TEST_F(WaylandDataControlPasteboardTest, TheEarlierTextComesBackAfterAPaste) {
    WaylandTestTarget target(sway(), QStringLiteral("org.dantrel.WaylandTestTarget"));
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
    const std::shared_ptr<WaylandConnection> connection = connectToSway();
    WaylandDataControlPasteboard pasteboard(connection, waylandTestLog());
    ManualClock clock;
    WaylandVirtualKeyboardRoad road(connection, clock, waylandTestLog());
    // Declared outside the block below because the snapshot has to outlive the client it was taken
    // from.
    std::optional<PasteboardSnapshot> earlier;
    {
        // The block ends this owner's life before the restore, so the text read at the end can
        // only come from the bytes kept in the snapshot.
        const OtherClipboardOwner other(sway().clientEnvironment(),
                                        QStringLiteral("the user's own clipboard"));
        ASSERT_TRUE(waitUntil([&pasteboard] {
            return pasteboard.string() == QStringLiteral("the user's own clipboard");
        }));
        earlier = TextInsertionService::snapshotPasteboard(pasteboard);
    }
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->stringValue, QStringLiteral("the user's own clipboard"));

    // The clipboard is set before the chord goes out, since the window asks for the text when the
    // key reaches it.
    pasteboard.setString(QStringLiteral("the dictated text"));
    road.send(SyntheticKeystroke::controlV, [](auto) {});
    // The restore below must wait for this: replacing the clipboard before the window has fetched
    // the text would paste the earlier text instead.
    ASSERT_TRUE(target.waitForPastes(1)) << target.errors().toStdString();
    EXPECT_EQ(target.pastes().last(), QStringLiteral("the dictated text"));
    ASSERT_TRUE(pasteboard.ownsSelection());
    TextInsertionService::restore(*earlier, pasteboard);

    EXPECT_EQ(pasteboard.string(), QStringLiteral("the user's own clipboard"));
    EXPECT_EQ(readByAnotherClient(sway()), QByteArray("the user's own clipboard"));
    // A second chord shows that a real window gets the restored text too, not only wl-paste.
    road.send(SyntheticKeystroke::controlV, [](auto) {});
    ASSERT_TRUE(target.waitForPastes(2));
    EXPECT_EQ(target.pastes().last(), QStringLiteral("the user's own clipboard"));
}

TEST_F(WaylandDataControlPasteboardTest, AClipboardReplacedByAnotherClientIsNoLongerOurs) {
    WaylandDataControlPasteboard pasteboard(connectToSway(), waylandTestLog());
    pasteboard.setString(QStringLiteral("the dictated text"));
    ASSERT_TRUE(pasteboard.ownsSelection());

    const OtherClipboardOwner other(sway().clientEnvironment(),
                                    QStringLiteral("copied during the paste"));

    // The loss of the selection is an event from the compositor and is seen only once the loop has
    // run.
    EXPECT_TRUE(waitUntil([&pasteboard] { return !pasteboard.ownsSelection(); }));
    // With ownership gone the answer has to come from the new owner; the dictated text set above
    // must not linger.
    EXPECT_EQ(pasteboard.string(), QStringLiteral("copied during the paste"));
    EXPECT_EQ(readByAnotherClient(sway()), QByteArray("copied during the paste"));
}

TEST_F(WaylandDataControlPasteboardTest, EveryFormOfAnItemIsKeptAndServed) {
    WaylandDataControlPasteboard pasteboard(connectToSway(), waylandTestLog());
    // A type that is not one of the text forms, so the item has data to keep but no string to
    // offer.
    const QString type = QStringLiteral("application/x-dantrel-test");
    QList<PasteboardItemData> items;
    {
        const OtherClipboardOwner other(sway().clientEnvironment(),
                                        QStringLiteral("data of the other client's own"), type);
        ASSERT_TRUE(waitUntil([&pasteboard] { return !pasteboard.items().isEmpty(); }));
        items = pasteboard.items();
    }
    // The outer braces are the list, the next pair its single item, and the innermost pair that
    // item's one type with its bytes.
    const QList<PasteboardItemData> expected{
        {{type, QByteArray("data of the other client's own")}}};
    EXPECT_EQ(items, expected);

    pasteboard.writeItems(items);

    EXPECT_TRUE(pasteboard.ownsSelection());
    EXPECT_EQ(pasteboard.items(), expected);
    // Owning the selection does not imply having text: the one form here is not text, so string()
    // gives nullopt while items() gives the bytes.
    EXPECT_EQ(pasteboard.string(), std::nullopt);
    // wl-paste prints one type per line, hence the line end. Comparing the whole output also shows
    // that no text forms were added to the item.
    EXPECT_EQ(readByAnotherClient(sway(), {QStringLiteral("--list-types")}), type.toUtf8() + '\n');
    EXPECT_EQ(readByAnotherClient(sway(), {QStringLiteral("--type"), type}),
              QByteArray("data of the other client's own"));
}

TEST_F(WaylandDataControlPasteboardTest, AnEmptiedClipboardHoldsNothing) {
    WaylandDataControlPasteboard pasteboard(connectToSway(), waylandTestLog());
    pasteboard.setString(QStringLiteral("about to go"));
    // Makes sure there was something to clear; otherwise the empty answers below would prove
    // nothing.
    ASSERT_EQ(pasteboard.string(), QStringLiteral("about to go"));

    pasteboard.clearContents();

    EXPECT_FALSE(pasteboard.ownsSelection());
    EXPECT_EQ(pasteboard.string(), std::nullopt);
    EXPECT_TRUE(pasteboard.items().isEmpty());
    EXPECT_EQ(readByAnotherClient(sway()), std::nullopt);
}

TEST_F(WaylandDataControlPasteboardTest, ALargeTextReachesAReaderThatTakesItSlowly) {
    WaylandDataControlPasteboard pasteboard(connectToSway(), waylandTestLog());
    // Far more than a pipe holds, so most of it goes from the event loop.
    const QString text = QString(4 * 1024 * 1024, u'x') + QStringLiteral("end");

    pasteboard.setString(text);

    // 4 * 1024 * 1024 letters plus "end" make 4,194,307 bytes, all ASCII. The whole text is
    // compared, and the different ending would give away a lost tail.
    EXPECT_EQ(readByAnotherClient(sway()), text.toUtf8());
}

TEST_F(WaylandDataControlPasteboardTest, ThePrimarySelectionTakesTheSameText) {
    WaylandDataControlPasteboard pasteboard(connectToSway(), waylandTestLog());
    // Asked separately from isOffered(), because a compositor can offer data control without the
    // primary selection.
    ASSERT_TRUE(pasteboard.offersPrimarySelection());

    EXPECT_TRUE(pasteboard.setPrimarySelection(QStringLiteral("for Shift+Insert")));

    EXPECT_EQ(readByAnotherClient(sway(), {QStringLiteral("--primary")}),
              QByteArray("for Shift+Insert"));
}

TEST_F(WaylandDataControlPasteboardTest, AClipboardNeverAnnouncedCountsAsEmptyAfterAWhile) {
    // This compositor has a seat and data control but never says what the clipboard holds, so only
    // a time limit can end the first read.
    const BareWaylandCompositor compositor(
        BareWaylandCompositor::Globals::seatAndSilentDataControl);
    ASSERT_TRUE(compositor.isRunning());
    // Taken before the pasteboard is built, because the wait counts from then and not from the
    // first read.
    const auto made = std::chrono::steady_clock::now();
    WaylandDataControlPasteboard pasteboard(
        std::make_shared<WaylandConnection>(waylandTestLog(), compositor.socketPath()),
        waylandTestLog());
    ASSERT_TRUE(pasteboard.isOffered());

    EXPECT_EQ(pasteboard.string(), std::nullopt);
    const auto firstRead = std::chrono::steady_clock::now() - made;
    // The two bounds pin down which limit ended the read: it sat out the wait for an announcement,
    // but did not go on to the longer limit for reading data.
    EXPECT_GE(firstRead, WaylandDataControlPasteboard::unannouncedClipboardWait);
    EXPECT_LT(firstRead, WaylandDataControlPasteboard::readTimeLimit);

    // The wait counts from the device's making: later reads answer at once.
    const auto second = std::chrono::steady_clock::now();
    EXPECT_TRUE(pasteboard.items().isEmpty());
    EXPECT_LT(std::chrono::steady_clock::now() - second, std::chrono::milliseconds(100));
}

TEST_F(WaylandDataControlPasteboardTest, WithoutDataControlNothingIsOfferedOrOwned) {
    // Made without arguments, the bare compositor offers no data control, while the connection
    // itself can still be made.
    const BareWaylandCompositor compositor;
    ASSERT_TRUE(compositor.isRunning());
    WaylandDataControlPasteboard pasteboard(
        std::make_shared<WaylandConnection>(waylandTestLog(), compositor.socketPath()),
        waylandTestLog());

    // The call has nowhere to put the text and must simply return. The checks below show that the
    // text is not kept locally either: string() stays nullopt.
    pasteboard.setString(QStringLiteral("nowhere to go"));

    EXPECT_FALSE(pasteboard.isOffered());
    EXPECT_FALSE(pasteboard.ownsSelection());
    EXPECT_FALSE(pasteboard.offersPrimarySelection());
    EXPECT_FALSE(pasteboard.setPrimarySelection(QStringLiteral("nowhere")));
    EXPECT_EQ(pasteboard.string(), std::nullopt);
    EXPECT_TRUE(pasteboard.items().isEmpty());
}

} // namespace dantrel::test
