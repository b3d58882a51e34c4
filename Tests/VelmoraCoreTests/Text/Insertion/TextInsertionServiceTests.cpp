/*
 * Checks the service's timeline with recorded keys: the text goes on the clipboard at once, the
 * paste key after a delay, Return 80 ms later, and the earlier content 300 ms after the paste
 * unless something newer was copied. The fixture also plays the window manager by keeping the
 * activation callback until a test calls it. A derived fixture starts pastes from this program's
 * own window, where the delay begins once the target is active. The tests at the end do without a
 * fixture: they take and restore snapshots directly, and run the service with no reachable display
 * and with one that lacks XTest.
 */
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/PrivateXServer.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/X11InsertionOperations.h"
#include "Text/Insertion/MemoryPasteboard.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Platform/X11/X11InputCapabilities.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::LogCapture;
using dantrel::test::ManualClock;
using Target = TextInsertionTargetSnapshot;

using test::MemoryPasteboard;

const QString plainText = MemoryPasteboard::plainText;

PasteboardItemData textItem(const QString& text) {
    return MemoryPasteboard::textItem(text);
}

// The service over a memory clipboard and recorded keystrokes, on a manual
// clock, with its own settings file.
class TextInsertionServiceTests : public testing::Test {
protected:
    struct Keystroke {
        QString key;
        // Counted from the construction of the fixture, so it includes the time spent on earlier
        // pastes in the same test.
        std::chrono::milliseconds at;
        // What the clipboard held when the key went out.
        std::optional<QString> clipboard;
        bool operator==(const Keystroke&) const = default;
    };

    TextInsertionServiceTests() {
        // Kept as a member so that a test can change the stored delay while the service lives, or
        // build a second service on the same settings.
        defaults = std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("d.json")));
        pasteboard->content = earlierContent;
        service = std::make_unique<TextInsertionService>(operations(), clock, defaults);
    }

    // Takes the X11 operations and replaces the two key handlers and the window activation with
    // recorders. The result is a value, so a test can change its own copy and build another
    // service from it.
    TextInsertionService::Operations operations() {
        TextInsertionService::Operations result = test::x11InsertionOperations(pasteboard);
        result.simulatePasteHandler = [this] {
            return record(QStringLiteral("Ctrl+V"));
        };
        result.simulateReturnKeyHandler = [this] {
            return record(QStringLiteral("Return"));
        };
        // The window manager as the test plays it.
        result.activateTarget = [this](const Target& target,
                                       std::function<void()> onActive) -> std::unique_ptr<QObject> {
            // Noted before the window is looked for, so a request that found none can be told from
            // one that was never made.
            activationRequests.push_back(target);
            if (!targetHasWindow) {
                return nullptr;
            }
            // Kept instead of called, so the test decides when the window becomes active, or that
            // it never does.
            activate = std::move(onActive);
            return std::make_unique<QObject>();
        };
        return result;
    }

    // Notes the key before returning the result, so an attempt that fails is recorded too. Reading
    // the clipboard here shows whether the text was in place at the moment the key went out.
    bool record(const QString& key) {
        keystrokes.push_back({key, elapsed(), pasteboard->string()});
        return keystrokesSucceed;
    }

    std::chrono::milliseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start);
    }

    // The editor is both the original and the current target, so the paste needs no activation.
    TextInsertionPlan paste(const QString& text, bool submit = false, bool restore = true) {
        return service->insertText(text, true, submit, true, TextInsertionMethod::automatic,
                                   restore, editor, editor);
    }

    const Target editor{11, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")};
    // An image with its text, as an image viewer's copy leaves them.
    const QList<PasteboardItemData> earlierContent{
        {{QStringLiteral("image/png"), QByteArray("\x89PNG fake image", 15)},
         {plainText, QByteArray("photo.png")}}};

    QTemporaryDir folder;
    ManualClock clock;
    // Initialised from clock, so it has to stay declared after it.
    const ManualClock::Instant start = clock.now();
    std::shared_ptr<UserDefaultsStore> defaults;
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::vector<Keystroke> keystrokes;
    // The result of both key handlers, read when a key is sent, so a test can change it after the
    // service was built.
    bool keystrokesSucceed = true;
    std::vector<Target> activationRequests;
    bool targetHasWindow = true;
    // Reports the requested window active.
    std::function<void()> activate;
    // Declared last and so destroyed first, before the clock and the recorders that its operations
    // reach through this fixture.
    std::unique_ptr<TextInsertionService> service;
};

