/*
 * Drives command mode through real desktop parts: a separate target process, the accessibility
 * bus, the clipboard and an X11 paste. Only the transform and the clock are controlled by the
 * test. The selection is captured first, then the instruction is processed, and finally the clock
 * is moved on so that the timed steps can finish.
 */
#include "Services/PrivateDisplayRerun.h"
#include "Support/Desktop/PasteTargetProcess.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "Support/X11InsertionOperations.h"
#include "Velmora/Services/QtClipboardPasteboard.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Platform/Desktop/LinuxAccessibilityContextSystem.h"
#include "VelmoraCore/Text/Insertion/LiveAccessibilityContextSource.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::ManualClock;
using dantrel::test::PasteTargetProcess;

// The target's window shows "hello world field" with "world" selected; the
// spoken instruction's result takes the selection's place through a real
// paste.
TEST(CommandModeEndToEndTests, TheResultReplacesTheSelectedWordInTheTargetWindow) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    PasteTargetProcess target(true);
    ASSERT_TRUE(target.waitUntilReady());
    ASSERT_TRUE(target.request("field hello world field", "OK"));
    // Start 6 and length 5: "hello " takes up the first six characters, so the selection is
    // exactly "world".
    ASSERT_TRUE(target.request("select 6 5", "OK"));
    ASSERT_TRUE(target.activate());

    const AccessibilityContextProvider provider(std::make_shared<LiveAccessibilityContextSource>(
        std::make_shared<LinuxAccessibilityContextSystem>()));
    // The target joins the accessibility bus a little after it shows.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return provider.captureContext().selectedText == QStringLiteral("world"); }));

    QTemporaryDir folder;
    const auto defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")));
    ManualClock clock;
    TextInsertionService service(
        test::x11InsertionOperations(std::make_shared<QtClipboardPasteboard>()), clock, defaults);
    CommandModeManager manager(service, provider, {}, AppPreferences(defaults), clock);

    // Captures the selection and the front application. It has to run while the target is active
    // and "world" is still selected, because processing works from this capture.
    manager.startCommandMode();
    EXPECT_EQ(manager.capturedSelection(), QStringLiteral("world"));
    ASSERT_TRUE(manager.capturedContext() && manager.capturedContext()->frontmostApp);
    EXPECT_EQ(manager.capturedContext()->frontmostApp->processIdentifier, target.processId());

    std::optional<QString> selectionSeen;
    // Writes to selectionSeen by reference and is kept in a named variable, so both outlive the
    // coroutine that uses them.
    const CommandModeManager::Transform transform =
        [&selectionSeen](QString, std::optional<AccessibilityContextCapture> context)
        -> QCoro::Task<std::optional<QString>> {
        selectionSeen = context ? context->selectedText : std::nullopt;
        co_return QStringLiteral("planet");
    };
    const CommandProcessingOutcome outcome =
        dantrel::test::runTask(manager.processCommand(QStringLiteral("say planet"), transform));
    EXPECT_EQ(outcome, CommandProcessingOutcome::success(QStringLiteral("planet")));
    EXPECT_EQ(selectionSeen, QStringLiteral("world"));

    // Time passes only through these calls. After 50 ms the target must report "planet" in place
    // of "world", with the text on both sides intact; after 2 s more, command mode must have ended
    // by itself.
    clock.advance(50ms);
    EXPECT_TRUE(target.waitForLine("TEXT hello planet field").has_value());
    clock.advance(2s);
    EXPECT_FALSE(manager.isActive());
}

} // namespace
} // namespace velmora
