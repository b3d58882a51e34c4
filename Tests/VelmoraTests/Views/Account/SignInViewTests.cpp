/*
 * Drives the sign-in sheet through its buttons and checks its labels, its visibility, the account
 * session and the callback count. A test sets the harness's answers first, calls present(),
 * presses a button, waits with runEventLoopUntil() for the outcome, and lets settle() finish the
 * transitions before it looks at widgets. The view and the harness's manager are run against one
 * fake clock, so limits of minutes pass at once, while replies still need the real event loop.
 * Widgets are found by object name, which makes those names part of what the view must keep.
 */
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/FakeXdgOpen.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Views/Account/SignInView.h"
#include "VelmoraCore/Account/AppleAuthorizationError.h"
#include "VelmoraCore/Platform/Desktop/SystemBrowser.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCoreTests/Account/SignInHarness.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using dantrel::test::saveScreenshot;
using test::FakeMakerService;

// The sheet over a window, as a presenter shows it, driving a real account
// manager against the fake maker's service.
class SignInViewTest : public testing::Test {
protected:
    // Declared first, so it is set up before the window and torn down after it.
    const test::DesignSystemScope design;
    test::SignInHarness harness;
    // Parent of the sheets. The tests hold each sheet in a local unique_ptr, which goes before the
    // fixture does; were the window to go first, it would delete its child and the pointer would
    // delete it again.
    QWidget window;
    // Counts runs of the view's callback. Signing out runs it too, so a sign-in followed by a
    // sign-out makes 2.
    int signedInCalls = 0;

    // Shows a sheet over the window and returns it at rest. Without a manager it uses the
    // harness's own; a test that passes one must declare it before the view, so that the view is
    // destroyed first. This already moves the fake clock by 1 s, before any button is pressed.
    std::unique_ptr<SignInView> present(AppDistributionChannel channel,
                                        AccountManager* manager = nullptr) {
        window.resize(640, 560);
        window.show();
        auto view = std::make_unique<SignInView>(
            manager != nullptr ? *manager : *harness.manager, [this] { ++signedInCalls; }, &window,
            channel, harness.clock);
        view->show();
        settle();
        return view;
    }

    // Lets the line transitions come to rest.
    void settle() {
        // The clock moves first, then the events that became due are delivered. This second counts
        // towards the limits of a running sign-in as well.
        harness.clock.advance(1s);
        QCoreApplication::processEvents();
    }

    // Null when the view has no child of that name and type. Tests of a button that may be missing
    // compare the result with nullptr.
    template <typename Widget = QWidget>
    static Widget* part(const SignInView& view, const char* name) {
        return view.findChild<Widget*>(QString::fromLatin1(name));
    }
    // Asks whether the widget would be visible if the view were, so a hidden container between
    // them counts as hidden. A missing widget also gives false, so this alone does not tell absent
    // from hidden.
    static bool shown(const SignInView& view, const char* name) {
        const QWidget* widget = part(view, name);
        return widget != nullptr && widget->isVisibleTo(&view);
    }
    // Dereferences the label unchecked, so the name must belong to an existing QLabel.
    static QString text(const SignInView& view, const char* name) {
        return part<QLabel>(view, name)->text();
    }
};

TEST_F(SignInViewTest, SignedOutOffersGoogleAndAppleOnlyWhereTheChannelHasIt) {
    // When this is false the body ends before it touches a widget, and this process checks
    // nothing. The other tests of the fixture open the same way.
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const auto direct = present(AppDistributionChannel::direct);
    EXPECT_EQ(direct->width(), SignInView::panelWidth);
    EXPECT_EQ(direct->windowModality(), Qt::WindowModal);
    // On this channel the Apple button is not created at all, which is stricter than being hidden.
    EXPECT_EQ(part(*direct, "appleSignInButton"), nullptr);
    EXPECT_EQ(text(*direct, "signInTitle"), QStringLiteral("Sign in to Dantrel"));
    EXPECT_TRUE(text(*direct, "signInSubtitle").endsWith(QStringLiteral("on this computer.")));
    EXPECT_EQ(text(*direct, "googleSignInText"), QStringLiteral("Continue with Google"));
    EXPECT_EQ(part(*direct, "googleSignInButton")->toolTip(),
              QStringLiteral("Open Google's sign-in in your browser"));
    EXPECT_EQ(text(*direct, "signInTermsFootnote"),
              QStringLiteral("By continuing you agree to Dantrel's terms and privacy policy."));
    EXPECT_EQ(text(*direct, "signInLocalFootnote"),
              QStringLiteral("Local BYO-key transcription works without an account."));
    EXPECT_TRUE(shown(*direct, "googleGlyph"));
    EXPECT_FALSE(shown(*direct, "googleSignInSpinner"));
    EXPECT_FALSE(shown(*direct, "signInProgress"));
    EXPECT_FALSE(shown(*direct, "signInInlineError"));
    EXPECT_FALSE(shown(*direct, "signInSignedInContent"));
    EXPECT_GE(part(*direct, "googleSignInButton")->height(), 44);
    EXPECT_TRUE(saveScreenshot(*direct, QStringLiteral("SignInSignedOut")));

    const auto appStore = present(AppDistributionChannel::appStore);
    QWidget* apple = part(*appStore, "appleSignInButton");
    // An ASSERT, because the lines below dereference the pointer and a mere EXPECT would carry on
    // with null.
    ASSERT_NE(apple, nullptr);
    EXPECT_EQ(apple->height(), 44);
    // Widget coordinates grow downwards, so the smaller y puts Apple's button above Google's.
    EXPECT_LT(apple->y(), part(*appStore, "googleSignInButton")->y());
    EXPECT_EQ(apple->toolTip(), QStringLiteral("Sign in to Dantrel with Apple"));
    EXPECT_TRUE(saveScreenshot(*appStore, QStringLiteral("SignInSignedOutWithApple")));
}