// Looks at both sides of each limit: no key at 49 ms and one at 50 ms, then the dictated text
// still there at 349 ms and the old content back at 350 ms.
TEST_F(TextInsertionServiceTests, PasteSendsCtrlVAfterTheDelayThenRestoresEveryForm) {
    const TextInsertionPlan plan = paste(QStringLiteral("Dictated."));

    // The plan carries only the text form of the old clipboard. The image that comes back with it
    // at the end has to come from the snapshot.
    EXPECT_EQ(plan, TextInsertionPlan::paste(QStringLiteral("Dictated."),
                                             QStringLiteral("photo.png"), true, false));
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Dictated."));
    clock.advance(49ms);
    EXPECT_TRUE(keystrokes.empty());
    clock.advance(1ms);
    EXPECT_EQ(keystrokes, (std::vector<Keystroke>{
                              {QStringLiteral("Ctrl+V"), 50ms, QStringLiteral("Dictated.")}}));
    clock.advance(299ms);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Dictated."));
    clock.advance(1ms);
    EXPECT_EQ(pasteboard->content, earlierContent);
    // Long enough for the saved content to be forgotten as well, after which no alarm may be left
    // and no second key may have gone out.
    clock.advance(5s);
    EXPECT_EQ(keystrokes.size(), 1U);
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
}

TEST_F(TextInsertionServiceTests, SubmitSendsReturnEightyMillisecondsAfterThePaste) {
    paste(QStringLiteral("Send it."), true);
    clock.advance(1s);
    // Return leaves at 50 + 80 = 130 ms, with the text still on the clipboard.
    EXPECT_EQ(keystrokes, (std::vector<Keystroke>{
                              {QStringLiteral("Ctrl+V"), 50ms, QStringLiteral("Send it.")},
                              {QStringLiteral("Return"), 130ms, QStringLiteral("Send it.")}}));
    EXPECT_EQ(pasteboard->content, earlierContent);
}

// The first paste sends its key at 50 ms and would restore at 350 ms. The second one, at 200 ms,
// takes this over: its key goes out at 250 ms and the restore moves to 550 ms. Saving the
// clipboard afresh for it would bring back "First." instead of the image.
TEST_F(TextInsertionServiceTests, ABurstOfPastesRestoresTheContentFromBeforeTheFirst) {
    paste(QStringLiteral("First."));
    clock.advance(200ms);
    paste(QStringLiteral("Second."));
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Second."));
    clock.advance(349ms);
    // At 549 ms the restore time of the first paste has long passed without effect.
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Second."));
    clock.advance(1ms);

    EXPECT_EQ(keystrokes, (std::vector<Keystroke>{
                              {QStringLiteral("Ctrl+V"), 50ms, QStringLiteral("First.")},
                              {QStringLiteral("Ctrl+V"), 250ms, QStringLiteral("Second.")}}));
    EXPECT_EQ(pasteboard->content, earlierContent);
}

// At 10 ms the first paste is still inside its delay, so its key does not go out, and the second
// one's follows at 10 + 50 = 60 ms. The content saved for the first still comes back at the end.
TEST_F(TextInsertionServiceTests, APasteStillWaitingForItsDelayIsDroppedByTheNext) {
    paste(QStringLiteral("First."));
    clock.advance(10ms);
    paste(QStringLiteral("Second."));
    clock.advance(1s);
    EXPECT_EQ(keystrokes, (std::vector<Keystroke>{
                              {QStringLiteral("Ctrl+V"), 60ms, QStringLiteral("Second.")}}));
    EXPECT_EQ(pasteboard->content, earlierContent);
}

TEST_F(TextInsertionServiceTests, NewerClipboardContentIsNeverOverwritten) {
    paste(QStringLiteral("Dictated."));
    clock.advance(150ms);
    // Falls between the key at 50 ms and the restore due at 350 ms. The restore must notice that
    // the clipboard no longer holds the pasted text.
    pasteboard->setString(QStringLiteral("copied by the user"));
    clock.advance(3s);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("copied by the user"));
}

