/*
 * Drives FreedesktopNotifier against a fake notification service on the bus. Posts go out through
 * post(), their results collect in outcomes and the user's actions in responses, both filled as
 * the event loop runs. Tests therefore wait for the expected number of entries before they look at
 * what the service received. One test also points a second notifier at a name no service owns, to
 * see failures come back through the completions.
 */
#include "Support/EventLoopWait.h"
#include "Support/FakeNotificationService.h"
#include "VelmoraCore/Platform/Desktop/FreedesktopNotifier.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace velmora {
namespace {

using dantrel::test::FakeNotificationService;
using dantrel::test::runEventLoopUntil;

class FreedesktopNotifierTests : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.isRegistered());
        // The category must be known before a post names it, since its actions become the notice's
        // buttons.
        notifier.setNotificationCategories({{"reminder", {{"snooze", "Snooze"}}}});
        QObject::connect(
            &notifier, &FreedesktopNotifier::responseReceived,
            [this](const NotificationResponse& response) { responses.push_back(response); });
    }

    // Posts and records the service's verdict once it arrives.
    void post(const NotificationRequest& request) {
        // Counted before add(), so posted covers this request even if its completion were to run
        // at once.
        ++posted;
        notifier.add(request,
                     [this](const std::optional<QString>& error) { outcomes.push_back(error); });
    }
    // Counts completions over the whole test, not since the last call: a test that posts three
    // times in separate steps waits for one, then two, then three outcomes.
    bool waitForAllOutcomes() {
        return runEventLoopUntil([&] { return outcomes.size() == posted; });
    }

    FakeNotificationService service;
    // Declared after the service because its initializer asks the service for its name.
    FreedesktopNotifier notifier{service.serviceName()};
    std::vector<NotificationResponse> responses;
    std::vector<std::optional<QString>> outcomes;
    std::size_t posted = 0;
};

const NotificationRequest reminder{"reminder-1", "Title", "Body", QStringLiteral("reminder"), true};

TEST_F(FreedesktopNotifierTests, QuickRepostsUnderOneIdentifierLeaveOneNotice) {
    post(reminder);
    post({reminder.identifier, "Second", "Body", reminder.categoryIdentifier, true});
    post({reminder.identifier, "Third", "Body", reminder.categoryIdentifier, true});
    ASSERT_TRUE(waitForAllOutcomes());

    // The second was superseded before it was sent; the third replaced the
    // first on screen.
    const auto& calls = service.notifyCalls();
    // Three posts give two calls: the first was already on its way, and the third took the place
    // of the waiting second.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].summary, "Third");
    EXPECT_EQ(calls[1].replacesId, calls[0].id);
    ASSERT_EQ(service.notificationsOnScreen().size(), 1u);
    EXPECT_EQ(service.notificationsOnScreen()[0].summary, "Third");
    // The superseded post completes without an error too, so a caller is not left waiting.
    EXPECT_EQ(outcomes, (std::vector<std::optional<QString>>(3, std::nullopt)));
}

TEST_F(FreedesktopNotifierTests, ANoticeClosedMeanwhileIsPostedAfreshNotReplaced) {
    post(reminder);
    ASSERT_TRUE(waitForAllOutcomes());
    service.close(service.notifyCalls()[0].id);
    // The closing signal and the answer to this post travel in order.
    post({"other", "Other", "Body", std::nullopt, true});
    ASSERT_TRUE(waitForAllOutcomes());

    post(reminder);
    ASSERT_TRUE(waitForAllOutcomes());
    // A replacesId of 0 asks the service for a new notice. Index 2 is the third call, after the
    // first reminder and "other".
    EXPECT_EQ(service.notifyCalls()[2].replacesId, 0u);
}

TEST_F(FreedesktopNotifierTests, ReportsActionsOnItsOwnNoticesOnly) {
    post(reminder);
    post({"plain", "Plain", "Body", std::nullopt, false});
    ASSERT_TRUE(waitForAllOutcomes());
    const uint reminderId = service.notifyCalls()[0].id;
    const uint plainId = service.notifyCalls()[1].id;
    // The list alternates key and label. Clicking the notice itself sends "default", which here
    // carries the label of the category's first action.
    EXPECT_EQ(service.notifyCalls()[0].actions,
              QStringList({"default", "Snooze", "snooze", "Snooze"}));
    EXPECT_TRUE(service.notifyCalls()[1].actions.isEmpty());
    EXPECT_EQ(service.notifyCalls()[1].hints.value("suppress-sound"), QVariant(true));

    // The sum plus 100 is larger than either id, so it matches neither notice. It is sent first:
    // if it were let through, it would take responses[0] and the checks below would fail.
    service.invokeAction(reminderId + plainId + 100, "snooze"); // another program's notice
    service.invokeAction(plainId, "default");
    service.invokeAction(reminderId, "snooze");
    ASSERT_TRUE(runEventLoopUntil([&] { return responses.size() == 2; }));
    EXPECT_EQ(responses[0], (NotificationResponse{"plain", std::nullopt, "default"}));
    EXPECT_EQ(responses[1],
              (NotificationResponse{"reminder-1", QStringLiteral("reminder"), "snooze"}));
}

TEST_F(FreedesktopNotifierTests, ServiceFailuresReachTheCompletions) {
    FreedesktopNotifier nobody(QStringLiteral("org.dantrel.NoSuchNotifications"));
    std::optional<QString> deliveryError;
    bool delivered = false;
    nobody.add(reminder, [&](const std::optional<QString>& error) {
        delivered = true;
        deliveryError = error;
    });
    std::optional<bool> granted;
    nobody.requestAuthorization(
        [&](bool answer, const std::optional<QString>&) { granted = answer; });
    // The two answers may arrive in either order, so the wait covers both.
    ASSERT_TRUE(runEventLoopUntil([&] { return delivered && granted.has_value(); }));
    EXPECT_TRUE(deliveryError.has_value());
    EXPECT_FALSE(*granted);

    bool authorized = false;
    notifier.requestAuthorization(
        [&](bool answer, const std::optional<QString>& error) { authorized = answer && !error; });
    EXPECT_TRUE(runEventLoopUntil([&] { return authorized; }));
}

} // namespace
} // namespace velmora
