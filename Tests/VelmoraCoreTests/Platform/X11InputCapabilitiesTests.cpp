/*
 * Checks which input abilities the probe reports for a full display, for a server without XTest
 * and for a display that does not exist.
 */
#include "Support/PrivateXServer.h"
#include "VelmoraCore/Platform/X11/X11InputCapabilities.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::PrivateXServer;

TEST(X11InputCapabilitiesTests, TheTestDisplayOffersPasteAndKeyObservation) {
    const X11InputCapabilities capabilities = X11InputCapabilities::probe();
    EXPECT_EQ(capabilities, (X11InputCapabilities{true, true, true}));
    EXPECT_TRUE(capabilities.canSynthesizeInput());
    EXPECT_TRUE(capabilities.canObserveInput());
}

TEST(X11InputCapabilitiesTests, AServerWithoutXTestCannotPaste) {
    // The X server option -extension switches the named extension off. Sending input depends on
    // it, while observing keys does not, so just one of the two abilities is lost.
    const PrivateXServer server({QStringLiteral("-extension"), QStringLiteral("XTEST")});
    ASSERT_TRUE(server.isRunning());
    const X11InputCapabilities capabilities = X11InputCapabilities::probe(server.displayName());
    EXPECT_TRUE(capabilities.displayAvailable);
    EXPECT_FALSE(capabilities.hasXTest);
    EXPECT_FALSE(capabilities.canSynthesizeInput());
    EXPECT_TRUE(capabilities.canObserveInput());
}

TEST(X11InputCapabilitiesTests, NoDisplayMeansNothingIsAvailable) {
    const X11InputCapabilities capabilities = X11InputCapabilities::probe(QStringLiteral(":64999"));
    // A failed probe equals a default-constructed value, so callers need no separate error case.
    EXPECT_EQ(capabilities, X11InputCapabilities{});
    EXPECT_FALSE(capabilities.canSynthesizeInput());
    EXPECT_FALSE(capabilities.canObserveInput());
}

} // namespace
} // namespace velmora