TEST_F(TextInsertionServiceTests, TheSavedContentIsForgottenTwoSecondsAfterTheLastPaste) {
    paste(QStringLiteral("First."));
    clock.advance(100ms);
    pasteboard->setString(QStringLiteral("copied by the user"));
    // Brings the clock to 1999 ms. The key went out at 50 ms, so the saved content is good until
    // 2050 ms.
    clock.advance(1899ms);
    // Within the two seconds a new paste still restores what came before
    // the first one.
    paste(QStringLiteral("Second."));
    clock.advance(350ms);
    EXPECT_EQ(pasteboard->content, earlierContent);

    paste(QStringLiteral("Third."));
    clock.advance(100ms);
    pasteboard->setString(QStringLiteral("copied again"));
    // Now 2050 ms have passed since the third paste's key, so the fourth paste saves the clipboard
    // as it finds it.
    clock.advance(2s);
    paste(QStringLiteral("Fourth."));
    clock.advance(350ms);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("copied again"));
}

TEST_F(TextInsertionServiceTests, TheSettingSetsThePasteDelay) {
    struct Case {
        const char* behaviour;
        // With nullopt the key is removed, which tests a missing setting and not a stored empty
        // value.
        std::optional<QVariant> stored;
        std::chrono::milliseconds expected;
    };
    // Integers and doubles are both accepted as numbers. A string is not converted, even when it
    // holds digits: "300" gives the default 50 ms.
    const Case cases[] = {
        {"absent", std::nullopt, 50ms},
        {"within range", QVariant(200.0), 200ms},
        {"an integer", QVariant(qint64(120)), 120ms},
        {"too long", QVariant(5000.0), 1000ms},
        {"negative", QVariant(-20.0), 0ms},
        {"not a number", QVariant(QStringLiteral("300")), 50ms},
    };
    // The cases share one service, so a changed setting has to take effect at the next paste
    // without building the service anew.
    for (const Case& testCase : cases) {
        if (testCase.stored) {
            ASSERT_TRUE(defaults->setObject(QString(AppPreferencesKeys::textInsertionDelay),
                                            *testCase.stored));
        } else {
            defaults->removeObject(QString(AppPreferencesKeys::textInsertionDelay));
        }
        keystrokes.clear();
        const auto pastedAt = clock.now();
        paste(QStringLiteral("Timed."));
        // Covers the longest delay of 1000 ms, the restore and the time for which the saved
        // content is kept.
        clock.advance(5s);
        ASSERT_EQ(keystrokes.size(), 1U) << testCase.behaviour;
        // The clock runs on between cases, so the start of this paste is added: the second case
        // begins at 5000 ms and expects its key at 5200 ms.
        EXPECT_EQ(keystrokes.front().at,
                  std::chrono::duration_cast<std::chrono::milliseconds>(pastedAt - start) +
                      testCase.expected)
            << testCase.behaviour;
    }
}

// The copy arrives while the paste still waits for its delay. Neither the key nor the old content
// may follow, since a restore would take away the text that the user is told to paste by hand.
TEST_F(TextInsertionServiceTests, ACopyEndsAPendingPasteAndGivesUpTheRestore) {
    paste(QStringLiteral("Dictated."));
    clock.advance(10ms);
    const TextInsertionPlan plan =
        service->insertText(QStringLiteral("Copied."), false, false, true,
                            TextInsertionMethod::clipboardShortcut, true, editor, editor);
    clock.advance(5s);

    // Ends the test before the pointer is used, should the plan not be a copy.
    ASSERT_NE(plan.asCopy(), nullptr);
    EXPECT_EQ(plan.asCopy()->reason.userFacingDetail(),
              QStringLiteral("Copied to clipboard. Press Ctrl+V to paste it where you want."));
    EXPECT_TRUE(keystrokes.empty());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Copied."));
}

TEST_F(TextInsertionServiceTests, CopyingTheFileTranscriptLeavesAPendingPasteAlone) {
    paste(QStringLiteral("Dictated."));
    // An empty text is ignored and does not clear the clipboard. Unlike a copy through
    // insertText(), this call also leaves the waiting paste in force.
    service->copyToClipboard(QString());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Dictated."));
    clock.advance(10ms);
    service->copyToClipboard(QStringLiteral("A file's transcript."));
    clock.advance(5s);
    // The paste went ahead, and the clipboard no longer held the pasted
    // text, so nothing was restored over the transcript.
    ASSERT_EQ(keystrokes.size(), 1U);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("A file's transcript."));
}

TEST_F(TextInsertionServiceTests, EmptyTextDoesNothing) {
    EXPECT_TRUE(paste(QString()).isNone());
    clock.advance(5s);
    EXPECT_TRUE(keystrokes.empty());
    EXPECT_EQ(pasteboard->content, earlierContent);
}

