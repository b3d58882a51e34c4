/*
 * Runs text insertion and context capture against a real target application on a private X server.
 * The target is this same program started again, running the first test as its body; the other
 * tests steer it with text commands and read its replies. One test follows a paste through submit
 * and clipboard restore on a manually advanced clock. The rest capture the focused field and the
 * PRIMARY selection, including a password field, a frozen target and a selection this program
 * owns. Changes made in the target arrive asynchronously, so captures that depend on them are
 * repeated until they fit.
 */
#include "PrivateDisplayRerun.h"
#include "Support/Desktop/PasteTargetProcess.h"
#include "Support/Desktop/PasteTargetWindow.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/X11InsertionOperations.h"
#include "Velmora/Services/QtClipboardPasteboard.h"
#include "VelmoraCore/Platform/Desktop/LinuxAccessibilityContextSystem.h"
#include "VelmoraCore/Platform/X11/X11InputCapabilities.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/LiveAccessibilityContextSource.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::ManualClock;
using dantrel::test::PasteTargetProcess;
using dantrel::test::PasteTargetWindow;

// Not a test of its own: the body of the target application that the tests
// below start as a separate process of this program. Skipped otherwise.
TEST(PasteTargetProgram, RunsOnlyWhenStartedByAnInsertionTest) {
    // An ordinary run of the whole program reaches this test too; without the variable it must
    // skip, or it would open the window and stay in run().
    if (!qEnvironmentVariableIsSet(PasteTargetProcess::modeVariable)) {
        GTEST_SKIP() << "started only as the insertion tests' target application";
    }
    PasteTargetWindow window;
    EXPECT_EQ(window.run(), 0);
}

// The frontmost application as the workflow remembers it: captured from the
// live desktop.
AccessibilityContextCapture captureLiveContext() {
    // Built at the first call, which comes after the display gate in every test here, and reused
    // by later captures in the same process.
    static AccessibilityContextProvider provider(std::make_shared<LiveAccessibilityContextSource>(
        std::make_shared<LinuxAccessibilityContextSystem>()));
    return provider.captureContext();
}

// Captures until `done` accepts the capture (registration with the
// accessibility bus and focus changes arrive a little after the commands).
std::optional<AccessibilityContextCapture>
captureUntil(const std::function<bool(const AccessibilityContextCapture&)>& done) {
    // Overwritten on each round, so the predicate judges the newest capture only.
    std::optional<AccessibilityContextCapture> capture;
    const bool reached = dantrel::test::runEventLoopUntil([&] {
        capture = captureLiveContext();
        return done(*capture);
    });
    // A timeout gives nullopt instead of the last rejected capture, so a caller that checks
    // has_value() also knows its condition was met.
    return reached ? capture : std::nullopt;
}