TEST_F(SignInViewTest, GoogleShowsItsProgressThenTheAccountAndCallsBackOnce) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    // Keeps the harness from completing the browser's part by itself. The sign-in then stays in
    // its waiting state until deliver() below, which gives time to check the progress display.
    harness.followsRedirect = false;
    const auto view = present(AppDistributionChannel::appStore);
    auto* google = part<QPushButton>(*view, "googleSignInButton");
    google->click();
    settle();

    EXPECT_TRUE(view->isPresentingGoogleSignIn());
    EXPECT_EQ(text(*view, "googleSignInText"), QStringLiteral("Opening Google…"));
    EXPECT_TRUE(shown(*view, "googleSignInSpinner"));
    EXPECT_FALSE(shown(*view, "googleGlyph"));
    EXPECT_FALSE(google->isEnabled());
    EXPECT_FALSE(part(*view, "appleSignInButton")->isEnabled());
    EXPECT_TRUE(shown(*view, "signInProgress"));
    EXPECT_EQ(text(*view, "signInProgressText"), QStringLiteral("Completing sign-in…"));
    EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("SignInOpeningGoogle")));

    // Called directly because click() does nothing on a disabled button. This way the view's own
    // guard against a second sign-in is tested, not just the disabled state.
    view->beginGoogleSignIn();
    view->beginAppleSignIn();
    EXPECT_EQ(harness.opened.size(), 1) << "a second press starts nothing";
    EXPECT_TRUE(harness.apple->requests.empty());

    // The browser reaches the callback.
    ASSERT_TRUE(FakeMakerService::redirectOf(harness.opened.front()).has_value());
    // Hands over the callback that the browser would have brought; no value back means that it was
    // taken without an error.
    EXPECT_EQ(harness.deliver(harness.service.genuineCallback()), std::nullopt);
    ASSERT_TRUE(runEventLoopUntil([&] { return signedInCalls == 1; }));
    settle();
    EXPECT_FALSE(view->isPresentingGoogleSignIn());
    EXPECT_TRUE(shown(*view, "signInSignedInContent"));
    EXPECT_FALSE(shown(*view, "signInSignedOutContent"));
    EXPECT_EQ(text(*view, "signInSignedInTitle"), QStringLiteral("Signed in"));
    EXPECT_EQ(text(*view, "signInEmail"), FakeMakerService::email);
    EXPECT_EQ(text(*view, "signInDisplayName"), FakeMakerService::displayName);
    EXPECT_TRUE(shown(*view, "signInDisplayName"));
    EXPECT_EQ(part(*view, "signOutButton")->toolTip(), QStringLiteral("Sign out of Dantrel"));
    EXPECT_TRUE(view->isVisible()) << "the presenter closes the sheet";
    EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("SignInSignedIn")));
    // Counted again after settle() has run more events, so a second call that came late would show
    // up here.
    EXPECT_EQ(signedInCalls, 1);
}