TEST_F(TextInsertionServiceTests, WithoutRestoreThePastedTextStays) {
    paste(QStringLiteral("Dictated."), false, false);
    clock.advance(5s);
    EXPECT_EQ(keystrokes.size(), 1U);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Dictated."));
}

TEST_F(TextInsertionServiceTests, ThePlannedClipboardTextComesBackWhenNoSnapshotCanBeRead) {
    TextInsertionService::Operations withoutSnapshots = operations();
    // The clipboard has content, but the service is told that it could not be read.
    withoutSnapshots.readPasteboardSnapshot = [] {
        return std::nullopt;
    };
    service = std::make_unique<TextInsertionService>(withoutSnapshots, clock, defaults);

    // Calls execute() directly so that the plan can name a text that was never on the clipboard.
    // Its return afterwards proves that it came from the plan.
    service->execute(TextInsertionPlan::paste(QStringLiteral("Dictated."),
                                              QStringLiteral("planned earlier text"), true, false),
                     TextInsertionMethod::automatic);
    clock.advance(1s);
    // Only plain text can come back this way; the image form is lost.
    EXPECT_EQ(pasteboard->content,
              QList<PasteboardItemData>{textItem(QStringLiteral("planned earlier text"))});
}

// With nothing saved there is nothing to put back, so the dictated text stays and the clipboard is
// not cleared.
TEST_F(TextInsertionServiceTests, AnEmptyClipboardIsNotRestored) {
    pasteboard->content.clear();
    paste(QStringLiteral("Dictated."));
    clock.advance(1s);
    EXPECT_EQ(keystrokes.size(), 1U);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Dictated."));
}

TEST_F(TextInsertionServiceTests, APasteThatCouldNotBeSentLeavesTheTextAndSendsNoReturn) {
    // Return must not follow a paste key that failed, as it would submit whatever the target held
    // without the new text. The restore is skipped as well, so the user can still paste by hand.
    keystrokesSucceed = false;
    paste(QStringLiteral("Dictated."), true);
    clock.advance(5s);
    EXPECT_EQ(keystrokes, (std::vector<Keystroke>{
                              {QStringLiteral("Ctrl+V"), 50ms, QStringLiteral("Dictated.")}}));
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Dictated."));
}

TEST_F(TextInsertionServiceTests, DestroyingTheServiceCancelsWhatIsPending) {
    paste(QStringLiteral("Dictated."), true);
    // Both the key and Return are still to come. The alarm count of zero shows that they were
    // cancelled and not left to fire after the service is gone.
    service.reset();
    clock.advance(5s);
    EXPECT_TRUE(keystrokes.empty());
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
}

TEST_F(TextInsertionServiceTests, PastesWhenThisProgramIsInFront) {
    const Target ourselves{std::nullopt, AppBranding::bundleIdentifier, std::nullopt};
    const TextInsertionPlan plan =
        service->insertText(QStringLiteral("Hi."), true, false, true,
                            TextInsertionMethod::automatic, false, editor, ourselves);
    EXPECT_NE(plan.asPaste(), nullptr);
}

// From this program's own window the keystroke would land there: the
// target's window comes to the front first.
class TextInsertionFromThisProgramTests : public TextInsertionServiceTests {
protected:
    // Names the editor as the original target and this program as the one in front, the pair that
    // makes the service ask for activation.
    TextInsertionPlan pasteFromHere(const QString& text, bool submit = false) {
        const Target ourselves{77, AppBranding::bundleIdentifier, QStringLiteral("Dantrel")};
        return service->insertText(text, true, submit, true, TextInsertionMethod::automatic, true,
                                   editor, ourselves);
    }
};

// The delay starts with the activation and not with the call: the window is active at 300 ms, so
// the key goes out at 350 ms and Return at 430 ms.
TEST_F(TextInsertionFromThisProgramTests, PastesOnlyOnceTheTargetIsActive) {
    const TextInsertionPlan plan = pasteFromHere(QStringLiteral("Dictated."), true);

    ASSERT_NE(plan.asPaste(), nullptr);
    EXPECT_EQ(activationRequests, std::vector<Target>{editor});
    // The text is already there during the wait, so it can be pasted by hand if the window never
    // comes.
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Dictated."));
    EXPECT_TRUE(service->isActivatingTarget());
    clock.advance(300ms);
    EXPECT_TRUE(keystrokes.empty());

    activate();
    EXPECT_FALSE(service->isActivatingTarget());
    clock.advance(50ms);
    clock.advance(80ms);
    EXPECT_EQ(keystrokes, (std::vector<Keystroke>{
                              {QStringLiteral("Ctrl+V"), 350ms, QStringLiteral("Dictated.")},
                              {QStringLiteral("Return"), 430ms, QStringLiteral("Dictated.")}}));
    clock.advance(300ms);
    EXPECT_EQ(pasteboard->content, earlierContent);
}