// The service's delayed steps are checked at 50 ms (pasted), 130 ms (Return sent), 429 ms
// (clipboard still holds the dictated text) and 430 ms (earlier contents back).
TEST(TextInsertionEndToEndTests, PastesIntoTheTargetSubmitsAndRestoresEveryForm) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    PasteTargetProcess target;
    ASSERT_TRUE(target.waitUntilReady());
    // The earlier contents must be in place before the insertion, or there would be nothing to
    // restore.
    ASSERT_TRUE(target.request("offer-clipboard", "OFFERED"));
    ASSERT_TRUE(target.activate());

    const AccessibilityContextCapture context = captureLiveContext();
    ASSERT_TRUE(context.frontmostApp.has_value());
    EXPECT_EQ(context.frontmostApp->processIdentifier, target.processId());
    EXPECT_EQ(context.frontmostApp->windowTitle,
              QString::fromLatin1(PasteTargetWindow::windowTitle));
    // Stands for the target as it was when dictation began. The call to insertText compares it
    // with a second, fresh capture; both name the same window here, so the plan is a paste.
    const auto remembered = TextInsertionTargetSnapshot::fromFrontmostApp(context.frontmostApp);

    QTemporaryDir folder;
    // Service time moves only through advance(), so slow replies from the target cannot trigger a
    // later step early. Folder and clock are declared before the service and therefore outlive it.
    ManualClock clock;
    TextInsertionService service(
        test::x11InsertionOperations(std::make_shared<QtClipboardPasteboard>()), clock,
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json"))));
    const TextInsertionPlan plan = service.insertText(
        QStringLiteral("Dictated text"), true, true,
        X11InputCapabilities::probe().canSynthesizeInput(), TextInsertionMethod::automatic, true,
        remembered,
        TextInsertionTargetSnapshot::fromFrontmostApp(captureLiveContext().frontmostApp));
    // The plan carries the clipboard text found before the paste, beside the text to insert.
    EXPECT_EQ(plan, TextInsertionPlan::paste(
                        QStringLiteral("Dictated text"),
                        QString::fromLatin1(PasteTargetWindow::earlierClipboardText), true, true));

    clock.advance(50ms);
    // The clock has moved, but the key press still has to travel through the X server to another
    // process, so this wait is in real time.
    EXPECT_EQ(target.waitForLine("TEXT "), "Dictated text");
    clock.advance(80ms);
    // The line for Return carries the field's text, which shows that the paste had arrived before
    // the submit.
    EXPECT_EQ(target.waitForLine("RETURN "), "Dictated text");
    // One millisecond short of the restore: a clipboard restored too soon would hand the target
    // the old text in place of the dictated one.
    clock.advance(299ms);
    const auto beforeRestore = target.request("report-clipboard", "CLIPBOARD ");
    ASSERT_TRUE(beforeRestore.has_value());
    EXPECT_EQ(QJsonDocument::fromJson(*beforeRestore).object().value(QStringLiteral("text")),
              QStringLiteral("Dictated text"));
    clock.advance(1ms);

    // The target learns of the new clipboard owner through an X event of its
    // own, so under load its first look may still show the previous owner's
    // formats; ask again until the image is there or the time is up.
    std::optional<QByteArray> report;
    QJsonObject clipboard;
    dantrel::test::runEventLoopUntil(
        [&] {
            report = target.request("report-clipboard", "CLIPBOARD ");
            // Without a reply the object is emptied, so formats from an earlier round cannot
            // satisfy the condition.
            clipboard = report ? QJsonDocument::fromJson(*report).object() : QJsonObject();
            return clipboard.value(QStringLiteral("image")).toString() == QStringLiteral("7x5");
        },
        std::chrono::seconds(3));
    // Must stop the test on failure, because the messages further down dereference the report.
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(clipboard.value(QStringLiteral("text")).toString(),
              QString::fromLatin1(PasteTargetWindow::earlierClipboardText));
    // Matching text alone would not show a full restore; the image and both format names prove
    // that the other forms came back as well.
    EXPECT_EQ(clipboard.value(QStringLiteral("image")).toString(), QStringLiteral("7x5"));
    const QJsonArray formats = clipboard.value(QStringLiteral("formats")).toArray();
    EXPECT_TRUE(formats.contains(QStringLiteral("image/png"))) << report->toStdString();
    EXPECT_TRUE(formats.contains(QStringLiteral("text/plain"))) << report->toStdString();
}

TEST(TextInsertionEndToEndTests,
     CapturesTheFocusedFieldThroughAtSpiAndThePrimarySelectionButNoPassword) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    PasteTargetProcess target(true);
    ASSERT_TRUE(target.waitUntilReady());
    ASSERT_TRUE(target.request("field hello world field", "OK"));
    // Start 6 and length 5 in "hello world field" cover the characters 6 to 10, "world".
    ASSERT_TRUE(target.request("select 6 5", "OK"));
    ASSERT_TRUE(target.activate());

    const auto fromField = captureUntil(
        [](const AccessibilityContextCapture& capture) { return capture.nearbyText.has_value(); });
    ASSERT_TRUE(fromField.has_value()) << "the field never showed through AT-SPI";
    EXPECT_TRUE(fromField->accessibilityTrusted);
    EXPECT_EQ(fromField->selectedText, QStringLiteral("world"));
    EXPECT_EQ(fromField->nearbyText, QStringLiteral("hello world field"));

    // With the field's own selection gone, the selected text can only come from PRIMARY, while the
    // nearby text still comes from the field.
    ASSERT_TRUE(target.request("deselect", "OK"));
    ASSERT_TRUE(target.request("primary selected elsewhere", "OK"));
    const auto fromPrimary = captureUntil([](const AccessibilityContextCapture& capture) {
        return capture.selectedText == QStringLiteral("selected elsewhere");
    });
    ASSERT_TRUE(fromPrimary.has_value());
    EXPECT_EQ(fromPrimary->nearbyText, QStringLiteral("hello world field"));

    // A password never leaves its field.
    ASSERT_TRUE(target.request("password hunter2", "OK"));
    // Waits for any change from the old text, not for its absence. A capture that exposed the
    // password would also end the wait and then fail the expectation on nearbyText.
    const auto fromPassword = captureUntil([](const AccessibilityContextCapture& capture) {
        return capture.nearbyText != QStringLiteral("hello world field");
    });
    ASSERT_TRUE(fromPassword.has_value());
    EXPECT_EQ(fromPassword->nearbyText, std::nullopt);
    // Only the field's contents are withheld: the PRIMARY selection set earlier is still reported.
    EXPECT_EQ(fromPassword->selectedText, QStringLiteral("selected elsewhere"));
}