TEST_F(SignInViewTest, AGoogleSignInTheServiceRefusesOrTheUserCancelsLeavesNoMessage) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const auto view = present(AppDistributionChannel::direct);
    // One view serves both passes, so the second also proves that the first left nothing behind.
    // With false the redirect is followed and the service answers with access denied; with true
    // the redirect is held back and the user presses Cancel.
    for (const bool cancelled : {false, true}) {
        harness.followsRedirect = !cancelled;
        harness.service.setCallback(FakeMakerService::Callback::accessDenied);
        part<QPushButton>(*view, "googleSignInButton")->click();
        settle();
        if (cancelled) {
            ASSERT_TRUE(shown(*view, "cancelGoogleSignInButton"));
            EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("SignInWaitingForBrowser")));
            part<QPushButton>(*view, "cancelGoogleSignInButton")->click();
        }
        // Neither outcome runs the callback or leaves a message, so the end of the presenting
        // state is what there is to wait for.
        ASSERT_TRUE(runEventLoopUntil([&] { return !view->isPresentingGoogleSignIn(); }));
        settle();
        // The streamed flag tells in a failure which pass it was: 0 for the refusal, 1 for the
        // cancellation.
        EXPECT_EQ(harness.manager->session(), AccountSession::signedOut()) << cancelled;
        EXPECT_TRUE(part(*view, "googleSignInButton")->isEnabled()) << cancelled;
        EXPECT_EQ(text(*view, "googleSignInText"), QStringLiteral("Continue with Google"));
        EXPECT_EQ(view->inlineError(), std::nullopt);
        EXPECT_FALSE(shown(*view, "signInInlineError"));
        EXPECT_FALSE(shown(*view, "signInProgress"));
        EXPECT_FALSE(shown(*view, "cancelGoogleSignInButton"));
        EXPECT_EQ(view->errorAlert(), nullptr);
    }
    // One opened page for each pass, so the second press really started a new sign-in.
    EXPECT_EQ(harness.opened.size(), 2);
    EXPECT_EQ(signedInCalls, 0);
}

// The desktop's xdg-open finds no browser: the sheet says so, inline and in
// the alert, instead of waiting out the limit.
TEST_F(SignInViewTest, NoBrowserToOpenIsToldAtOnce) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    // Stands in for the desktop's xdg-open and records the addresses it is given. It is created
    // before the press, since SystemBrowser::open runs for real in this test.
    const dantrel::test::FakeXdgOpen xdgOpen(3);
    // A manager of its own, because the harness's manager does not go through SystemBrowser::open.
    // It shares the harness's keychain, preferences, transport, clock and service.
    AccountManager system(AccountKeychainStore(harness.keychain.client()),
                          AppPreferences(harness.defaults), harness.transport, harness.clock,
                          harness.service.baseURL(),
                          {.openBrowser = &SystemBrowser::open,
                           .appleAuthorizationController = harness.apple,
                           .appleNonceGenerator = {}});
    const auto view = present(AppDistributionChannel::direct, &system);
    part<QPushButton>(*view, "googleSignInButton")->click();
    // The fake clock stands still between the press and the message, so the message can come from
    // the failed opening but not from the time limit.
    ASSERT_TRUE(runEventLoopUntil([&] { return view->inlineError().has_value(); }));
    settle();

    const QString message =
        QStringLiteral("No web browser could be opened for the Google sign-in. Set a default web "
                       "browser in your system settings, then try again.");
    // Must hold before front() is called, which is undefined on an empty list.
    ASSERT_EQ(xdgOpen.addresses().size(), 1);
    EXPECT_TRUE(xdgOpen.addresses().front().contains(QStringLiteral("/v1/auth/native/start?")));
    EXPECT_EQ(system.session(), AccountSession::signedOut());
    EXPECT_FALSE(view->isPresentingGoogleSignIn());
    EXPECT_EQ(text(*view, "signInInlineError"), message);
    EXPECT_TRUE(shown(*view, "signInInlineError"));
    EXPECT_TRUE(part(*view, "googleSignInButton")->isEnabled());
    QMessageBox* alert = view->errorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Sign-in failed"));
    EXPECT_EQ(alert->informativeText(), message);
    EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("SignInNoBrowser")));
    EXPECT_TRUE(saveScreenshot(*alert, QStringLiteral("SignInNoBrowserAlert")));
    // Dismissing the alert clears the inline message too. The alert pointer is not used after this
    // click, as the view may have let go of the box.
    alert->buttons().front()->click();
    settle();
    EXPECT_FALSE(shown(*view, "signInInlineError"));
}