// The wait for the window ends after 500 ms: it is still on at 499 ms and given up one millisecond
// later.
TEST_F(TextInsertionFromThisProgramTests, ATargetThatStaysBehindKeepsTheTextOnTheClipboard) {
    // Has to exist before the paste, because the warning is logged when the wait runs out.
    const LogCapture log(QStringLiteral("com.dantrel.TextInsertion"));
    pasteFromHere(QStringLiteral("Dictated."));
    clock.advance(499ms);
    EXPECT_TRUE(service->isActivatingTarget());
    clock.advance(1ms);
    EXPECT_FALSE(service->isActivatingTarget());

    // The test still holds the callback after the service gave up, and calling it must not send a
    // key any more.
    activate(); // too late
    clock.advance(5s);
    EXPECT_TRUE(keystrokes.empty());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Dictated."));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().front().first, QtWarningMsg);
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
}

TEST_F(TextInsertionFromThisProgramTests, ATargetWithoutWindowIsNotWaitedFor) {
    // Makes activateTarget return null, so the service gives up within the call and does not spend
    // the 500 ms.
    targetHasWindow = false;
    pasteFromHere(QStringLiteral("Dictated."));
    EXPECT_FALSE(service->isActivatingTarget());
    clock.advance(5s);
    EXPECT_TRUE(keystrokes.empty());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Dictated."));
}

TEST_F(TextInsertionFromThisProgramTests, AnotherDeliveryEndsTheWait) {
    pasteFromHere(QStringLiteral("First."));
    // Copied so that the callback of the first wait can still be called after the second delivery
    // has ended that wait.
    const std::function<void()> activateFirst = activate;
    service->insertText(QStringLiteral("Second."), false, false, true,
                        TextInsertionMethod::automatic, true, editor, editor);

    EXPECT_FALSE(service->isActivatingTarget());
    activateFirst();
    clock.advance(5s);
    EXPECT_TRUE(keystrokes.empty());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Second."));
}

TEST_F(TextInsertionFromThisProgramTests, TheTargetInFrontNeedsNoActivation) {
    paste(QStringLiteral("Dictated."));
    EXPECT_TRUE(activationRequests.empty());
    clock.advance(50ms);
    EXPECT_EQ(keystrokes.size(), 1U);
}

TEST(TextInsertionServiceSnapshotTests, KeepsOnlyFormsWithDataAndNothingForAnEmptyClipboard) {
    MemoryPasteboard pasteboard;
    // An empty clipboard gives no snapshot at all, which is different from a snapshot with nothing
    // in it.
    EXPECT_EQ(TextInsertionService::snapshotPasteboard(pasteboard), std::nullopt);

    // The first item has only a form without data and disappears entirely. The second loses its
    // empty bitmap and keeps the other two forms in their order.
    pasteboard.content = {{{QStringLiteral("image/png"), QByteArray()}},
                          {{QStringLiteral("text/html"), QByteArray("<b>hi</b>")},
                           {QStringLiteral("image/bmp"), QByteArray()},
                           {plainText, QByteArray("hi")}}};
    const auto snapshot = TextInsertionService::snapshotPasteboard(pasteboard);
    const PasteboardSnapshot expected{
        QStringLiteral("hi"),
        {{{QStringLiteral("text/html"), QByteArray("<b>hi</b>")}, {plainText, QByteArray("hi")}}}};
    EXPECT_EQ(snapshot, expected);

    pasteboard.setString(QStringLiteral("other"));
    // Three ways to restore follow: saved items are written back as they were, a snapshot with
    // text alone becomes one plain text item, and an empty snapshot clears the clipboard.
    TextInsertionService::restore(*snapshot, pasteboard);
    EXPECT_EQ(pasteboard.content, expected.itemData);
    TextInsertionService::restore(PasteboardSnapshot{QStringLiteral("only text"), {}}, pasteboard);
    EXPECT_EQ(pasteboard.content, QList<PasteboardItemData>{textItem(QStringLiteral("only text"))});
    TextInsertionService::restore(PasteboardSnapshot{}, pasteboard);
    EXPECT_TRUE(pasteboard.content.isEmpty());
}