TEST(TextInsertionEndToEndTests, AHungApplicationCostsOnlyTheTimeLimits) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    PasteTargetProcess target(true);
    ASSERT_TRUE(target.waitUntilReady());
    ASSERT_TRUE(target.request("field some text", "OK"));
    ASSERT_TRUE(target.request("primary held by a hung program", "OK"));
    ASSERT_TRUE(target.activate());
    // The field must have been readable once before the freeze; otherwise missing text afterwards
    // could just mean that it had not registered yet.
    ASSERT_TRUE(captureUntil(
        [](const AccessibilityContextCapture& capture) { return capture.nearbyText.has_value(); }));

    ASSERT_TRUE(target.request("freeze 2000", "FROZEN"));
    // Real time, since the limits under test are spent waiting for another process.
    const auto started = std::chrono::steady_clock::now();
    const AccessibilityContextCapture capture = captureLiveContext();
    const auto waited = std::chrono::steady_clock::now() - started;

    // The two reads may each run into their limit one after the other, so the bound is their sum,
    // plus 500 ms of slack for the rest of the capture.
    EXPECT_LT(waited, LinuxAccessibilityContextSystem::selectionTimeLimit +
                          LinuxAccessibilityContextSystem::accessibilityTimeLimit + 500ms);
    // A target that does not answer loses its texts but not its identity: process and window title
    // are still captured.
    ASSERT_TRUE(capture.frontmostApp.has_value());
    EXPECT_EQ(capture.frontmostApp->processIdentifier, target.processId());
    EXPECT_EQ(capture.frontmostApp->windowTitle,
              QString::fromLatin1(PasteTargetWindow::windowTitle));
    EXPECT_EQ(capture.selectedText, std::nullopt);
    EXPECT_EQ(capture.nearbyText, std::nullopt);
}

// The X server hands a request for the PRIMARY selection to its owner; when
// that is this program, the owner's thread is the one waiting for the
// answer, which could never come in time. What the program holds itself it
// reads from its own clipboard.
TEST(TextInsertionEndToEndTests, ASelectionThisProgramHoldsIsReadFromItsOwnClipboard) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    // Shown before the target is activated, so the target ends up as the active window while this
    // process can still own the selection.
    QLineEdit ownField(QStringLiteral("selected here"));
    ownField.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ownField));
    PasteTargetProcess target(true);
    ASSERT_TRUE(target.waitUntilReady());
    ASSERT_TRUE(target.request("field some text", "OK"));
    ASSERT_TRUE(target.activate());
    ASSERT_TRUE(captureUntil(
        [](const AccessibilityContextCapture& capture) { return capture.nearbyText.has_value(); }));

    const auto clipboard = std::make_shared<QtClipboardPasteboard>();
    // The provider in captureLiveContext is built without own clipboards, so this test needs
    // another. It gets the very object the test writes to.
    const AccessibilityContextProvider provider(std::make_shared<LiveAccessibilityContextSource>(
        std::make_shared<LinuxAccessibilityContextSystem>(
            QString(), LinuxAccessibilityContextSystem::NativeActiveWindowReader(),
            LinuxAccessibilityContextSystem::OwnClipboards{clipboard})));

    // A Shift+Insert paste holds its text in PRIMARY.
    ASSERT_TRUE(clipboard->setPrimarySelection(QStringLiteral("Dictated into a terminal")));
    // No polling is needed here: this process knows at once that it is the owner.
    EXPECT_TRUE(clipboard->holdsPrimarySelection());
    EXPECT_EQ(provider.captureContext().selectedText, QStringLiteral("Dictated into a terminal"));

    // A word the user selects in one of the program's own windows.
    const QPoint onTheWord(ownField.fontMetrics().horizontalAdvance(QStringLiteral("sel")),
                           ownField.height() / 2);
    QTest::mouseDClick(&ownField, Qt::LeftButton, {}, onTheWord);
    // QLineEdit puts its selection into PRIMARY when the left button is released, so the double
    // click alone would not be enough.
    QTest::mouseRelease(&ownField, Qt::LeftButton, {}, onTheWord);
    ASSERT_EQ(ownField.selectedText(), QStringLiteral("selected"));
    EXPECT_TRUE(clipboard->holdsPrimarySelection());
    EXPECT_EQ(provider.captureContext().selectedText, QStringLiteral("selected"));

    // Once another application selects, the selection is its again.
    ASSERT_TRUE(target.request("primary selected elsewhere", "OK"));
    // The loss of ownership arrives as an X event, so the event loop has to run between captures
    // before the other program's text is read.
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([&] {
        return provider.captureContext().selectedText == QStringLiteral("selected elsewhere");
    }));
    EXPECT_FALSE(clipboard->holdsPrimarySelection());
}

} // namespace
} // namespace velmora
