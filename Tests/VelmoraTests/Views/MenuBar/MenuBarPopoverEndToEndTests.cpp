// The tray popover on a desktop of the test's own (an X server with openbox):
// inserting the last text into another application's window, which the
// popover must give the keyboard back to first. (Opening it from the docked
// tray icon is exercised with the whole program.)
#include "Models/AppStateHarness.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/Desktop/PasteTargetProcess.h"
#include "Support/EventLoopWait.h"
#include "Velmora/Views/MenuBar/MenuBarPopover.h"
#include "Velmora/Views/MenuBar/MenuBarView.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"

#include <QDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;

std::unique_ptr<MenuBarPopover> makePopover(test::AppStateHarness& harness) {
    auto popover = std::make_unique<MenuBarPopover>();
    popover->setContent(std::make_unique<MenuBarView>(
        *harness.state,
        MenuBarView::Services{
            .modelManager = *harness.modelManager,
            .permissions = *harness.permissions,
            .modeManager = *harness.modes,
            .installContext =
                AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                                  CodeSignatureStability::unknown()),
            .clock = harness.clock,
            .reduceMotion = true,
            .revealFile = [](const std::filesystem::path&) {},
        },
        MenuBarView::Actions{}));
    popover->setContentHeight(236);
    return popover;
}

TEST(MenuBarPopoverEndToEndTest, InsertGivesUpTheKeyboardAndPastesIntoTheTargetApplication) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    dantrel::test::PasteTargetProcess target(false, QStringLiteral("Notepad"));
    ASSERT_TRUE(target.waitUntilReady());
    ASSERT_TRUE(target.activateThroughWindowManager());
    test::AppStateHarness harness;
    harness.useDesktop();
    AppState& state = harness.makeState();
    // A dictation delivered to the target.
    state.outputTargetMemory().recordingOutputTarget() =
        state.outputTargetMemory().captureRecordingOutputTarget();
    state.setRecordingState(RecordingState::processing());
    state.dictationCompletion().completeStandardTranscription(
        {QStringLiteral("First take"),
         TranscriptionResult(QStringLiteral("First take"), std::nullopt, 1.0), true, false,
         std::nullopt, std::nullopt, false});
    harness.clock.advance(50ms);
    ASSERT_EQ(target.waitForLine("TEXT "), "First take");
    harness.clock.advance(1s);

    // The popover opens over the target and takes the pointer and keyboard.
    const auto popover = makePopover(harness);
    popover->showRelativeTo(QRect());
    ASSERT_TRUE(runEventLoopUntil([&] { return popover->isVisible(); }));
    auto* insert = popover->findChild<QToolButton*>(QStringLiteral("insertButton"));
    ASSERT_NE(insert, nullptr);
    ASSERT_TRUE(runEventLoopUntil([&] { return insert->isVisible(); }));
    insert->click();

    EXPECT_FALSE(popover->isVisible());
    ASSERT_TRUE(runEventLoopUntil([&] { return !harness.insertion->isActivatingTarget(); }));
    harness.clock.advance(50ms);
    EXPECT_EQ(target.waitForLine("TEXT "), "First takeFirst take");
}

} // namespace
} // namespace velmora