// A session without an X display (Wayland only, or none at all): nothing
// may be typed, so insertion copies and says that no road reaches the app
// (there is no access to enable), and a paste forced through anyway fails
// with its log line and leaves the text on the clipboard.
TEST(TextInsertionServiceWithoutDisplayTests, CopiesNamingTheMissingRoadAndNeverCrashes) {
    // Set before the operations are made and the input is probed, and in force until the end of
    // the test.
    const dantrel::test::ScopedEnvironmentVariable noDisplay("DISPLAY", QByteArray(":64999"));
    const LogCapture log(QStringLiteral("com.dantrel.TextInsertion"));
    QTemporaryDir folder;
    ManualClock clock;
    const auto pasteboard = std::make_shared<MemoryPasteboard>();
    TextInsertionService service(
        test::x11InsertionOperations(pasteboard), clock,
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("d.json"))));
    const Target editor{11, QStringLiteral("gedit"), std::nullopt};

    // Probed and not simply set to false, so the test also covers how a missing display is
    // noticed.
    const bool trusted = X11InputCapabilities::probe().canSynthesizeInput();
    const TextInsertionPlan plan =
        service.insertText(QStringLiteral("Dictated."), true, true, trusted,
                           TextInsertionMethod::automatic, true, editor, editor);

    EXPECT_FALSE(trusted);
    EXPECT_EQ(plan, TextInsertionPlan::copy(QStringLiteral("Dictated."),
                                            TextInsertionFallbackReason::noKeystrokeRoad()));
    EXPECT_EQ(plan.asCopy()->reason.userFacingDetail(),
              QStringLiteral("Copied to clipboard: Dantrel cannot type into the focused app here. "
                             "Press Ctrl+V to paste."));
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Dictated."));

    // Skips the decision that insertText() makes, which is how a paste gets as far as a send that
    // cannot work.
    service.execute(TextInsertionPlan::paste(QStringLiteral("Forced."), std::nullopt, true, true),
                    TextInsertionMethod::automatic);
    clock.advance(5s);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Forced."));
    // One line only: the copy before it logged nothing, and neither did the Return that the plan
    // asked for.
    EXPECT_EQ(log.messages(),
              (QList<std::pair<QtMsgType, QString>>{
                  {QtCriticalMsg, QStringLiteral("Failed to create paste keyboard events")}}));
}

// An X display without XTest offers no way to type into other apps. The
// copy names that, as the pill and the notification show it, and never asks
// for an access there is no way to grant.
TEST(TextInsertionServiceWithoutDisplayTests, ADisplayWithoutXTestNamesTheMissingRoad) {
    const dantrel::test::PrivateXServer server(
        {QStringLiteral("-extension"), QStringLiteral("XTEST")});
    // The display name used next is of use only if the server came up.
    ASSERT_TRUE(server.isRunning());
    // Declared after the server, so DISPLAY is put back before the server goes away.
    const dantrel::test::ScopedEnvironmentVariable display("DISPLAY",
                                                           server.displayName().toUtf8());
    QTemporaryDir folder;
    ManualClock clock;
    const auto pasteboard = std::make_shared<MemoryPasteboard>();
    TextInsertionService service(
        test::x11InsertionOperations(pasteboard), clock,
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("d.json"))));
    const Target editor{11, QStringLiteral("gedit"), std::nullopt};

    // Asks the road itself, so the answer reflects the server that was started without the
    // extension.
    const bool canType = X11KeystrokeRoad(server.displayName()).isOffered();
    const TextInsertionPlan plan =
        service.insertText(QStringLiteral("Two words."), true, false, canType,
                           TextInsertionMethod::automatic, true, editor, editor);

    EXPECT_FALSE(canType);
    ASSERT_NE(plan.asCopy(), nullptr);
    EXPECT_EQ(plan.asCopy()->reason, TextInsertionFallbackReason::noKeystrokeRoad());
    // The 2 is the word count and appears in the title as "2 words".
    const CompletionSummary shown = CompletionSummary::forPlan(plan, 2);
    const QString named = QStringLiteral("Copied to clipboard: Dantrel cannot type into the "
                                         "focused app here. Press Ctrl+V to paste.");
    EXPECT_EQ(shown.title, QStringLiteral("Copied instead of pasted · 2 words"));
    EXPECT_EQ(shown.detail, named);
    // The note has to repeat the detail unchanged, so both places show the same sentence.
    EXPECT_EQ(CompletionSummary::clipboardNote(shown.detail), named);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Two words."));
}

} // namespace
} // namespace velmora
