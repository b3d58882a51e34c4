/*
 * Checks how SystemAppleAuthorizationController turns a reported Result into the end of the
 * awaiting task, first with the default Linux behaviour and then with a starter function supplied
 * by the test. One request can be pending at a time, and its first report settles it. The nonce
 * tests cover the form of the raw value and of its hash.
 */
#include "VelmoraCore/Account/AppleAuthorizationControllerBridgeError.h"
#include "VelmoraCore/Account/AppleAuthorizationError.h"
#include "VelmoraCore/Account/AppleSignInNonce.h"
#include "VelmoraCore/Account/SystemAppleAuthorizationController.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCoreTests/Account/TaskProbe.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::TaskProbe;
using Result = SystemAppleAuthorizationController::Result;

const AppleAuthorizationRequest request{
    .requestedScopes = {AppleAuthorizationScope::email, AppleAuthorizationScope::fullName},
    .nonce = QStringLiteral("hash")};

TEST(SystemAppleAuthorizationControllerTests, OnLinuxEveryRequestFailsAndNeverAsACancellation) {
    SystemAppleAuthorizationController controller;
    TaskProbe<AppleAuthorizationCredential> first(controller.authorize(request));
    EXPECT_FALSE(first.finished()) << "the report comes from the event loop";
    // The first request is still pending because the event loop has not run yet, so this one is
    // refused with the bridge error and leaves the first untouched.
    TaskProbe<AppleAuthorizationCredential> second(controller.authorize(request));
    ASSERT_TRUE(second.waitForEnd());
    EXPECT_THROW(second.value(), AppleAuthorizationControllerBridgeError);

    ASSERT_TRUE(first.waitForEnd());
    try {
        first.value();
        FAIL() << "authorized on Linux";
    } catch (const PlatformError& error) {
        // The failure has to stay distinct from a cancellation, which would read as the user's own
        // choice.
        EXPECT_EQ(error.domain(), AppleAuthorizationError::domain);
        EXPECT_NE(error.code(), AppleAuthorizationError::canceled);
    }
    // Idle again: the next request is taken.
    TaskProbe<AppleAuthorizationCredential> third(controller.authorize(request));
    ASSERT_TRUE(third.waitForEnd());
    EXPECT_THROW(third.value(), PlatformError);
}

TEST(SystemAppleAuthorizationControllerTests, TheFirstReportWinsAndLaterOnesAreIgnored) {
    std::function<void(Result)> report;
    // Declared before the controller, whose starter writes to it by reference.
    SystemAppleAuthorizationController controller(
        [&report](const AppleAuthorizationRequest&, std::function<void(Result)> reporter) {
            report = std::move(reporter);
        });
    TaskProbe<AppleAuthorizationCredential> waiting(controller.authorize(request));
    EXPECT_FALSE(waiting.finished());
    const AppleAuthorizationCredential credential{.identityToken = QByteArray("token"),
                                                  .fullName = std::nullopt};
    // No event loop runs between authorize and here, so the starter must have been called within
    // authorize; the report likewise resumes the waiting task directly.
    report(credential);
    // Were this late failure taken, value() would throw instead of returning the credential.
    report(std::make_exception_ptr(std::runtime_error("late")));
    ASSERT_TRUE(waiting.finished());
    EXPECT_EQ(waiting.value(), credential);
}

TEST(AppleSignInNonceTests, RawNoncesAreFreshBase64URLAndTheHashIsLowerCaseHex) {
    // 43 characters is the length of 32 bytes in base64url without padding.
    const QRegularExpression base64URL(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    QSet<QString> nonces;
    for (int round = 0; round < 20; ++round) {
        const QString nonce = AppleSignInNonce::generate();
        EXPECT_TRUE(base64URL.match(nonce).hasMatch()) << nonce.toStdString();
        nonces.insert(nonce);
    }
    // A set drops duplicates, so a size of 20 means that no two rounds gave the same nonce.
    EXPECT_EQ(nonces.size(), 20);
    EXPECT_EQ(AppleSignInNonce::hash(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

} // namespace
} // namespace velmora