TEST_F(SignInViewTest, ABrowserSignInGivesUpAtTheLimitWithAMessage) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    harness.followsRedirect = false;
    const auto view = present(AppDistributionChannel::direct);
    part<QPushButton>(*view, "googleSignInButton")->click();
    settle();
    // Stops one second short of the limit: settle() above has already used 1 s since the press.
    // For the five minutes that the message names, that is 1 + 298 = 299 s.
    harness.clock.advance(AccountManager::googleCallbackTimeout - 2s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->isPresentingGoogleSignIn()) << "still waiting just before the limit";

    // The last second reaches the limit exactly, 300 s in the same example, so the limit itself
    // already counts as too late.
    harness.clock.advance(1s);
    ASSERT_TRUE(runEventLoopUntil([&] { return view->inlineError().has_value(); }));
    settle();
    const QString message = QStringLiteral(
        "The Google sign-in did not finish within 5 minutes and was stopped. Please try again.");
    EXPECT_EQ(text(*view, "signInInlineError"), message);
    ASSERT_NE(view->errorAlert(), nullptr);
    EXPECT_EQ(view->errorAlert()->informativeText(), message);
    EXPECT_EQ(harness.manager->session(), AccountSession::signedOut());
    EXPECT_TRUE(part(*view, "googleSignInButton")->isEnabled());
    EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("SignInGoogleTimedOut")));
    // The expected height is asked of the layout at the panel's width, so it follows the text and
    // fonts instead of being a fixed number.
    EXPECT_EQ(view->height(), view->layout()->totalHeightForWidth(SignInView::panelWidth))
        << "the sheet fits the message, not the progress line it replaced";

    // The next attempt starts without the old message.
    harness.followsRedirect = true;
    // The alert is closed before the next press, as a user would have to do.
    view->errorAlert()->buttons().front()->click();
    part<QPushButton>(*view, "googleSignInButton")->click();
    // With the redirect followed again the harness finishes the browser's part, so no deliver() is
    // needed here.
    ASSERT_TRUE(runEventLoopUntil([&] { return signedInCalls == 1; }));
    EXPECT_EQ(view->inlineError(), std::nullopt);
}

TEST_F(SignInViewTest, AFailedAppleSignInShowsOneMessageInlineAndInTheAlertUntilOK) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    // The fake Apple controller answers with this exception. Its own text, "failed", must not
    // reach the user; the message expected below is the app's wording.
    harness.apple->answer = std::make_exception_ptr(
        PlatformError(AppleAuthorizationError::domain, 1000, QStringLiteral("failed")));
    const auto view = present(AppDistributionChannel::appStore);
    part<QPushButton>(*view, "appleSignInButton")->click();
    // Waits for the message, not for the request: the request is recorded earlier than the failure
    // is shown.
    ASSERT_TRUE(runEventLoopUntil([&] { return view->inlineError().has_value(); }));
    settle();

    const QString message =
        QStringLiteral("Apple could not complete authorization. Please try again.");
    EXPECT_EQ(view->inlineError(), message);
    EXPECT_TRUE(shown(*view, "signInInlineError"));
    EXPECT_EQ(text(*view, "signInInlineError"), message);
    QMessageBox* alert = view->errorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), QStringLiteral("Sign-in failed"));
    EXPECT_EQ(alert->informativeText(), message);
    EXPECT_TRUE(part(*view, "appleSignInButton")->isEnabled());
    EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("SignInAppleFailed")));
    EXPECT_TRUE(saveScreenshot(*alert, QStringLiteral("SignInAppleFailedAlert")));

    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().front()->text(), QStringLiteral("OK"));
    // OK ends both displays at once: the inline message goes and errorAlert() turns null, so the
    // local alert pointer must not be used from here on.
    alert->buttons().front()->click();
    settle();
    EXPECT_EQ(view->inlineError(), std::nullopt);
    EXPECT_FALSE(shown(*view, "signInInlineError"));
    EXPECT_EQ(view->errorAlert(), nullptr);

    // The user's cancellation is no failure.
    harness.apple->answer = std::make_exception_ptr(PlatformError(
        AppleAuthorizationError::domain, AppleAuthorizationError::canceled, QStringLiteral("no")));
    part<QPushButton>(*view, "appleSignInButton")->click();
    // A cancellation shows nothing that could be waited for, so the request count is used: one
    // from the failed attempt and one from this press. settle() then gives a wrong message the
    // chance to appear before the checks.
    ASSERT_TRUE(runEventLoopUntil([&] { return harness.apple->requests.size() == 2; }));
    settle();
    EXPECT_EQ(view->inlineError(), std::nullopt);
    EXPECT_EQ(view->errorAlert(), nullptr);
    EXPECT_EQ(signedInCalls, 0);
}

TEST_F(SignInViewTest, SigningOutReturnsToTheButtonsAndCallsBackToo) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    // Set before the sign-in, because the name arrives with the session that the service hands
    // out.
    harness.service.setSessionDisplayName(std::nullopt);
    const auto view = present(AppDistributionChannel::appStore);
    part<QPushButton>(*view, "appleSignInButton")->click();
    ASSERT_TRUE(runEventLoopUntil([&] { return signedInCalls == 1; }));
    settle();
    EXPECT_EQ(text(*view, "signInEmail"), FakeMakerService::email);
    EXPECT_FALSE(shown(*view, "signInDisplayName")) << "no display name, no line";
    EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("SignInSignedInWithoutName")));

    part<QPushButton>(*view, "signOutButton")->click();
    // The second call comes from signing out; the callback reports a change of session in both
    // directions.
    ASSERT_TRUE(runEventLoopUntil([&] { return signedInCalls == 2; }));
    settle();
    EXPECT_EQ(harness.manager->session(), AccountSession::signedOut());
    EXPECT_TRUE(shown(*view, "signInSignedOutContent"));
    EXPECT_FALSE(shown(*view, "signInSignedInContent"));
    // Exactly one request, so the service was told of the sign-out and was not told twice.
    EXPECT_EQ(harness.service.requests("/v1/auth/logout").size(), 1u);
}

TEST_F(SignInViewTest, WhileRefreshingTheButtonsShowAndAPressChangesNothing) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    // A service that takes the refresh and never answers it.
    QTcpServer silent;
    // No port is given, so the system picks a free one, and the manager's address below is built
    // from serverPort(). The server has to outlive the manager's request and is therefore declared
    // first.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    AccountManager refreshing(
        AccountKeychainStore(harness.keychain.client()), AppPreferences(harness.defaults),
        harness.transport, harness.clock,
        QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())),
        {.openBrowser = [this](const QUrl& url, auto) { return harness.openBrowser(url); },
         .appleAuthorizationController = harness.apple,
         .appleNonceGenerator = {}});
    const Account ada{.userID = "u1", .email = "ada@example.com", .displayName = std::nullopt};
    // Both entries must be stored before restore() starts, since it finds there the account that
    // the session shows while the refresh is running.
    harness.keychain.put(AccountKeychainStore::currentService, "refreshToken", "R1");
    harness.keychain.put(AccountKeychainStore::currentService, "account", ada.encode());
    test::TaskProbe<void> restoring(refreshing.restore());
    // Checked without running the event loop: restore() must have reached the refreshing state by
    // the time it first waits.
    ASSERT_EQ(refreshing.session(), AccountSession::refreshing(ada));

    const auto view = present(AppDistributionChannel::appStore, &refreshing);
    // A stored account whose refresh is not done does not count as signed in for the sheet, so the
    // buttons stay in view and enabled.
    EXPECT_TRUE(shown(*view, "signInSignedOutContent"));
    EXPECT_TRUE(part(*view, "googleSignInButton")->isEnabled());
    EXPECT_TRUE(part(*view, "appleSignInButton")->isEnabled());
    part<QPushButton>(*view, "googleSignInButton")->click();
    part<QPushButton>(*view, "appleSignInButton")->click();
    // Lets a Google attempt started by the press come to its end. If none is presenting, the wait
    // is over at once.
    ASSERT_TRUE(runEventLoopUntil([&] { return !view->isPresentingGoogleSignIn(); }));
    EXPECT_TRUE(harness.opened.isEmpty());
    EXPECT_TRUE(harness.apple->requests.empty());
    EXPECT_EQ(refreshing.session(), AccountSession::refreshing(ada));
    EXPECT_EQ(signedInCalls, 0);

    // The refresh times out before the manager goes.
    harness.clock.advance(AccountManager::requestTimeout);
    ASSERT_TRUE(restoring.waitForEnd());
}

TEST_F(SignInViewTest, ASignInOutlivesTheSheetAndStillCallsBack) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    harness.followsRedirect = false;
    auto view = present(AppDistributionChannel::direct);
    part<QPushButton>(*view, "googleSignInButton")->click();
    // Destroys the sheet while the sign-in is waiting. The attempt therefore has to belong to the
    // manager and must not touch the view again.
    view.reset();

    // front() is read without running the event loop first, so this relies on click() opening the
    // browser before it returns.
    ASSERT_TRUE(FakeMakerService::redirectOf(harness.opened.front()).has_value());
    EXPECT_EQ(harness.deliver(harness.service.genuineCallback()), std::nullopt);
    // The callback captures the fixture and not the view, so it can still be called once the sheet
    // is gone.
    ASSERT_TRUE(runEventLoopUntil([&] { return signedInCalls == 1; }));
    EXPECT_EQ(harness.manager->currentAccount()->email, FakeMakerService::email);
}

} // namespace
} // namespace velmora
